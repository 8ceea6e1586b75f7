#include "ui/ServoSlider.h"

#include "ui/Contrast.h"

#include <QAccessible>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace quintrel {

ServoSlider::ServoSlider(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  // Upside down, the up key must raise the value to move the thumb up.
  setInvertedControls(false);
  // Its "Top" and "Bottom" entries would name the wrong ends.
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QScrollBar::valueChanged, this, [this] {
    if (!holdingBack_) {
      toldValue_ = value();
    }
  });
  connect(&heldKeys_, &HeldKeys::rested, this, &ServoSlider::tellRestingValue);
}

// The paint covers the whole bar, so nothing behind it need be painted first
// where its colour is opaque; the readout above overlaps its top row, and
// the readout's repaints then leave the bar alone. Styles clear the
// attribute as they polish a widget.
void ServoSlider::takeOpacityFromPalette() {
  setAttribute(Qt::WA_OpaquePaintEvent, palette().brush(backgroundRole()).isOpaque());
}

void ServoSlider::changeEvent(QEvent* event) {
  QScrollBar::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    takeOpacityFromPalette();
  }
}

QRect ServoSlider::visualRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect plain = style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
  return QRect(plain.x(), height() - plain.y() - plain.height(), plain.width(), plain.height());
}

QPointF ServoSlider::mirrored(QPointF point) const { return QPointF(point.x(), height() - point.y()); }

QMouseEvent ServoSlider::mirrored(const QMouseEvent& event) const {
  return QMouseEvent(event.type(), mirrored(event.position()), event.scenePosition(), event.globalPosition(),
                     event.button(), event.buttons(), event.modifiers(), event.pointingDevice());
}

QStyle::SubControl ServoSlider::plainPartAt(QPointF plainPoint) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, plainPoint.toPoint(), this);
}

bool ServoSlider::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
      const auto* hover = static_cast<QHoverEvent*>(event);
      // While a press holds a part, the picture shows that part and the
      // bar's own hover is not drawn: a drag's moves skip both hit tests,
      // and the release finds the part under the pointer.
      if (event->type() == QEvent::HoverMove && pressed_ != QStyle::SC_None) {
        return true;
      }
      const QPointF plain = mirrored(hover->position());
      setHovered(event->type() == QEvent::HoverLeave ? QStyle::SC_None : plainPartAt(plain));
      QHoverEvent flipped(hover->type(), plain, hover->globalPosition(), mirrored(hover->oldPosF()), hover->modifiers(),
                          hover->pointingDevice());
      return QScrollBar::event(&flipped);
    }
    case QEvent::Polish: {
      const bool done = QScrollBar::event(event);
      takeOpacityFromPalette();
      return done;
    }
    default: return QScrollBar::event(event);
  }
}

namespace {

// How far a style's outline of a part may stray beyond the part's rect.
constexpr int OUTLINE_SPILL = 2;

// The part of the upside-down picture that stands where the plain bar's
// part is: the two ends change places, the thumb stays the thumb.
QStyle::SubControl Opposite(QStyle::SubControl part) {
  switch (part) {
    case QStyle::SC_ScrollBarAddLine: return QStyle::SC_ScrollBarSubLine;
    case QStyle::SC_ScrollBarSubLine: return QStyle::SC_ScrollBarAddLine;
    case QStyle::SC_ScrollBarAddPage: return QStyle::SC_ScrollBarSubPage;
    case QStyle::SC_ScrollBarSubPage: return QStyle::SC_ScrollBarAddPage;
    case QStyle::SC_ScrollBarFirst: return QStyle::SC_ScrollBarLast;
    case QStyle::SC_ScrollBarLast: return QStyle::SC_ScrollBarFirst;
    default: return part;
  }
}

}  // namespace

void ServoSlider::paintEvent(QPaintEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  const QStyle::SubControl active = pressed_ != QStyle::SC_None ? pressed_ : hovered_;
  option.activeSubControls = Opposite(active);
  if (pressed_ != QStyle::SC_None && pressedInside_) {
    option.state |= QStyle::State_Sunken;
  }
  // The style draws the maximum at the top itself, so its light and shadow
  // stay where it puts them; mirroring the whole picture would turn every
  // bevel inside out.
  option.upsideDown = true;
  // The styles' thumbs barely stand out from their tracks, and the thumb's
  // place is the slider's state: the style's thumb is drawn inside the
  // focus ring, its middle in the text colour, which stands out from the
  // window, between the style's light and shadow.
  option.subControls &= ~QStyle::SC_ScrollBarSlider;
  leaveOutUntouchedArrows(option, event->region());
  QPainter painter(this);
  // At a fractional scaling (125 %) the Windows style's parts can leave a
  // row of pixels between them unpainted: what stands behind the bar fills it.
  painter.fillRect(rect(), palette().brush(backgroundRole()));
  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
  const QRect thumb = visualRect(QStyle::SC_ScrollBarSlider);
  thumb_ = thumb;
  const int inset = FocusRingReach(*this) + 1;
  // Under high contrast the styles draw the track in the window's colour.
  const bool highContrast = IsHighContrast(palette());
  if (highContrast) {
    const QColor track = TrackColour(palette());
    painter.fillRect(visualRect(QStyle::SC_ScrollBarAddPage), track);
    painter.fillRect(visualRect(QStyle::SC_ScrollBarSubPage), track);
  }
  // The thumb's sides, which the focus ring may cover, are the track's.
  painter.fillRect(thumb, highContrast ? TrackColour(palette()) : palette().color(QPalette::Window));
  option.rect = thumb.adjusted(inset, 0, -inset, 0);
  style()->drawControl(QStyle::CE_ScrollBarSlider, &option, &painter, this);
  painter.fillRect(option.rect.adjusted(2, 2, -2, -2), palette().color(QPalette::WindowText));
  PaintEdge(painter, *this);
  // Scroll bars draw no focus of their own; a keyboard user must see it.
  if (hasFocus()) {
    PaintFocusRing(painter, *this);
  }
}

// A thumb's step repaints a strip of the track: the arrows it does not reach,
// outlines included, are not drawn at all. Only when nothing else changed
// since the last paint: a style that fades from one look to the next starts
// its fade from the picture it is asked for.
void ServoSlider::leaveOutUntouchedArrows(QStyleOptionSlider& option, const QRegion& dirty) {
  const PaintedLook look{option.state, option.activeSubControls, option.rect};
  const bool sameLook = look == paintedLook_;
  paintedLook_ = look;
  if (!sameLook) {
    return;
  }
  for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
    const QRect drawn = style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, this);
    if (!dirty.intersects(drawn.adjusted(-OUTLINE_SPILL, -OUTLINE_SPILL, OUTLINE_SPILL, OUTLINE_SPILL))) {
      option.subControls &= ~arrow;
    }
  }
}

void ServoSlider::setHovered(QStyle::SubControl part) {
  if (part != hovered_) {
    hovered_ = part;
    update();
  }
}

// A new value moves the thumb and nothing else: only where it stood and
// where it stands are painted again, not the whole bar at every step of a drag.
void ServoSlider::sliderChange(SliderChange change) {
  if (change != SliderValueChange || thumb_.isNull()) {
    QScrollBar::sliderChange(change);
    return;
  }
  const QRect thumb = visualRect(QStyle::SC_ScrollBarSlider);
  update(thumb_.united(thumb));
  thumb_ = thumb;
}

void ServoSlider::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    emit centreRequested();
    event->accept();
    return;
  }
  const int before = value();
  const bool atRest = heldKeys_.press(event->key());
  holdingBack_ = !atRest;
  QScrollBar::keyPressEvent(event);
  holdingBack_ = false;
  if (atRest && event->isAccepted() && value() == before && (value() == maximum() || value() == minimum())) {
    emit pressedAgainstEnd();
  }
}

void ServoSlider::keyReleaseEvent(QKeyEvent* event) {
  heldKeys_.release(event->key());
  QScrollBar::keyReleaseEvent(event);
}

void ServoSlider::focusOutEvent(QFocusEvent* event) {
  heldKeys_.forget();
  QScrollBar::focusOutEvent(event);
}

void ServoSlider::tellRestingValue() {
  if (value() != toldValue_) {
    QAccessibleValueChangeEvent told(this, value());
    QAccessible::updateAccessibility(&told);
    toldValue_ = value();
  }
}

void ServoSlider::mousePressEvent(QMouseEvent* event) {
  QMouseEvent flipped = mirrored(*event);
  if (pressed_ == QStyle::SC_None) {
    pressed_ = plainPartAt(flipped.position());
    pressedInside_ = true;
  }
  QScrollBar::mousePressEvent(&flipped);
  event->setAccepted(flipped.isAccepted());
}

void ServoSlider::mouseMoveEvent(QMouseEvent* event) {
  QMouseEvent flipped = mirrored(*event);
  if (pressed_ != QStyle::SC_None && pressed_ != QStyle::SC_ScrollBarSlider) {
    pressedInside_ = plainPartAt(flipped.position()) == pressed_;
  }
  QScrollBar::mouseMoveEvent(&flipped);
  event->setAccepted(flipped.isAccepted());
}

void ServoSlider::mouseReleaseEvent(QMouseEvent* event) {
  QMouseEvent flipped = mirrored(*event);
  if (flipped.buttons() == Qt::NoButton) {
    pressed_ = QStyle::SC_None;
    hovered_ = plainPartAt(flipped.position());
    update();
  }
  QScrollBar::mouseReleaseEvent(&flipped);
  event->setAccepted(flipped.isAccepted());
}

}  // namespace quintrel
