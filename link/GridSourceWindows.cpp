#include "link/GridSource.h"

#include <QWinEventNotifier>

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace quintrel {

namespace {

// A periodic waitable timer, high-resolution where Windows offers it (10,
// version 1803 on), so waits are not rounded to the system's timer tick.
// It does not count missed periods, so they are counted from the clock.
class WaitableGridSource final : public GridSource {
public:
  WaitableGridSource() {
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
      timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    notifier_ = new QWinEventNotifier(timer_, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QWinEventNotifier::activated, this, &WaitableGridSource::signalled);
  }

  ~WaitableGridSource() override {
    delete notifier_;
    ::CancelWaitableTimer(timer_);
    ::CloseHandle(timer_);
  }

  void start(std::chrono::nanoseconds interval) override {
    interval_ = interval;
    start_ = std::chrono::steady_clock::now();
    reached_ = 0;
    LARGE_INTEGER due;
    due.QuadPart = -LONGLONG(interval.count() / 100);  // relative, in 100 ns units
    const auto periodMs = LONG(std::chrono::duration_cast<std::chrono::milliseconds>(interval).count());
    ::SetWaitableTimerEx(timer_, &due, periodMs, nullptr, nullptr, nullptr, 0);
    notifier_->setEnabled(true);
  }

  void stop() override {
    ::CancelWaitableTimer(timer_);
    notifier_->setEnabled(false);
  }

private:
  void signalled() {
    const auto point = std::uint64_t((std::chrono::steady_clock::now() - start_) / interval_);
    const std::uint64_t passed = point > reached_ ? point - reached_ : 1;
    reached_ = std::max(point, reached_ + 1);
    emit this->passed(passed);
  }

  HANDLE timer_ = nullptr;
  QWinEventNotifier* notifier_ = nullptr;
  std::chrono::nanoseconds interval_{};
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t reached_ = 0;
};

}  // namespace

std::unique_ptr<GridSource> GridSource::System() { return std::make_unique<WaitableGridSource>(); }

}  // namespace quintrel
