// The panel as the screen-reader test starts it: COM1 on a pseudo-terminal,
// COM2..COM4 with nothing behind them, so no port of the machine is opened.
//   --no-ports  COM1 has nothing behind it either
//   --board     the virtual board reads COM1's line, in its own window
// Without --board the line is read and dropped, and a line "hang up" on
// standard input closes its far end, as when the board's cable is pulled.
// SIGTERM, as the test ends it, closes the panel the normal way, port and
// all, and ends the program even while the board's window is open.
#include "app/TerminationSignals.h"
#include "board/BoardWindow.h"
#include "pty/PseudoTerminal.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

using namespace quintrel;

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList options = app.arguments();
  PseudoTerminal line;
  PortTable ports{};
  if (!options.contains(QStringLiteral("--no-ports"))) {
    ports[0] = PortEntry{line.slavePath(), {}};
  }
  frmMain window(ports);
  TerminationSignals terminationSignals(window);

  std::unique_ptr<BoardWindow> board;
  QSocketNotifier drain(line.masterFd(), QSocketNotifier::Read);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  if (options.contains(QStringLiteral("--board"))) {
    drain.setEnabled(false);
    input.setEnabled(false);
    board = std::make_unique<BoardWindow>(line.masterFd());
    board->setAttribute(Qt::WA_QuitOnClose, false);
  }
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

  // The board first, so that the panel, shown last, has the focus.
  if (board) {
    board->move(window.frameGeometry().width(), 0);
    board->show();
  }
  window.show();
  return app.exec();
}
