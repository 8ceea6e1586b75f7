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

}  // namespace

QColor FocusColour(const QPalette& palette) {
  static LastPalette<QColor> last;
  return last.of(palette, WorkOutFocusColour);
}

PressedColours PressedOutputColours(const QPalette& palette) {
  static LastPalette<PressedColours> last;
  return last.of(palette, WorkOutPressedOutputColours);
}

int FocusRingWidth(const QWidget& widget) {
  return std::max(1, int(std::lround(FOCUS_RING_WIDTH * widget.logicalDpiX() / 96.0)));
}

void PaintFocusRing(QPainter& painter, const QWidget& widget) {
  const int width = FocusRingWidth(widget);
  const QColor colour = FocusColour(widget.palette());
  const QRect outer = widget.rect();
  const QRect inner = outer.adjusted(width, width, -width, -width);
  painter.save();
  painter.setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
  painter.fillRect(outer, colour);
  painter.restore();
}

}  // namespace quintrel
