#include "FloorSender.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr long PERIOD_NS = 20'000'000;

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
  ::cfsetspeed(&raw, B38400);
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
