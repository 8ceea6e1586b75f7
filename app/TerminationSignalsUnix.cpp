/*
 * Turns a termination signal into an ordinary close of the window. The handler writes into one end
 * of a socket pair, the notifier on the other end wakes the event loop, and received() runs there.
 * The pair is file-wide because a signal handler is given no object, so one TerminationSignals at
 * a time can use it.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quintrel {

namespace {

int wakeFds[2] = {-1, -1};
constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int) {
  const char byte = 1;
  (void)!::write(wakeFds[0], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QWidget& window) : window_(window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::received);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : SIGNALS) {
    ::sigaction(signal, &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  if (notifier_ == nullptr) {
    return;
  }
  // Default actions return before the sockets close, so a late signal cannot write to a closed or
  // reused descriptor.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (const int signal : SIGNALS) {
    ::sigaction(signal, &standard, nullptr);
  }
  delete notifier_;
  ::close(wakeFds[0]);
  ::close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void TerminationSignals::received() {
  char drained[16];
  // The sockets do not block, so reading stops once they are empty.
  while (::read(wakeFds[1], drained, sizeof drained) > 0) {
  }
  window_.close();
}

}  // namespace quintrel
