#pragma once

#include <QPushButton>

namespace quintrel {

// A check box drawn as a push button. Pressed, its face takes the desktop's
// selection colour and its caption the colour that reads best on it, so it
// stands out from a released one under every style; focused, it wears a
// focus ring. Both are painted over the style's own picture, whose cues
// are too faint for low vision.
class OutputToggle : public QPushButton {
  Q_OBJECT

public:
  explicit OutputToggle(const QString& caption, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quintrel
