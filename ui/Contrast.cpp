#include "ui/Contrast.h"

#include <QList>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quintrel {

namespace {

// What low vision needs (3 : 1 for a cue or a face, 4.5 : 1 for text), with
// room for antialiasing and the style's own shading.
constexpr double FOCUS_RATIO = 4;
constexpr double FACE_RATIO = 3.5;
constexpr double CAPTION_RATIO = 5;

// Pixels at 96 DPI.
constexpr int FOCUS_RING_WIDTH = 3;

constexpr int SHADE_STEPS = 24;
constexpr int SHADE_FACTOR = 115;  // percent per step

// Where black and white stand equally far from a colour.
constexpr double MID_LUMINANCE = 0.18;

// A high-contrast theme's surfaces are (nearly) black or white, its text
// the other.
constexpr double DARKEST_LUMINANCE = 0.01;
constexpr double LIGHTEST_LUMINANCE = 0.95;
constexpr double HIGH_CONTRAST_TEXT_RATIO = 15;

bool IsLight(const QColor& colour) { return Luminance(colour) > MID_LUMINANCE; }

// One step further from a light (or towards a dark desktop's light) colour.
QColor Shade(const QColor& colour, bool lightDesktop) {
  return lightDesktop ? colour.darker(SHADE_FACTOR) : colour.lighter(SHADE_FACTOR);
}

}  // namespace

double Luminance(const QColor& colour) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Paints ask for these colours each time, and they follow the palette alone:
// the answer for the last palette asked about is kept.
template <typename Colours>
class LastPalette {
public:
  template <typename Work>
  const Colours& of(const QPalette& palette, Work work) {
    const Key key{palette.cacheKey(), palette.currentColorGroup()};
    if (!colours_ || key != key_) {
      colours_ = work(palette);
      key_ = key;
    }
    return *colours_;
  }

private:
  using Key = std::pair<qint64, QPalette::ColorGroup>;
  Key key_{};
  std::optional<Colours> colours_;
};

QColor WorkOutFocusColour(const QPalette& palette) {
  // The ring covers the style's frame: it must stand out from every shade
  // the frame may take on the window's side of grey.
  const bool light = IsLight(palette.color(QPalette::Window));
  QList<QColor> under;
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Light, QPalette::Midlight,
                                         QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
    if (IsLight(palette.color(role)) == light) {
      under << palette.color(role);
    }
  }
  const auto standsOut = [&](const QColor& ring) {
    return std::all_of(under.begin(), under.end(),
                       [&](const QColor& colour) { return Contrast(ring, colour) >= FOCUS_RATIO; });
  };
  QColor ring = palette.color(QPalette::Highlight);
  for (int step = 0; step < SHADE_STEPS && !standsOut(ring); ++step) {
    ring = Shade(ring, light);
  }
  return standsOut(ring) ? ring : palette.color(QPalette::WindowText);
}

PressedColours WorkOutPressedOutputColours(const QPalette& palette) {
  const QColor released = palette.color(QPalette::Button);
  const bool light = IsLight(released);
  // Captions from the desktop's own colours, whichever reads best.
  const auto bestCaption = [&](const QColor& face) {
    QColor best;
    double bestRatio = 0;
    for (const QPalette::ColorRole role : {QPalette::HighlightedText, QPalette::ButtonText, QPalette::Button,
                                           QPalette::WindowText, QPalette::Window, QPalette::Text, QPalette::Base}) {
      const double ratio = Contrast(palette.color(role), face);
      if (ratio > bestRatio) {
        best = palette.color(role);
        bestRatio = ratio;
      }
    }
    return best;
  };
  PressedColours colours{palette.color(QPalette::Highlight), {}};
  colours.caption = bestCaption(colours.face);
  for (int step = 0; step < SHADE_STEPS && (Contrast(colours.face, released) < FACE_RATIO ||
                                            Contrast(colours.caption, colours.face) < CAPTION_RATIO);
       ++step) {
    colours.face = Shade(colours.face, light);
    colours.caption = bestCaption(colours.face);
  }
  if (Contrast(colours.caption, colours.face) < CAPTION_RATIO) {
    colours.caption = IsLight(colours.face) ? Qt::black : Qt::white;
  }
  return colours;
}

bool WorkOutHighContrast(const QPalette& palette) {
  const auto extreme = [](const QColor& colour) {
    const double luminance = Luminance(colour);
    return luminance <= DARKEST_LUMINANCE || luminance >= LIGHTEST_LUMINANCE;
  };
  const QColor window = palette.color(QPalette::Window);
  const QColor button = palette.color(QPalette::Button);
  return extreme(window) && extreme(button) && IsLight(window) == IsLight(button) &&
         Contrast(window, palette.color(QPalette::WindowText)) >= HIGH_CONTRAST_TEXT_RATIO &&
         Contrast(button, palette.color(QPalette::ButtonText)) >= HIGH_CONTRAST_TEXT_RATIO;
}

QColor WorkOutTrackColour(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor text = palette.color(QPalette::WindowText);
  // The luminance as far (in ratio) from one as from the other.
  const double wanted = std::sqrt((Luminance(window) + 0.05) * (Luminance(text) + 0.05)) - 0.05;
  QColor best = window;
  for (int step = 0; step <= 255; ++step) {
    const double t = step / 255.0;
    const QColor mix = QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * t),
                                        float(window.greenF() + (text.greenF() - window.greenF()) * t),
                                        float(window.blueF() + (text.blueF() - window.blueF()) * t));
    if (std::abs(Luminance(mix) - wanted) < std::abs(Luminance(best) - wanted)) {
      best = mix;
    }
  }
  return best;
}

int EdgeWidth(const QWidget& widget) {
  return IsHighContrast(widget.palette()) ? std::max(1, int(std::lround(widget.logicalDpiX() / 96.0))) : 0;
}

// Four bands that do not overlap, so a translucent colour covers each pixel
// once: a ring-shaped clip region would cost a drag's repaint more than the fill.
void PaintRing(QPainter& painter, const QRect& outer, int width, const QColor& colour) {
  const QRect inner = outer.adjusted(width, width, -width, -width);
  if (inner.isEmpty()) {
    painter.fillRect(outer, colour);
    return;
  }
  painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
  painter.fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), width), colour);
  painter.fillRect(QRect(outer.left(), inner.top(), width, inner.height()), colour);
  painter.fillRect(QRect(inner.right() + 1, inner.top(), width, inner.height()), colour);
}

}  // namespace

QColor FocusColour(const QPalette& palette) {
  static LastPalette<QColor> last;
  return last.of(palette, WorkOutFocusColour);
}

PressedColours PressedOutputColours(const QPalette& palette) {
  static LastPalette<PressedColours> last;
  return last.of(palette, WorkOutPressedOutputColours);
}

bool IsHighContrast(const QPalette& palette) {
  static LastPalette<bool> last;
  return last.of(palette, WorkOutHighContrast);
}

QColor TrackColour(const QPalette& palette) {
  static LastPalette<QColor> last;
  return last.of(palette, WorkOutTrackColour);
}

int FocusRingWidth(const QWidget& widget) {
  return std::max(1, int(std::lround(FOCUS_RING_WIDTH * widget.logicalDpiX() / 96.0)));
}

int FocusRingReach(const QWidget& widget) { return EdgeWidth(widget) + FocusRingWidth(widget); }

void PaintEdge(QPainter& painter, const QWidget& widget) {
  const int width = EdgeWidth(widget);
  if (width > 0) {
    PaintRing(painter, widget.rect(), width, widget.palette().color(QPalette::WindowText));
  }
}

// Under high contrast the ring goes inside the edge, which must stay: the
// focus colour may be as light as the edge.
void PaintFocusRing(QPainter& painter, const QWidget& widget) {
  const int edge = EdgeWidth(widget);
  PaintFocusRing(painter, widget.rect().adjusted(edge, edge, -edge, -edge), widget.palette(), FocusRingWidth(widget));
}

void PaintFocusRing(QPainter& painter, const QRect& rect, const QPalette& palette, int width) {
  PaintRing(painter, rect, width, FocusColour(palette));
}

}  // namespace quintrel
