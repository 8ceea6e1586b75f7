#include "board/Lamp.h"

#include <QPainter>

namespace quintrel {

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void Lamp::setOn(bool on) {
  if (on_ != on) {
    on_ = on;
    update();
  }
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.setBrush(on_ ? QColor(255, 176, 0) : QColor(70, 60, 50));
  painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

}  // namespace quintrel
