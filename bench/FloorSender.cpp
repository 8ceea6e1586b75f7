#include "FloorSender.h"

#include "core/LineTiming.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr long PERIOD_NS = std::chrono::nanoseconds(quintrel::TRANSMIT_INTERVAL).count();
static_assert(PERIOD_NS < 1'000'000'000, "the period goes in the nanoseconds field alone");

std::int64_t ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

FloorSender::FloorSender() {
  termios raw{};
  ::tcgetattr(line_.slaveFd(), &raw);
  ::cfmakeraw(&raw);
  // The glibc cfsetspeed takes bits per second as well as the B codes.
  if (::cfsetspeed(&raw, quintrel::LINE_BAUD) != 0) {
    throw std::runtime_error("the line's baud is not one the terminal knows");
  }
  ::tcsetattr(line_.slaveFd(), TCSANOW, &raw);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (timer_ < 0) {
    throw std::runtime_error("timerfd_create failed");
  }
}

FloorSender::~FloorSender() {
  stop();
  ::close(timer_);
}

void FloorSender::start() {
  stop_ = false;
  const itimerspec grid{{0, PERIOD_NS}, {0, PERIOD_NS}};
  ::timerfd_settime(timer_, 0, &grid, nullptr);
  thread_ = std::thread([this] { run(); });
}

std::chrono::nanoseconds FloorSender::stop() {
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  return std::chrono::nanoseconds(cpuNs_.load());
}

void FloorSender::run() {
  const std::int64_t cpuStart = ThreadCpuNs();
  const unsigned char frame[9] = {0x00, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A};
  std::uint64_t expirations = 0;
  while (!stop_ && ::read(timer_, &expirations, sizeof expirations) == sizeof expirations) {
    (void)!::write(line_.slaveFd(), frame, sizeof frame);
  }
  cpuNs_ = ThreadCpuNs() - cpuStart;
}
