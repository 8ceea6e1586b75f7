#pragma once

#include "board/PseudoTerminal.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// A pseudo-terminal pair for tests: the panel opens the slave by its path as
// it would a serial device; the test reads what arrives on the master.
class Pty {
public:
  const QString& slavePath() const { return terminal_.slavePath(); }
  int slaveFd() const { return terminal_.slaveFd(); }

  // Whatever has arrived so far, without waiting.
  QByteArray readAvailable();
  // Waits, running the event loop, until count bytes have arrived.
  QByteArray read(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // As when the other end goes away: the slave side sees a hang-up.
  void closeMaster() { terminal_.closeMaster(); }

private:
  quintrel::PseudoTerminal terminal_;
  QByteArray received_;
};
