#pragma once

#include <QScrollBar>
#include <QStyle>

namespace quintrel {

// A vertical scroll bar with its maximum at the top, so a longer pulse
// stands higher. The style draws it with the maximum at the top, and mouse
// positions are mirrored onto the plain bar underneath, so arrows, track,
// thumb, keys and wheel all move the thumb the way they point, and value()
// stays the servo position itself.
class ServoSlider : public QScrollBar {
  Q_OBJECT

public:
  explicit ServoSlider(QWidget* parent = nullptr);

  // Where a part of the bar is drawn, in widget coordinates.
  QRect visualRect(QStyle::SubControl part) const;

signals:
  // The C key: the user asks to centre this servo.
  void centreRequested();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void sliderChange(SliderChange change) override;

private:
  QPointF mirrored(QPointF point) const;
  QMouseEvent mirrored(const QMouseEvent& event) const;

  QStyle::SubControl plainPartAt(QPointF plainPoint) const;

  // The bar keeps these to itself; the picture needs them too.
  QStyle::SubControl pressed_ = QStyle::SC_None;
  QStyle::SubControl hovered_ = QStyle::SC_None;
  bool pressedInside_ = false;
  // Where the thumb stands since the value last changed, once painted.
  QRect thumb_;
};

}  // namespace quintrel
