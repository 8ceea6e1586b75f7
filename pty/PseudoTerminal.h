#pragma once

#include <QString>

namespace quintrel {

// A pseudo-terminal pair with a raw, non-blocking master: the panel opens
// the slave by its path as it would a serial device, and whoever plays the
// board reads the master. The slave stays open here as well, so the master
// never reads a hang-up while the panel has the port closed.
class PseudoTerminal {
public:
  PseudoTerminal();  // throws std::runtime_error
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int masterFd() const { return master_; }
  int slaveFd() const { return slave_; }
  const QString& slavePath() const { return slavePath_; }

  // As when the other end goes away: the slave side sees a hang-up.
  void closeMaster();

private:
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
};

}  // namespace quintrel
