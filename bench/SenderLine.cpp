/*
 * Gives the bare senders their common setup: a raw line at the panel's baud, a periodic timer, one
 * fixed frame, and an end tied to the parent process. A sender opens line and timer, checks both
 * for -1, then writes the same frame at each tick.
 */
#include "SenderLine.h"

#include "core/LineTiming.h"
#include "core/ServoLimits.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr long PERIOD_NS = std::chrono::nanoseconds(quintrel::TRANSMIT_INTERVAL).count();
static_assert(PERIOD_NS < 1'000'000'000, "the period goes in the nanoseconds field alone");

}  // namespace

int OpenSenderLine(const char* path) {
  // O_NOCTTY keeps the line from becoming this process's controlling terminal.
  const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (fd < 0 || ::tcgetattr(fd, &raw) != 0) {
    return -1;
  }
  ::cfmakeraw(&raw);
  // The glibc cfsetspeed takes bits per second as well as the B codes.
  if (::cfsetspeed(&raw, quintrel::LINE_BAUD) != 0 || ::tcsetattr(fd, TCSANOW, &raw) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int OpenGridTimer(int flags) {
  const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | flags);
  // The first expiry comes one period after arming; a zero there would leave the timer disarmed.
  const itimerspec grid{{0, PERIOD_NS}, {0, PERIOD_NS}};
  if (fd < 0 || ::timerfd_settime(fd, 0, &grid, nullptr) != 0) {
    return -1;
  }
  return fd;
}

quintrel::ControllerFrame StartupFrame() {
  quintrel::PanelState state;
  state.servoPos.fill(quintrel::SERVO_CENTER);
  return quintrel::EncodeFrame(state);
}

void DieWithParent() {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only a parent that ends after the prctl call. If it ended earlier,
  // this process may already have been handed to process 1, which this check catches.
  if (::getppid() == 1) {
    ::_exit(1);
  }
}
