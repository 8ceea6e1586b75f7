#pragma once

#include "link/PortTable.h"
#include "pty/PseudoTerminal.h"

#include <QObject>

#include <memory>

namespace quintrel {

class BoardWindow;
class frmMain;

// The panel with COM1 wired through a pseudo-terminal to a virtual board.
class Demo : public QObject {
  Q_OBJECT

public:
  // COM2..COM4 come from ports; COM1 is the board's line.
  // Throws std::runtime_error when no pseudo-terminal can be had.
  explicit Demo(PortTable ports, std::ostream* log = nullptr);
  ~Demo() override;

  frmMain& panel() const { return *panel_; }
  BoardWindow& board() const { return *board_; }

  // Shows both windows, the board beside the panel, which is active.
  void show();

signals:
  // Either window was closed: the demo is over.
  void finished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  PseudoTerminal line_;
  std::unique_ptr<frmMain> panel_;
  std::unique_ptr<BoardWindow> board_;
};

}  // namespace quintrel
