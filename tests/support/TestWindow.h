#pragma once

#include "BoxWatcher.h"
#include "TestPorts.h"

#include "ui/frmMain.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <memory>

// The real window on the test's own ports.
struct Window : TestPorts {
  explicit Window(const Behind4& behind = ALL_FREE);
  // On the given table, such as the system's own.
  explicit Window(quintrel::PortTable ports);
  // On what listPorts gives, at start-up and each time devices change.
  explicit Window(std::function<quintrel::PortTable()> listPorts);

  bool showAndActivate();
  bool menuKeys(Qt::Key menuKey, const QString& menuName, Qt::Key itemKey);

  template <typename T>
  T* get(const QString& name) const {
    T* child = form->findChild<T*>(name);
    if (child == nullptr) {
      qFatal("no %s", qPrintable(name));
    }
    return child;
  }
  QScrollBar* slider(int i) const { return get<QScrollBar>(QStringLiteral("fScrServo(%1)").arg(i)); }
  QPushButton* toggle(int i) const { return get<QPushButton>(QStringLiteral("chkCtrlBit(%1)").arg(i)); }
  QLabel* readout(int i) const { return get<QLabel>(QStringLiteral("lblPos(%1)").arg(i)); }
  QLabel* servoNumber(int i) const { return get<QLabel>(QStringLiteral("lblServo(%1)").arg(i)); }
  QAction* action(const QString& name) const { return get<QAction>(name); }
  QAction* portItem(int n) const { return action(QStringLiteral("mnuPortCom%1").arg(n)); }
  const quintrel::PanelState& state() const { return form->panel().state(); }
  const quintrel::TransmitTimer* timer() const { return form->link().transmitTimer(); }

  std::unique_ptr<quintrel::frmMain> form;
  // Every window is watched: a box nobody expected is answered and shows in
  // the test's checks, instead of waiting for a click that never comes.
  BoxWatcher boxes;
};

// Where a part of a servo slider is drawn, in its own coordinates.
QRect Part(QScrollBar* bar, QStyle::SubControl part);

// A left click, in the middle unless told where.
void Click(QWidget* widget, QPoint at = {});

// A window as the screen shows it, and as a repaint of all of it draws it:
// the two differ where a partial repaint left something out.
QImage OnScreen(QWidget* window);
QImage FullRepaint(QWidget* window);

// Puts the pointer off every window, in the screen's far corner, and says
// where: the offscreen screen hands a window that opens under the pointer
// an enter late, and the widget there stays hovered.
QPoint MovePointerAway();
