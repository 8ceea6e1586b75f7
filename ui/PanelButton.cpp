/*
 * Lets the style draw the button, then covers a checked one's face and caption in stronger
 * colours, and lays the focus ring on last.
 */
#include "ui/PanelButton.h"

#include "ui/Contrast.h"

#include <QPainter>
#include <QStyle>

namespace quintrel {

void PanelButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  if (isChecked()) {
    // Inside the style's frame, with a gap to the focus ring.
    const int inset = FocusRingWidth(*this) + 1;
    const QRect face = rect().adjusted(inset, inset, -inset, -inset);
    const PressedColours colours = PressedOutputColours(palette());
    painter.fillRect(face, colours.face);
    QPalette captionColours = palette();
    captionColours.setColor(QPalette::ButtonText, colours.caption);
    style()->drawItemText(&painter, face, Qt::AlignCenter | Qt::TextShowMnemonic, captionColours, isEnabled(), text(),
                          QPalette::ButtonText);
  }
  if (hasFocus()) {
    PaintFocusRing(painter, *this);
  }
}

}  // namespace quintrel
