#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// A pseudo-terminal pair: the panel opens the slave by its path as it would
// a serial device; the test reads what arrives on the master.
class Pty {
public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const QString& slavePath() const { return slavePath_; }
  int slaveFd() const { return slave_; }

  // Whatever has arrived so far, without waiting.
  QByteArray readAvailable();
  // Waits, running the event loop, until count bytes have arrived.
  QByteArray read(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // As when the other end goes away: the slave side sees a hang-up.
  void closeMaster();

private:
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
  QByteArray received_;
};
