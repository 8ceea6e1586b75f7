#pragma once

#include "core/PanelState.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quintrel {

inline constexpr std::size_t FRAME_SIZE = 1 + CHANNEL_COUNT;

// What goes to the board on every tick: ctrlBits, then servo 1..8.
using ControllerFrame = std::array<std::uint8_t, FRAME_SIZE>;

ControllerFrame EncodeFrame(const PanelState& state);

}  // namespace quintrel
