/*
 * Collects accessibility events in one program-wide list, which the constructor empties and points
 * Qt's update handler at, so only one recorder should live at a time.
 */
#include "AccessibilityEvents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

// One update handler serves the whole program.
QList<QPair<const QObject*, QAccessible::Event>>& Seen() {
  static QList<QPair<const QObject*, QAccessible::Event>> seen;
  return seen;
}

QPlatformAccessibility* Platform() {
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (platform == nullptr) {
    qFatal("this platform has no accessibility at all");
  }
  return platform;
}

}  // namespace

AccessibilityEvents::AccessibilityEvents() {
  Seen().clear();
  // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches the list
  // through Seen().
  QAccessible::installUpdateHandler([](QAccessibleEvent* event) { Seen().append({event->object(), event->type()}); });
  Platform()->setActive(true);
}

AccessibilityEvents::~AccessibilityEvents() {
  Platform()->setActive(false);
  QAccessible::installUpdateHandler(nullptr);
  Seen().clear();
}

bool AccessibilityEvents::contains(const QObject* object, QAccessible::Event type) const {
  // Matches on the object's address and the type together, without dereferencing the pointer.
  return Seen().contains({object, type});
}

void AccessibilityEvents::clear() { Seen().clear(); }
