#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quintrel {

// Wakes the thread on a fixed grid of the monotonic clock and says how many
// grid points have passed since the last wake-up. One implementation per
// platform, and a portable one on QTimer for anything else.
class GridSource : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // The first grid point comes one interval after start().
  virtual void start(std::chrono::nanoseconds interval) = 0;
  virtual void stop() = 0;

  // Told on every wake-up how many grid points have passed, straight from
  // the system's notification: a call, not a signal, as it runs 50 times a
  // second.
  void setReceiver(std::function<void(std::uint64_t gridPoints)> receiver) { receiver_ = std::move(receiver); }

  // The platform's own: timerfd on Linux, a high-resolution waitable timer
  // on Windows, the portable one elsewhere.
  static std::unique_ptr<GridSource> System();
  // On QTimer: waits are rounded to whole milliseconds, the grid is kept.
  static std::unique_ptr<GridSource> Portable();

protected:
  void passed(std::uint64_t gridPoints) const {
    if (receiver_) {
      receiver_(gridPoints);
    }
  }

private:
  std::function<void(std::uint64_t)> receiver_;
};

}  // namespace quintrel
