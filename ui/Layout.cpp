#include "ui/Layout.h"

#include "core/PulseText.h"
#include "core/ServoLimits.h"
#include "ui/Messages.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace quintrel::layout {

namespace {

// Room a push button's frame and a label's edge take around the text, in
// pixels at 96 DPI.
constexpr qreal BUTTON_PAD_X = 8;
constexpr qreal BUTTON_PAD_Y = 4;

}  // namespace

qreal FontFitScale(const QFontMetricsF& metrics, qreal dpiX, qreal dpiY) {
  const qreal pxX = dpiX / TWIPS_PER_INCH;
  const qreal pxY = dpiY / TWIPS_PER_INCH;
  const qreal padScale = dpiX / 96;
  qreal scale = 1;
  // One pixel more than the text needs: edges are rounded to whole pixels.
  const auto fit = [&](qreal textWidth, qreal textHeight, int widthTwips, int heightTwips, qreal padX, qreal padY) {
    if (widthTwips > 0) {
      scale = std::max(scale, (textWidth + 2 * padX * padScale + 1) / (widthTwips * pxX));
    }
    scale = std::max(scale, (textHeight + 2 * padY * padScale + 1) / (heightTwips * pxY));
  };
  const qreal height = metrics.height();
  qreal readout = 0;
  for (int v = SERVO_MIN; v <= SERVO_MAX; ++v) {
    // The blank that holds the sign place may be cut; the digits may not.
    readout = std::max(readout, metrics.horizontalAdvance(QString::fromStdString(PulseText(v)).trimmed()));
  }
  fit(readout, height, LBL_POS.width, LBL_POS.height, 0, 0);
  qreal number = 0;
  for (int i = 1; i <= 8; ++i) {
    number = std::max(number, metrics.horizontalAdvance(QString::number(i)));
  }
  fit(number, height, LBL_SERVO.width, LBL_SERVO.height, 0, 0);
  fit(number, height, CHK_CTRL_BIT.width, CHK_CTRL_BIT.height, BUTTON_PAD_X, BUTTON_PAD_Y);
  for (const QString& caption : {Messages::StoreCaption(), Messages::RecallCaption(), Messages::ResetCaption()}) {
    fit(metrics.horizontalAdvance(caption), height, CMD_STORE.width, CMD_STORE.height, BUTTON_PAD_X, BUTTON_PAD_Y);
  }
  // A heading's text ends above the shadow line of its separator.
  fit(0, height, 0, SEPARATORS[0].shadowTop - LABEL10.top, 0, 0);
  fit(0, height, 0, SEPARATORS[1].shadowTop - LABEL1.top, 0, 0);
  return scale;
}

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
