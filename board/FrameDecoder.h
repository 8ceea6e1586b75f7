#pragma once

#include "core/ControllerFrame.h"
#include "core/LineTiming.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace quintrel {

// Finds frames the way a board without a frame header must: the bytes that
// arrive together after an idle gap make one burst, and a burst of exactly
// nine bytes is a frame. Any other burst is a framing error and is dropped.
class FrameDecoder {
public:
  using Clock = std::chrono::steady_clock;

  // The line is idle for most of each interval; a frame is short beside it.
  explicit FrameDecoder(std::chrono::microseconds idleGap = MIN_IDLE_GAP) : idleGap_(idleGap) {}

  // Bytes that arrived at the given time; returns the frames this completes.
  std::vector<ControllerFrame> feed(std::span<const std::uint8_t> bytes, Clock::time_point at) {
    return feed(bytes, at, at);
  }
  // Bytes read at the given time that may have waited unread since the line
  // was last seen empty: a late read does not tell when they came.
  std::vector<ControllerFrame> feed(std::span<const std::uint8_t> bytes, Clock::time_point seenEmptyAt,
                                    Clock::time_point at);
  // The line has been watched up to now; a burst quiet for the gap ends.
  std::vector<ControllerFrame> idle(Clock::time_point now);

  long framingErrors() const { return framingErrors_; }

private:
  void endBurst(std::vector<ControllerFrame>& frames);

  std::chrono::microseconds idleGap_;
  std::vector<std::uint8_t> burst_;
  Clock::time_point lastByte_{};
  Clock::time_point lastSeenEmpty_{};  // the burst's last bytes came after this
  long framingErrors_ = 0;
};

}  // namespace quintrel
