#include "link/GridSource.h"

#include <QSocketNotifier>

#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quintrel {

namespace {

timespec ToTimespec(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{time_t(seconds.count()), long((span - seconds).count())};
}

// A timerfd on CLOCK_MONOTONIC: the kernel keeps the grid to the nanosecond
// and counts the expirations nobody read.
class TimerFdGridSource final : public GridSource {
public:
  TimerFdGridSource() {
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
      throw std::runtime_error("timerfd_create failed");
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &TimerFdGridSource::readable);
  }

  ~TimerFdGridSource() override {
    delete notifier_;
    ::close(fd_);
  }

  void start(std::chrono::nanoseconds interval) override {
    const itimerspec grid{ToTimespec(interval), ToTimespec(interval)};
    ::timerfd_settime(fd_, 0, &grid, nullptr);
    notifier_->setEnabled(true);
  }

  void stop() override {
    const itimerspec disarmed{};
    ::timerfd_settime(fd_, 0, &disarmed, nullptr);
    notifier_->setEnabled(false);
  }

private:
  void readable() {
    std::uint64_t expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) {
      passed(expirations);
    }
  }

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

std::unique_ptr<GridSource> GridSource::System() { return std::make_unique<TimerFdGridSource>(); }

}  // namespace quintrel
