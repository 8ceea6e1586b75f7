// The panel as the program runs it, on a port table of the test's own: COM1
// is the device named on the command line, COM2..COM4 have nothing behind
// them, so no port of the machine is opened. Once the window is up it
// connects, and says "connected" or "not connected" on standard output.
#include "app/Panel.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void ConnectOnceRunning() {
  QTimer::singleShot(0, qApp, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<quintrel::frmMain*>(widget)) {
        window->findChild<QAction*>(QStringLiteral("mnuPortConnect"))->trigger();
        std::puts(window->serialPort().portOpen() ? "connected" : "not connected");
        std::fflush(stdout);
      }
    }
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ConnectOnceRunning)

int main(int argc, char* argv[]) {
  const QString com1 = argc > 1 ? QString::fromLocal8Bit(argv[argc - 1]) : QString();
  return quintrel::RunPanel(argc, argv, [&] { return quintrel::PortTable{quintrel::PortEntry{com1, {}}, {}, {}, {}}; });
}
