/*
 * Drives a menu by keyboard alone, waiting after each step that takes effect later through the
 * event loop.
 */
#include "MenuKeys.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

bool MenuKeys(QWidget& window, Qt::Key menuKey, const QString& menuName, Qt::Key itemKey) {
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  if (!QTest::qWaitForWindowActive(&window)) {
    return false;
  }
  QTest::keyClick(&window, menuKey, Qt::AltModifier);
  auto* menu = window.findChild<QMenu*>(menuName);
  // The item's key goes to the menu itself, so it must be showing first.
  if (menu == nullptr || !QTest::qWaitFor([menu] { return menu->isVisible(); })) {
    return false;
  }
  QTest::keyClick(menu, itemKey);
  return true;
}
