#include "link/GridSource.h"

#include <QTimer>

#include <algorithm>

namespace quintrel {

namespace {

// Re-arms a single-shot QTimer for the next grid point each time, so the
// rounding of each wait to whole milliseconds never adds up to drift.
class PortableGridSource final : public GridSource {
public:
  PortableGridSource() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PortableGridSource::fired);
  }

  void start(std::chrono::nanoseconds interval) override {
    interval_ = interval;
    start_ = std::chrono::steady_clock::now();
    reached_ = 0;
    armFor(1);
  }

  void stop() override { timer_.stop(); }

private:
  void armFor(std::uint64_t point) {
    const std::chrono::nanoseconds wait = start_ + std::int64_t(point) * interval_ - std::chrono::steady_clock::now();
    // Never early: round the wait up to the next whole millisecond.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, std::chrono::nanoseconds(0)));
    timer_.start(ms);
  }

  void fired() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto point = std::uint64_t(elapsed / interval_);
    if (point <= reached_) {
      armFor(reached_ + 1);  // woken a little early
      return;
    }
    const std::uint64_t count = point - reached_;
    reached_ = point;
    armFor(point + 1);
    passed(count);
  }

  QTimer timer_;
  std::chrono::nanoseconds interval_{};
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t reached_ = 0;
};

}  // namespace

std::unique_ptr<GridSource> GridSource::Portable() { return std::make_unique<PortableGridSource>(); }

#if !defined(Q_OS_LINUX) && !defined(Q_OS_WIN)
std::unique_ptr<GridSource> GridSource::System() { return Portable(); }
#endif

}  // namespace quintrel
