#include "core/ServoMotion.h"

#include "core/LineTiming.h"

#include <cstdlib>

namespace quintrel {

std::int64_t MotionUnitsPerFrame(int usPerSecond) {
  // us/s times ms gives thousandths of a microsecond; 64 of those per unit.
  return std::int64_t(usPerSecond) * TRANSMIT_INTERVAL.count() * 64;
}

bool ReachableInTime(int steps, std::chrono::milliseconds time, int usPerSecond) {
  if (usPerSecond == 0) {
    return true;
  }
  return std::int64_t(std::abs(steps)) * MOTION_UNITS_PER_STEP <= std::int64_t(usPerSecond) * time.count() * 64;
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
    credit_[i] += MotionUnitsPerFrame(usPerSecond);
    const std::int64_t steps = credit_[i] / MOTION_UNITS_PER_STEP;
    credit_[i] %= MOTION_UNITS_PER_STEP;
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
