#pragma once

#include <QTableView>

namespace quintrel {

// The Poses window's list: a table of rows that Tab leaves at once, whose
// cells edit in place within their limits, and that wears the panel's focus
// ring, as its buttons do.
class PoseListView : public QTableView {
  Q_OBJECT

public:
  explicit PoseListView(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quintrel
