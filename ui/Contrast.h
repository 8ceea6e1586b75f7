#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QWidget;

namespace quintrel {

// Relative luminance and contrast ratio, as WCAG reckons them.
double Luminance(const QColor& colour);
double Contrast(const QColor& a, const QColor& b);

// The desktop's selection colour, darkened on a light desktop and lightened
// on a dark one until it stands out from the window and a button's face.
QColor FocusColour(const QPalette& palette);

// A pressed output: its face far from a released one's, its caption in the
// desktop colour that reads best on that face.
struct PressedColours {
  QColor face;
  QColor caption;
};
PressedColours PressedOutputColours(const QPalette& palette);

// A ring in the focus colour just inside the widget's edge, thick enough for
// low vision to find at a glance.
void PaintFocusRing(QPainter& painter, const QWidget& widget);

// How far the focus ring reaches in from the widget's edge.
int FocusRingWidth(const QWidget& widget);

}  // namespace quintrel
