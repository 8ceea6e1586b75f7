#pragma once

#include "pty/PseudoTerminal.h"

#include <QByteArray>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal line that another program reads a line at a time
// (canonical mode, echo on, 1200 baud), half a line already waiting on it.
// A program that sets the line up even for a moment, raw and back, hands
// that half over as a line of its own: finished later, the line comes in two.
class CookedLine {
public:
  CookedLine() {
    termios line = settings();
    line.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&line, B1200);
    ::cfsetospeed(&line, B1200);
    ::tcsetattr(terminal_.slaveFd(), TCSANOW, &line);
    ::fcntl(terminal_.slaveFd(), F_SETFL, ::fcntl(terminal_.slaveFd(), F_GETFL) | O_NONBLOCK);
    // Echoed once the line discipline has it.
    QByteArray echo;
    halfWaits_ = ::write(terminal_.masterFd(), "hel", 3) == 3 && QTest::qWaitFor([&] {
                   echo += drainMaster();
                   return echo.size() >= 3;
                 }) &&
                 echo == "hel";
  }

  const QString& path() const { return terminal_.slavePath(); }
  // The holder's own descriptor.
  int holderFd() const { return terminal_.slaveFd(); }
  bool halfWaits() const { return halfWaits_; }

  // The line's settings byte for byte.
  QByteArray settingsBytes() const {
    const termios line = settings();
    return QByteArray(reinterpret_cast<const char*>(&line), sizeof line);
  }

  // The other half sent: the first line the holder reads.
  QByteArray finishAndReadLine() {
    QByteArray line;
    if (::write(terminal_.masterFd(), "lo\n", 3) != 3) {
      return line;
    }
    (void)QTest::qWaitFor([&] {
      char buffer[64];
      const ssize_t count = ::read(terminal_.slaveFd(), buffer, sizeof buffer);
      if (count > 0) line = QByteArray(buffer, count);
      return count > 0;
    });
    return line;
  }

private:
  termios settings() const {
    termios line;
    std::memset(&line, 0, sizeof line);  // padding included, for a byte-wise comparison
    ::tcgetattr(terminal_.slaveFd(), &line);
    return line;
  }

  QByteArray drainMaster() {
    char buffer[64];
    const ssize_t count = ::read(terminal_.masterFd(), buffer, sizeof buffer);
    return count > 0 ? QByteArray(buffer, count) : QByteArray();
  }

  quintrel::PseudoTerminal terminal_;
  bool halfWaits_ = false;
};
