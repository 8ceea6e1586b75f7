#include "ui/PanelButton.h"

#include "ui/Contrast.h"

#include <QPainter>
#include <QStyle>

namespace quintrel {

void PanelButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  if (isChecked()) {
    // Under high contrast a style may dither a pressed button in white and
    // black, on which no ring shows: the face is all the panel's own.
    if (IsHighContrast(palette())) {
      painter.fillRect(rect(), palette().color(QPalette::Button));
    }
    // Inside the style's frame, with a gap to the focus ring.
    const int inset = FocusRingReach(*this) + 1;
    const QRect face = rect().adjusted(inset, inset, -inset, -inset);
    const PressedColours colours = PressedOutputColours(palette());
    painter.fillRect(face, colours.face);
    QPalette captionColours = palette();
    captionColours.setColor(QPalette::ButtonText, colours.caption);
    style()->drawItemText(&painter, face, Qt::AlignCenter | Qt::TextShowMnemonic, captionColours, isEnabled(), text(),
                          QPalette::ButtonText);
  }
  PaintEdge(painter, *this);
  if (hasFocus()) {
    PaintFocusRing(painter, *this);
  }
}

}  // namespace quintrel
