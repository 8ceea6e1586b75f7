/*
 * Reads the master side in two ways that share received_, where bytes read past a request wait for
 * the next call.
 */
#include "Pty.h"

#include <QTest>

#include <unistd.h>

Pty::Pty() = default;
const QString& Pty::slavePath() const { return terminal_.slavePath(); }
int Pty::slaveFd() const { return terminal_.slaveFd(); }
void Pty::closeMaster() { terminal_.closeMaster(); }

QByteArray Pty::readAvailable() {
  char buffer[4096];
  // With no master descriptor the loop is skipped, yet bytes kept earlier are still returned.
  while (terminal_.masterFd() >= 0) {
    const ssize_t count = ::read(terminal_.masterFd(), buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    received_.append(buffer, count);
  }
  QByteArray all;
  all.swap(received_);
  return all;
}

QByteArray Pty::read(qsizetype count, std::chrono::milliseconds timeout) {
  QByteArray got;
  (void)QTest::qWaitFor(
      [&] {
        got += readAvailable();
        return got.size() >= count;
      },
      static_cast<int>(timeout.count()));
  // Keep what goes past count for the next call.
  received_ = got.mid(count) + received_;
  // With count 4 and 6 bytes got, 2 go back and 4 are returned; after a timeout got may be
  // shorter.
  got.truncate(count);
  return got;
}
