#include "link/GridSource.h"
#include "link/WaitingLoop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <windows.h>

#include <algorithm>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace quintrel {

namespace {

// A periodic waitable timer, high-resolution where Windows offers it (10,
// version 1803 on), so waits are not rounded to the system's timer tick.
// The program's own event loop waits on the timer itself; under any other,
// each expiry runs a completion routine on this thread inside the loop's
// alertable wait. Either way no thread pool waits for the timer and no event
// is posted to wake the loop. The timer does not count missed periods, so
// they are counted from the clock.
//
// Windows' own modal loops (a window dragged by its title bar, the system
// menu) wait where no completion routine runs, yet deliver Qt's timers: a
// QTimer on the interval stands in until the expiries come again. The two
// loops that say so as they start (WM_ENTERSIZEMOVE, WM_ENTERMENULOOP) start
// it at once; for any other, a watch that the expiries keep putting off
// fires once they stop. Each put-off restarts a Windows timer, two calls to
// the system, so it comes seldom, and the watch never wakes the loop of its
// own while they come.
class WaitableGridSource final : public GridSource, private QAbstractNativeEventFilter {
public:
  WaitableGridSource() {
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
      timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    standIn_->setTimerType(Qt::PreciseTimer);
    connect(standIn_, &QTimer::timeout, this, &WaitableGridSource::fellDue);
    connect(watch_, &QTimer::timeout, this, &WaitableGridSource::watch);
    if (QCoreApplication* app = QCoreApplication::instance()) {
      app->installNativeEventFilter(this);
    }
  }

  ~WaitableGridSource() override {
    stop();
    ::CloseHandle(timer_);
  }

  void start(std::chrono::nanoseconds interval) override {
    interval_ = interval;
    start_ = std::chrono::steady_clock::now();
    reached_ = 0;
    LARGE_INTEGER due;
    due.QuadPart = -LONGLONG(interval.count() / 100);  // relative, in 100 ns units
    const auto periodMs = std::chrono::duration_cast<std::chrono::milliseconds>(interval);
    armed_ = true;
    loop_ = WaitingLoop::installed();
    if (loop_ != nullptr) {
      loop_->waitOn(timer_, [this] { expired(); });
    }
    ::SetWaitableTimerEx(timer_, &due, LONG(periodMs.count()),
                         loop_ != nullptr ? nullptr : &WaitableGridSource::Expired, this, nullptr, 0);
    standIn_->setInterval(periodMs);
    standIn_->stop();
    lastExpiry_ = start_;
    expiriesUnwatched_ = 0;
    watch_->start(WATCH_PERIODS * periodMs);
  }

  void stop() override {
    armed_ = false;
    ::CancelWaitableTimer(timer_);
    if (loop_ != nullptr) {
      loop_->stopWaitingOn(timer_);
      loop_ = nullptr;
    }
    standIn_->stop();
    watch_->stop();
  }

private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (armed_ && eventType == "windows_generic_MSG") {
      const UINT id = static_cast<const MSG*>(message)->message;
      if ((id == WM_ENTERSIZEMOVE || id == WM_ENTERMENULOOP) && !standIn_->isActive()) {
        standIn_->start();
      }
    }
    return false;
  }

  static void CALLBACK Expired(void* self, DWORD, DWORD) { static_cast<WaitableGridSource*>(self)->expired(); }

  // The timer fires on the grid, at times a little before the clock says.
  void expired() {
    if (!armed_) {
      return;
    }
    lastExpiry_ = std::chrono::steady_clock::now();
    standIn_->stop();  // the loop waits for the timer again
    if (++expiriesUnwatched_ == PUT_OFF_PERIODS) {
      expiriesUnwatched_ = 0;
      watch_->start();
    }
    const std::uint64_t point = pointNow();
    const std::uint64_t passed = point > reached_ ? point - reached_ : 1;
    reached_ = std::max(point, reached_ + 1);
    this->passed(passed);
  }

  // The stand-in fires off the grid: only a grid point passed counts.
  void fellDue() {
    const std::uint64_t point = pointNow();
    if (armed_ && point > reached_) {
      const std::uint64_t passed = point - reached_;
      reached_ = point;
      this->passed(passed);
    }
  }

  std::uint64_t pointNow() const { return std::uint64_t((std::chrono::steady_clock::now() - start_) / interval_); }

  // No expiry for two periods: the thread waits where none is delivered.
  void watch() {
    if (armed_ && !standIn_->isActive() && std::chrono::steady_clock::now() - lastExpiry_ > 2 * interval_) {
      standIn_->start();
    }
  }

  // Put off every 25th expiry, the watch fires 27 periods after the last
  // put-off: expiries up to two periods late never wake it.
  static constexpr int WATCH_PERIODS = 27;
  static constexpr int PUT_OFF_PERIODS = 25;

  HANDLE timer_ = nullptr;
  WaitingLoop* loop_ = nullptr;  // the loop that waits on the timer, if it does
  QTimer* standIn_ = new QTimer(this);
  QTimer* watch_ = new QTimer(this);
  bool armed_ = false;
  std::chrono::steady_clock::time_point lastExpiry_{};
  std::chrono::nanoseconds interval_{};
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t reached_ = 0;
  int expiriesUnwatched_ = 0;
};

}  // namespace

std::unique_ptr<GridSource> GridSource::System() { return std::make_unique<WaitableGridSource>(); }

}  // namespace quintrel
