#include "board/FrameDecoder.h"

#include <algorithm>

namespace quintrel {

std::vector<ControllerFrame> FrameDecoder::feed(std::span<const std::uint8_t> bytes, Clock::time_point seenEmptyAt,
                                                Clock::time_point at) {
  std::vector<ControllerFrame> frames = idle(at);
  if (bytes.empty()) {
    return frames;
  }
  // The burst's last bytes may have come as early as the line was last seen
  // empty before them: if that leaves room for the gap, these start anew.
  if (!burst_.empty() && at - lastSeenEmpty_ >= idleGap_) {
    endBurst(frames);
  }
  burst_.insert(burst_.end(), bytes.begin(), bytes.end());
  lastByte_ = at;
  lastSeenEmpty_ = seenEmptyAt;
  return frames;
}

std::vector<ControllerFrame> FrameDecoder::idle(Clock::time_point now) {
  std::vector<ControllerFrame> frames;
  if (!burst_.empty() && now - lastByte_ >= idleGap_) {
    endBurst(frames);
  }
  return frames;
}

void FrameDecoder::endBurst(std::vector<ControllerFrame>& frames) {
  if (burst_.size() == FRAME_SIZE) {
    ControllerFrame frame{};
    std::copy(burst_.begin(), burst_.end(), frame.begin());
    frames.push_back(frame);
  } else {
    ++framingErrors_;
  }
  burst_.clear();
}

}  // namespace quintrel
