#pragma once

#include <QFontMetricsF>
#include <QRect>

#include <array>

namespace quintrel::layout {

// Positions and sizes in twips (1/1440 inch) from the top-left corner of
// the client area; 15 twips are one pixel at 96 dots per inch.
struct Twips {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int TWIPS_PER_INCH = 1440;

inline constexpr Twips CLIENT_AREA{0, 0, 5055, 6255};

// Column i of an array stands COLUMN_PITCH·i to the right of column 0.
inline constexpr int COLUMN_PITCH = 600;

inline constexpr Twips LABEL10{240, 240, 1215, 255};      // "Control Outputs"
inline constexpr Twips CHK_CTRL_BIT{240, 720, 375, 375};  // column 0
inline constexpr Twips LABEL1{240, 1560, 1215, 375};      // "Servos"
inline constexpr Twips LBL_POS{120, 2040, 495, 255};      // column 0
inline constexpr Twips FSCR_SERVO{240, 2280, 375, 2655};  // column 0
inline constexpr Twips LBL_SERVO{240, 5040, 375, 255};    // column 0
inline constexpr Twips CMD_STORE{240, 5640, 1215, 375};
inline constexpr Twips CMD_RECALL{1560, 5640, 1215, 375};
inline constexpr Twips CMD_RESET{3600, 5640, 1215, 375};

// Etched separators: a shadow line with a highlight line on the pixel row
// just below it, from SEPARATOR_LEFT to SEPARATOR_RIGHT.
inline constexpr int SEPARATOR_LEFT = 240;
inline constexpr int SEPARATOR_RIGHT = 4800;
struct Separator {
  const char* shadowName;
  const char* highlightName;
  int shadowTop;
};
inline constexpr std::array<Separator, 3> SEPARATORS{{
    {"Line2", "Line4", 480},   // under "Control Outputs"
    {"Line1", "Line3", 1800},  // under "Servos"
    {"Line5", "Line6", 5400},  // above the push buttons
}};

constexpr Twips InColumn(Twips first, int column) {
  first.left += COLUMN_PITCH * column;
  return first;
}

// How much the whole layout must grow, beyond the DPI, so that every text
// of the window fits its room in this font: 1 where the laid-out sizes do.
// The headings may widen instead (nothing stands to their right) but must
// stay clear of the separator under them.
qreal FontFitScale(const QFontMetricsF& metrics, qreal dpiX, qreal dpiY);

// Rounds edges rather than sizes, so neighbours stay flush at any DPI.
QRect ToPixels(const Twips& twips, qreal dpiX, qreal dpiY);
int ToPixelsX(int twips, qreal dpiX);
int ToPixelsY(int twips, qreal dpiY);

}  // namespace quintrel::layout
