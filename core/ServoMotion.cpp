#include "core/ServoMotion.h"

#include "core/LineTiming.h"

#include <cstdlib>

namespace quintrel {

namespace {

// Progress in units of 1/64000 microsecond, so that a step (625/64 us) and
// the travel of any whole speed over whole milliseconds are whole numbers:
// at 250 us/s a frame travels 320000 of the 625000 units of a step.
constexpr std::int64_t UNITS_PER_STEP = 625000;

// us/s times ms gives thousandths of a microsecond, 64 units each.
std::int64_t UnitsIn(int usPerSecond, std::chrono::milliseconds time) {
  return std::int64_t(usPerSecond) * time.count() * 64;
}

}  // namespace

bool ReachableInTime(int steps, std::chrono::milliseconds time, int usPerSecond) {
  return usPerSecond == 0 || std::int64_t(std::abs(steps)) * UNITS_PER_STEP <= UnitsIn(usPerSecond, time);
}

const ServoPositions& ServoMotion::Advance(const ServoPositions& target, int usPerSecond) {
  for (std::size_t i = 0; i < sent_.size(); ++i) {
    const int distance = int(target[i]) - int(sent_[i]);
    const int direction = distance > 0 ? 1 : (distance < 0 ? -1 : 0);
    // At rest, or turned round: progress toward a step the other way counts for nothing.
    if (direction != direction_[i]) {
      credit_[i] = 0;
      direction_[i] = direction;
    }
    if (usPerSecond == 0 || direction == 0) {
      sent_[i] = target[i];
      credit_[i] = 0;
      direction_[i] = 0;
      continue;
    }
    credit_[i] += UnitsIn(usPerSecond, TRANSMIT_INTERVAL);
    const std::int64_t steps = credit_[i] / UNITS_PER_STEP;
    credit_[i] %= UNITS_PER_STEP;
    if (steps >= std::abs(distance)) {
      sent_[i] = target[i];
      credit_[i] = 0;
      direction_[i] = 0;
    } else {
      sent_[i] = std::uint8_t(int(sent_[i]) + direction * int(steps));
    }
  }
  return sent_;
}

}  // namespace quintrel
