#include "link/PortTable.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quintrel.Quintrel"));
  quintrel::frmMain window(quintrel::SystemPortTable());
  window.show();
  return app.exec();
}
