#include "link/TransmitTimer.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quintrel {

namespace {

timespec ToTimespec(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{time_t(seconds.count()), long((span - seconds).count())};
}

}  // namespace

TransmitTimer::TransmitTimer(std::chrono::nanoseconds interval, std::chrono::nanoseconds minSpacing, QObject* parent)
    : QObject(parent), interval_(interval), minSpacing_(minSpacing) {
  fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) {
    throw std::runtime_error("timerfd_create failed");
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  notifier_->setEnabled(false);
  connect(notifier_, &QSocketNotifier::activated, this, &TransmitTimer::expired);
}

TransmitTimer::~TransmitTimer() {
  delete notifier_;
  ::close(fd_);
}

void TransmitTimer::start() {
  const itimerspec grid{ToTimespec(interval_), ToTimespec(interval_)};
  startedAt_ = std::chrono::steady_clock::now();
  ::timerfd_settime(fd_, 0, &grid, nullptr);
  active_ = true;
  slot_ = 0;
  lastTick_ = {};
  notifier_->setEnabled(true);
}

void TransmitTimer::stop() {
  const itimerspec disarmed{};
  ::timerfd_settime(fd_, 0, &disarmed, nullptr);
  active_ = false;
  notifier_->setEnabled(false);
}

void TransmitTimer::expired() {
  std::uint64_t expirations = 0;
  if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations || !active_) {
    return;
  }
  // Several expirations mean ticks were missed while the thread was busy:
  // one tick stands for them all.
  slot_ += expirations;
  const auto now = std::chrono::steady_clock::now();
  if (lastTick_.slot != 0 && now - lastTick_.at < minSpacing_) {
    return;
  }
  lastTick_ = {slot_, expirations, now};
  emit timeout();
}

}  // namespace quintrel
