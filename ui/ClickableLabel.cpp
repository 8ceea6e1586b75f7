/*
 * Turns a left press, and its release inside the label, into clicked(); the press is remembered in
 * pressed_ and forgotten at the release of any button.
 */
#include "ui/ClickableLabel.h"

#include <QMouseEvent>

namespace quintrel {

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) {
    emit clicked();
  }
}

}  // namespace quintrel
