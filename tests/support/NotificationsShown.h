#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace quintrel {

// What the window's notifications said, in the order they were shown: a
// screen reader hears a notification when it is shown.
class NotificationsShown : public QObject {
public:
  NotificationsShown() { qApp->installEventFilter(this); }
  ~NotificationsShown() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(watched);
      if (shown != nullptr && shown->role() == QAccessible::Notification) {
        said << shown->text(QAccessible::Name);
      }
    }
    return false;
  }
  QStringList said;
};

}  // namespace quintrel
