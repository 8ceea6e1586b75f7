#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>

#ifdef Q_OS_UNIX
#include "pty/PseudoTerminal.h"
#endif

// A pseudo-terminal pair for tests: the panel opens the slave by its path as
// it would a serial device; the test reads what arrives on the master.
// Windows has none: a test that needs one starts with REQUIRE_PTY().
class Pty {
public:
  static constexpr bool available() {
#ifdef Q_OS_UNIX
    return true;
#else
    return false;
#endif
  }

  Pty();  // fatal where there are no pseudo-terminals
  const QString& slavePath() const;
  int slaveFd() const;

  // Whatever has arrived so far, without waiting.
  QByteArray readAvailable();
  // Waits, running the event loop, until count bytes have arrived.
  QByteArray read(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // As when the other end goes away: the slave side sees a hang-up.
  void closeMaster();

private:
#ifdef Q_OS_UNIX
  quintrel::PseudoTerminal terminal_;
#endif
  QByteArray received_;
};

#define REQUIRE_PTY()                                                       \
  do {                                                                      \
    if (!Pty::available()) QSKIP("needs a pseudo-terminal as the far end"); \
  } while (false)
