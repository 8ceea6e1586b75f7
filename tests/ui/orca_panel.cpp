// The panel as the screen-reader test starts it: COM1 on a pseudo-terminal,
// COM2..COM4 with nothing behind them, so no port of the machine is opened.
//   --no-ports  COM1 has nothing behind it either
//   --board     the demo: the virtual board reads COM1's line, in its own window
// Without --board the line is read and dropped, and a line "hang up" on
// standard input closes its far end, as when the board's cable is pulled.
// SIGTERM, as the test ends it, closes the panel the normal way, port and
// all, and ends the program even while the board's window is open.
#include "app/TerminationSignals.h"
#include "demo/Demo.h"
#include "pty/PseudoTerminal.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

using namespace quintrel;

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList options = app.arguments();
  if (options.contains(QStringLiteral("--board"))) {
    app.setQuitOnLastWindowClosed(false);
    Demo demo(PortTable{});  // no system ports in a test
    TerminationSignals terminationSignals(demo.panel());
    QObject::connect(&demo, &Demo::finished, &app, &QApplication::quit);
    demo.show();
    return app.exec();
  }
  PseudoTerminal line;
  PortTable ports{};
  if (!options.contains(QStringLiteral("--no-ports"))) {
    ports[0] = PortEntry{line.slavePath(), {}};
  }
  frmMain window(ports);
  TerminationSignals terminationSignals(window);

  QSocketNotifier drain(line.masterFd(), QSocketNotifier::Read);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&drain, &QSocketNotifier::activated, [&] {
    char bytes[4096];
    while (::read(line.masterFd(), bytes, sizeof bytes) > 0) {
    }
  });
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char command[64];
    const ssize_t count = ::read(STDIN_FILENO, command, sizeof command - 1);
    if (count <= 0) {
      input.setEnabled(false);
      return;
    }
    if (QByteArray(command, int(count)).trimmed() == "hang up") {
      drain.setEnabled(false);
      line.closeMaster();
    }
  });

  window.show();
  return app.exec();
}
