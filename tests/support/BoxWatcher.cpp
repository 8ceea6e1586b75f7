/*
 * A 5 ms timer looks for an active modal message box, records each new one, runs whileUp if set,
 * then presses Enter.
 */
#include "BoxWatcher.h"

#include <QApplication>
#include <QTest>

BoxWatcher::BoxWatcher() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == last_) {
      return;
    }
    last_ = box;
    seen.push_back({box->windowTitle(), box->text(), box->informativeText(), box->icon(), int(box->buttons().size())});
    if (whileUp) {
      whileUp();
      // A box that whileUp closed gets no key press, and its answered stays false.
      if (!box->isVisible()) {
        return;
      }
    }
    seen.back().answered = true;
    QTest::keyClick(box, Qt::Key_Enter);
  });
  timer_.start();
}
