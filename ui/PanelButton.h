#pragma once

#include <QPushButton>

namespace quintrel {

// A push button, or a check box drawn as one, with cues that low vision can
// see under every style, painted over the style's own, fainter ones: focused,
// it wears a focus ring; pressed (checked), its face takes the desktop's
// selection colour and its caption the colour that reads best on it.
class PanelButton : public QPushButton {
  Q_OBJECT

public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quintrel
