#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <QtMath>

namespace quintrel {

// The first row of device pixels across the widget that is black from edge
// to edge in a picture of its whole window (at the window's scaling); empty
// when there is none. A row the widget's painting leaves out shows so.
inline QString FirstBlackRow(const QWidget& widget, const QImage& window) {
  const qreal ratio = widget.window()->devicePixelRatioF();
  const QRect logical(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
  // The device pixels wholly inside the widget.
  const QRect inside(QPoint(qCeil(logical.left() * ratio), qCeil(logical.top() * ratio)),
                     QPoint(qFloor((logical.right() + 1) * ratio) - 1, qFloor((logical.bottom() + 1) * ratio) - 1));
  if (!window.rect().contains(inside)) {
    return QStringLiteral("%1 lies outside the picture").arg(widget.objectName());
  }
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    bool black = true;
    for (int x = inside.left(); x <= inside.right() && black; ++x) {
      black = qGray(window.pixel(x, y)) < 0x40;
    }
    if (black) {
      return QStringLiteral("%1: row %2 of %3 is black")
          .arg(widget.objectName())
          .arg(y - inside.top())
          .arg(inside.height());
    }
  }
  return {};
}

}  // namespace quintrel
