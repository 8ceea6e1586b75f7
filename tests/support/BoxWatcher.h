#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// A message box seen while it was up, then answered with OK.
struct SeenBox {
  QString title;
  QString text;
  QString informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// Watches for modal message boxes while a test acts, records each and
// presses its OK button by keyboard, as a user would.
class BoxWatcher : public QObject {
public:
  BoxWatcher();
  QList<SeenBox> seen;

private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};
