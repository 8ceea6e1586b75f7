#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

// A message box seen while it was up, then answered with OK.
struct SeenBox {
  QString title;
  QString text;
  QString informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool answered = false;  // the watcher pressed OK; false where it closed by itself
};

// Watches for modal message boxes while a test acts, records each and
// presses its OK button by keyboard, as a user would. A test may first act
// while the box is up, in the box's own loop.
class BoxWatcher : public QObject {
public:
  BoxWatcher();
  QList<SeenBox> seen;
  std::function<void()> whileUp;

private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};
