#include "ui/Layout.h"

#include <cmath>

namespace quintrel::layout {

int ToPixelsX(int twips, qreal dpiX) { return int(std::lround(twips * dpiX / TWIPS_PER_INCH)); }

int ToPixelsY(int twips, qreal dpiY) { return int(std::lround(twips * dpiY / TWIPS_PER_INCH)); }

QRect ToPixels(const Twips& twips, qreal dpiX, qreal dpiY) {
  const int left = ToPixelsX(twips.left, dpiX);
  const int top = ToPixelsY(twips.top, dpiY);
  const int right = ToPixelsX(twips.left + twips.width, dpiX);
  const int bottom = ToPixelsY(twips.top + twips.height, dpiY);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace quintrel::layout
