#pragma once

#include "core/ServoLimits.h"

#include <array>
#include <cstdint>

namespace quintrel {

// The values the board is to apply, plus the one snapshot Store keeps.
struct PanelState {
  std::uint8_t ctrlBits = 0;  // bit i is output i+1
  std::array<std::uint8_t, CHANNEL_COUNT> servoPos{};
  std::uint8_t storedCtrlBits = 0;
  std::array<std::uint8_t, CHANNEL_COUNT> storedServoPos{};
};

}  // namespace quintrel
