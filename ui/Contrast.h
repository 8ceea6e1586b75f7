#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QRect;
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

// A high-contrast desktop theme: window and buttons black (or white), text
// the opposite. Styles bevel and shade from the window's colour, so their
// edges and tracks vanish there.
bool IsHighContrast(const QPalette& palette);

// Between the window and its text colour, at least 4 : 1 from either:
// a slider's track under high contrast.
QColor TrackColour(const QPalette& palette);

// Under high contrast, a line in the text colour round the widget, which
// the style's own edge is not; elsewhere nothing.
void PaintEdge(QPainter& painter, const QWidget& widget);

// A ring in the focus colour just inside the widget's edge, thick enough for
// low vision to find at a glance.
void PaintFocusRing(QPainter& painter, const QWidget& widget);
// The same just inside a rectangle, such as a menu item's.
void PaintFocusRing(QPainter& painter, const QRect& rect, const QPalette& palette, int width);

// How thick the focus ring is.
int FocusRingWidth(const QWidget& widget);
// How far the edge and the focus ring reach in from the widget's edge: what
// the widget draws of its own stays inside.
int FocusRingReach(const QWidget& widget);

}  // namespace quintrel
