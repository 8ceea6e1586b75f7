#include "app/DisplayCheck.h"
#include "app/TerminationSignals.h"
#include "link/PortTable.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  quintrel::ExitPlainlyWithoutDisplay();
  QApplication app(argc, argv);
  quintrel::DisplayOpened();
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quintrel.Quintrel"));
  quintrel::frmMain window(quintrel::SystemPortTable());
  quintrel::TerminationSignals terminationSignals(window);
  window.show();
  return app.exec();
}
