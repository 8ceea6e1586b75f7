#pragma once

#include "core/ServoLimits.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace quintrel {

using ServoPositions = std::array<std::uint8_t, CHANNEL_COUNT>;

constexpr ServoPositions CenteredPositions() {
  ServoPositions centred{};
  centred.fill(SERVO_CENTER);
  return centred;
}

// The speeds a user may choose, in microseconds of pulse width per second,
// and the one a park uses where none is chosen.
inline constexpr std::array<int, 4> SPEED_LIMITS{2000, 1000, 500, 250};
inline constexpr int PARK_SPEED = 1000;

// What the servos are sent on each frame: with a speed limit each sent
// position moves toward its target by at most the limit times one frame
// interval, and reaches it exactly; without one it is the target itself.
class ServoMotion {
public:
  // A speed in microseconds of pulse width per second; 0 is no limit.
  void SetLimit(int usPerSecond) { limit_ = usPerSecond; }
  int limit() const { return limit_; }

  // The positions of the next frame, one interval after the last, at the
  // limit set or at the one given.
  const ServoPositions& Advance(const ServoPositions& target) { return Advance(target, limit_); }
  const ServoPositions& Advance(const ServoPositions& target, int usPerSecond);
  const ServoPositions& sent() const { return sent_; }

private:
  int limit_ = 0;
  // Every start is centred, so that is where the servos stand before the first frame.
  ServoPositions sent_ = CenteredPositions();
  // Progress toward the next step, kept exactly while a servo travels.
  std::array<std::int64_t, CHANNEL_COUNT> credit_{};
  std::array<int, CHANNEL_COUNT> direction_{};
};

// Whether a move of the given steps can be done in the given time at the
// given limit (0: any move can).
bool ReachableInTime(int steps, std::chrono::milliseconds time, int usPerSecond);

}  // namespace quintrel
