#pragma once

#include "core/Pose.h"

#include <chrono>
#include <cstdint>

namespace quintrel {

// Servo 1 at position with these outputs, the others centred.
inline Pose PoseOf(int bits, int position, int travelMs, int holdMs) {
  Pose pose;
  pose.servoPos.fill(SERVO_CENTER);
  pose.servoPos[0] = std::uint8_t(position);
  pose.ctrlBits = std::uint8_t(bits);
  pose.travel = std::chrono::milliseconds(travelMs);
  pose.hold = std::chrono::milliseconds(holdMs);
  return pose;
}

}  // namespace quintrel
