#pragma once

#include "core/ServoLimits.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace quintrel {

// A named set of positions and outputs, and its step when the list plays as
// a sequence: travel from the values before it, then hold.
struct Pose {
  std::string name;
  std::array<std::uint8_t, CHANNEL_COUNT> servoPos{};  // 102..205, as the frame carries them
  std::uint8_t ctrlBits = 0;                           // bit i is output i+1
  std::chrono::milliseconds travel{1000};
  std::chrono::milliseconds hold{500};
};

}  // namespace quintrel
