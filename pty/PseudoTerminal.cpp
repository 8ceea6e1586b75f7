#include "pty/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace quintrel {

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("could not open a pseudo-terminal");
  }
  // A program started from here opens the slave by its path: were the
  // master handed down too, closing it here would hang up no line.
  for (const int fd : {master_, slave_}) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  slavePath_ = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
  closeMaster();
  ::close(slave_);
}

void PseudoTerminal::closeMaster() {
  if (master_ >= 0) {
    ::close(master_);
    // Marks the master as closed, so that the destructor's call does not close a descriptor number
    // the system may since have given to another file.
    master_ = -1;
  }
}

}  // namespace quintrel
