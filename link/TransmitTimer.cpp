/*
 * Turns the grid source's expirations into ticks: expired() adds them to the slot count, drops a
 * tick too near the last one delivered, then runs the handler and emits timeout().
 */
#include "link/TransmitTimer.h"

#include "link/Log.h"

namespace quintrel {

TransmitTimer::TransmitTimer(std::chrono::nanoseconds interval, std::chrono::nanoseconds minSpacing, QObject* parent)
    : TransmitTimer(interval, minSpacing, GridSource::System(), parent) {}

TransmitTimer::TransmitTimer(std::chrono::nanoseconds interval, std::chrono::nanoseconds minSpacing,
                             std::unique_ptr<GridSource> source, QObject* parent)
    : QObject(parent), interval_(interval), minSpacing_(minSpacing), source_(std::move(source)) {
  source_->setReceiver([this](std::uint64_t expirations) { expired(expirations); });
}

TransmitTimer::~TransmitTimer() = default;

void TransmitTimer::start() {
  // Read before the source starts, so the grid cannot begin earlier than startedAt_.
  startedAt_ = std::chrono::steady_clock::now();
  source_->start(interval_);
  active_ = true;
  slot_ = 0;
  lastTick_ = {};
}

void TransmitTimer::stop() {
  source_->stop();
  active_ = false;
}

void TransmitTimer::expired(std::uint64_t expirations) {
  if (!active_) {
    return;
  }
  // Several expirations mean ticks were missed while the thread was busy:
  // one tick stands for them all.
  slot_ += expirations;
  if (expirations > 1) {
    qCDebug(lcTick, "tick late: %llu periods in one", static_cast<unsigned long long>(expirations));
  }
  const auto now = std::chrono::steady_clock::now();
  // Slot 0 means no tick since start(). With 15 ms spacing, slot 1 taken at 50 ms drops slot 2 at
  // 60; slot 3 at 90 still counts as 3.
  if (lastTick_.slot != 0 && now - lastTick_.at < minSpacing_) {
    qCDebug(lcTick, "tick dropped: too close to the last");
    return;
  }
  // Set first, so lastTick() already describes this tick inside the handler.
  lastTick_ = {slot_, expirations, now};
  if (onTick_) {
    onTick_();
  }
  emit timeout();
}

}  // namespace quintrel
