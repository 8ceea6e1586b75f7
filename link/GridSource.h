#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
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

  // The platform's own: timerfd on Linux, a high-resolution waitable timer
  // on Windows, the portable one elsewhere.
  static std::unique_ptr<GridSource> System();
  // On QTimer: waits are rounded to whole milliseconds, the grid is kept.
  static std::unique_ptr<GridSource> Portable();

signals:
  void passed(std::uint64_t gridPoints);
};

}  // namespace quintrel
