#include "ui/PoseListView.h"

#include "core/PoseList.h"
#include "ui/Contrast.h"
#include "ui/PoseTable.h"

#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace quintrel {

namespace {

// Editors that take only what a pose can hold.
class PoseDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QString column = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    if (index.column() == PoseTable::NAME) {
      auto* edit = new QLineEdit(parent);
      edit->setMaxLength(int(POSE_NAME_MAX));
      edit->setAccessibleName(column);
      return edit;
    }
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, int(POSE_TIME_MAX.count()));
    spin->setAccessibleName(column);
    return spin;
  }
};

}  // namespace

PoseListView::PoseListView(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new PoseDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  // Tab goes on to the buttons; the arrow keys move among the cells.
  setTabKeyNavigation(false);
  setWordWrap(false);
}

void PoseListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (hasFocus()) {
    QPainter painter(viewport());
    PaintFocusRing(painter, *viewport());
  }
}

// The ring spans the whole view, not only the rows that changed.
void PoseListView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  viewport()->update();
}

void PoseListView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

}  // namespace quintrel
