#include "link/GridSource.h"

#include <QEvent>
#include <QSocketNotifier>

#include <functional>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quintrel {

namespace {

timespec ToTimespec(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{time_t(seconds.count()), long((span - seconds).count())};
}

// Runs its handler straight from the event loop's notification that the
// descriptor is readable: not through the activated() signals (two of them,
// with a guard pointer), which would cost more than the rest of a tick.
class ReadNotifier final : public QSocketNotifier {
public:
  ReadNotifier(int fd, std::function<void()> readable, QObject* parent)
      : QSocketNotifier(fd, QSocketNotifier::Read, parent), readable_(std::move(readable)) {}

protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::SockAct) {
      readable_();
      return true;
    }
    return QSocketNotifier::event(event);
  }

private:
  const std::function<void()> readable_;
};

// A timerfd on CLOCK_MONOTONIC: the kernel keeps the grid to the nanosecond
// and counts the expirations nobody read.
class TimerFdGridSource final : public GridSource {
public:
  TimerFdGridSource() {
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
      throw std::runtime_error("timerfd_create failed");
    }
    notifier_ = new ReadNotifier(
        fd_, [this] { readable(); }, this);
    notifier_->setEnabled(false);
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
