#pragma once

#include <QWidget>

namespace quintrel {

// A round indicator for one output.
class Lamp : public QWidget {
  Q_OBJECT

public:
  explicit Lamp(QWidget* parent = nullptr);

  bool isOn() const { return on_; }
  void setOn(bool on);

  QSize sizeHint() const override { return {22, 22}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool on_ = false;
};

}  // namespace quintrel
