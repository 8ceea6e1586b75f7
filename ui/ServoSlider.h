#pragma once

#include "ui/HeldKeys.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <chrono>
#include <optional>

namespace quintrel {

// How long keys must stay up before the next press counts as a new one.
inline constexpr std::chrono::milliseconds KEY_REST_INTERVAL{200};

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

  // While keys are held or struck in quick succession, value changes are
  // not told to assistive technologies: a screen reader would speak every
  // step, each cutting off the one before. The value they leave it at is
  // told once the keys rest.
  bool holdsBackValueChanges() const { return holdingBack_; }
  void setKeyRestInterval(std::chrono::milliseconds interval) { heldKeys_.setRestInterval(interval); }

signals:
  // The C key: the user asks to centre this servo.
  void centreRequested();
  // A key pressed on its own to move the thumb beyond the end it stands at.
  void pressedAgainstEnd();

protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void sliderChange(SliderChange change) override;

private:
  QPointF mirrored(QPointF point) const;
  QMouseEvent mirrored(const QMouseEvent& event) const;

  QStyle::SubControl plainPartAt(QPointF plainPoint) const;
  void setHovered(QStyle::SubControl part);
  void takeOpacityFromPalette();
  void leaveOutUntouchedArrows(QStyleOptionSlider& option, const QRegion& dirty);
  void tellRestingValue();

  // The bar keeps these to itself; the picture needs them too.
  QStyle::SubControl pressed_ = QStyle::SC_None;
  QStyle::SubControl hovered_ = QStyle::SC_None;
  bool pressedInside_ = false;
  // Where the thumb stands since the value last changed, once painted.
  QRect thumb_;
  // What the last paint showed besides the thumb's place.
  struct PaintedLook {
    QStyle::State state;
    QStyle::SubControls active;
    QRect rect;
    bool operator==(const PaintedLook&) const = default;
  };
  std::optional<PaintedLook> paintedLook_;

  HeldKeys heldKeys_{KEY_REST_INTERVAL, this};
  bool holdingBack_ = false;  // only while a held key moves the thumb
  int toldValue_ = 0;         // what assistive technologies were last told
};

}  // namespace quintrel
