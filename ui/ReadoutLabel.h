#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QTextLayout>

#include <map>
#include <memory>

namespace quintrel {

// A servo's pulse-width readout. It is a QLabel to everything that asks
// (its class name included: no Q_OBJECT, so accessibility, style sheets and
// callers see QLabel's meta object), and paints the pixels QLabel paints,
// but shapes each text once rather than at every paint: a dragged slider
// repaints its readout at every step, through the same few values.
class ReadoutLabel : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  // Whether QLabel would draw this text as one plain line through the
  // style's drawItemText, as the cached layout does; otherwise QLabel paints.
  bool paintsAsOneLine() const;
  QTextLayout& laidOut(const QString& text, const QFont& font, int dpi);

  // Each text shaped in font_ at dpi_.
  std::map<QString, std::unique_ptr<QTextLayout>> layouts_;
  QFont font_;
  int dpi_ = 0;
};

}  // namespace quintrel
