#include "board/FrameDecoder.h"

#include <algorithm>

namespace quintrel {

std::vector<ControllerFrame> FrameDecoder::feed(std::span<const std::uint8_t> bytes, Clock::time_point at) {
  std::vector<ControllerFrame> frames = idle(at);
  if (bytes.empty()) {
    return frames;
  }
  burst_.insert(burst_.end(), bytes.begin(), bytes.end());
  lastByte_ = at;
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
