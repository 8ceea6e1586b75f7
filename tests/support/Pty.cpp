#include "Pty.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

Pty::Pty() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  slavePath_ = QString::fromLocal8Bit(name);
}

Pty::~Pty() {
  closeMaster();
  if (slave_ >= 0) {
    ::close(slave_);
  }
}

QByteArray Pty::readAvailable() {
  char buffer[4096];
  while (master_ >= 0) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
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
  got.truncate(count);
  return got;
}

void Pty::closeMaster() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}
