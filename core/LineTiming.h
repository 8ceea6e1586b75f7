#pragma once

#include "core/ControllerFrame.h"

#include <chrono>
#include <cstdint>

namespace quintrel {

// The line to the board: 38400 baud, no parity, eight data bits, one stop bit.
inline constexpr int LINE_BAUD = 38400;
inline constexpr int LINE_BITS_PER_BYTE = 10;  // start, eight data, stop

// One frame on every tick while connected.
inline constexpr std::chrono::milliseconds TRANSMIT_INTERVAL{20};

// The nine bytes of a frame back to back on the line: 2.34375 ms.
inline constexpr std::chrono::nanoseconds FRAME_LINE_TIME{std::chrono::nanoseconds(std::chrono::seconds(1)).count() *
                                                          std::int64_t(FRAME_SIZE) * LINE_BITS_PER_BYTE / LINE_BAUD};

// A board finds frames by the idle gap between them: one such as the virtual
// one wants this much quiet before the next frame starts, so two frames must
// start at least 7.34 ms apart. On the 20 ms grid a tick may then come up to
// 12.6 ms late and still send, and so may the next one on time; only a tick
// later than that costs the frame after it.
inline constexpr std::chrono::milliseconds MIN_IDLE_GAP{5};
inline constexpr std::chrono::nanoseconds MIN_FRAME_SPACING = FRAME_LINE_TIME + MIN_IDLE_GAP;

}  // namespace quintrel
