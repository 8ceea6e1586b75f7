#include "link/PortTable.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quintrel::frmMain window(quintrel::SystemPortTable());
  window.show();
  return app.exec();
}
