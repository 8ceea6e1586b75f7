#pragma once

#include "link/GridSource.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quintrel {

// A periodic timer on a fixed grid of the monotonic clock: ticks do not drift
// and are not rounded to whole milliseconds, as QTimer's are. A tick that
// comes late (the thread was busy) is followed by the next one on the grid,
// unless that would come closer than minSpacing to it; then that one is
// dropped, so no two ticks ever come close together.
class TransmitTimer : public QObject {
  Q_OBJECT

public:
  // On the platform's own grid source, or on the one given.
  TransmitTimer(std::chrono::nanoseconds interval, std::chrono::nanoseconds minSpacing, QObject* parent = nullptr);
  TransmitTimer(std::chrono::nanoseconds interval, std::chrono::nanoseconds minSpacing,
                std::unique_ptr<GridSource> source, QObject* parent = nullptr);
  ~TransmitTimer() override;

  // Runs on every tick, straight from the grid source's notification and
  // before timeout() is emitted: the transmit cycle's own tick.
  void setTickHandler(std::function<void()> handler) { onTick_ = std::move(handler); }

  // The first tick comes one interval after start().
  void start();
  void stop();
  bool isActive() const { return active_; }
  std::chrono::nanoseconds interval() const { return interval_; }

  // What the last tick stood for, for whoever measures the timer: its slot
  // on the grid (the first after start() is 1), how many expirations the
  // system reported at once (more than one: the thread was busy for whole
  // periods), and when the timer took it.
  struct Tick {
    std::uint64_t slot = 0;
    std::uint64_t expirations = 0;
    std::chrono::steady_clock::time_point at{};
  };
  const Tick& lastTick() const { return lastTick_; }
  // Slot n of the grid falls due at startedAt() + n intervals, or a little later.
  std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }

signals:
  void timeout();

private:
  void expired(std::uint64_t expirations);

  const std::chrono::nanoseconds interval_;
  const std::chrono::nanoseconds minSpacing_;
  const std::unique_ptr<GridSource> source_;
  std::function<void()> onTick_;
  bool active_ = false;
  std::chrono::steady_clock::time_point startedAt_{};
  std::uint64_t slot_ = 0;
  Tick lastTick_{};
};

}  // namespace quintrel
