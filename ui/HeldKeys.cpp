/*
 * Decides by timing whether a key press stands on its own. press() asks whether no key is down and
 * the deadline set by the last release has run out; a press that fails this sets held_, and once
 * the last key is up restTimer_ runs one rest interval before rested() is emitted.
 */
#include "ui/HeldKeys.h"

namespace quintrel {

namespace {

// Held with another key, these change what it does, not whether it repeats.
bool IsModifier(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
  }
}

}  // namespace

HeldKeys::HeldKeys(std::chrono::milliseconds restInterval, QObject* parent)
    : QObject(parent), restInterval_(restInterval) {
  restTimer_.setSingleShot(true);
  restTimer_.setTimerType(Qt::PreciseTimer);
  connect(&restTimer_, &QTimer::timeout, this, &HeldKeys::restNow);
}

bool HeldKeys::press(int key) {
  if (IsModifier(key)) {
    return true;
  }
  const bool atRest = down_.isEmpty() && quietAfter_.hasExpired();
  down_.insert(key);
  if (!atRest) {
    held_ = true;
    restTimer_.stop();
  }
  return atRest;
}

void HeldKeys::release(int key) {
  // A release of a key that is not in down_, such as one pressed before forget(), changes nothing,
  // and the deadline starts only when the last key goes up.
  if (IsModifier(key) || !down_.remove(key) || !down_.isEmpty()) {
    return;
  }
  quietAfter_ = QDeadlineTimer(restInterval_, Qt::PreciseTimer);
  if (held_) {
    restTimer_.start(restInterval_);
  }
}

void HeldKeys::forget() {
  down_.clear();
  held_ = false;
  quietAfter_ = QDeadlineTimer(0);
  restTimer_.stop();
}

void HeldKeys::restNow() {
  if (held_ && down_.isEmpty()) {
    held_ = false;
    emit rested();
  }
}

}  // namespace quintrel
