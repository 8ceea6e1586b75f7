#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPair>

// Records the accessibility events that objects raise while it lives. Qt
// hands events on only while an assistive technology listens, so it also
// switches accessibility on, even on a platform without any bridge to one.
class AccessibilityEvents {
public:
  AccessibilityEvents();
  ~AccessibilityEvents();
  AccessibilityEvents(const AccessibilityEvents&) = delete;
  AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

  bool contains(const QObject* object, QAccessible::Event type) const;
  void clear();
};
