/*
 * Puts the real form on a chosen set of ports, then drives it with keys and clicks and takes its
 * picture. Call showAndActivate() before input that needs the focus.
 */
#include "TestWindow.h"

#include "MenuKeys.h"

#include "ui/ServoSlider.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

// The base is built before form, so table is filled by then, and it outlives form on destruction.
Window::Window(const Behind4& behind) : TestPorts(behind), form(std::make_unique<quintrel::frmMain>(table)) {}

// The base gets no ports of its own; form uses only the table passed in.
Window::Window(quintrel::PortTable ports)
    : TestPorts({Behind::Nothing, Behind::Nothing, Behind::Nothing, Behind::Nothing}),
      form(std::make_unique<quintrel::frmMain>(std::move(ports))) {}

Window::Window(std::function<quintrel::PortTable()> listPorts)
    : TestPorts({Behind::Nothing, Behind::Nothing, Behind::Nothing, Behind::Nothing}),
      form(std::make_unique<quintrel::frmMain>(std::move(listPorts))) {}

bool Window::showAndActivate() {
  form->show();
  QApplication::setActiveWindow(form.get());
  // Runs the event loop while waiting; false if the window is not active in time.
  return QTest::qWaitForWindowActive(form.get());
}

bool Window::menuKeys(Qt::Key menuKey, const QString& menuName, Qt::Key itemKey) {
  return MenuKeys(*form, menuKey, menuName, itemKey);
}

QRect Part(QScrollBar* bar, QStyle::SubControl part) {
  auto* slider = qobject_cast<quintrel::ServoSlider*>(bar);
  if (slider == nullptr) {
    qFatal("%s is not a servo slider", qPrintable(bar->objectName()));
  }
  return slider->visualRect(part);
}

void Click(QWidget* widget, QPoint at) {
  // A null point means the centre, and (0, 0) is null too.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

QImage OnScreen(QWidget* window) {
  // Same pixel format as FullRepaint(), so the two images compare directly.
  return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage FullRepaint(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QPoint MovePointerAway() {
  // bottomRight() is the last pixel inside: (799, 599) for 800 x 600 at the origin.
  const QPoint away = QGuiApplication::primaryScreen()->availableGeometry().bottomRight();
  QCursor::setPos(away);
  QCoreApplication::processEvents();
  return away;
}
