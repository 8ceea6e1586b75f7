#include "core/SequencePlayer.h"

#include "core/LineTiming.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace quintrel {

namespace {

// The position a share t/travel of the way along, to the nearest step.
int Between(int from, int to, std::chrono::milliseconds t, std::chrono::milliseconds travel) {
  if (t >= travel) {
    return to;
  }
  const std::int64_t distance = std::abs(to - from);
  const std::int64_t steps = (2 * distance * t.count() + travel.count()) / (2 * travel.count());
  return to > from ? from + int(steps) : from - int(steps);
}

}  // namespace

void SequencePlayer::Play(std::vector<Pose> poses, bool loop) {
  poses_ = std::move(poses);
  for (Pose& pose : poses_) {
    // Time runs one way: a negative time counts as none.
    pose.travel = std::max(pose.travel, std::chrono::milliseconds{0});
    pose.hold = std::max(pose.hold, std::chrono::milliseconds{0});
  }
  playing_ = !poses_.empty();
  if (!playing_) {
    return;
  }
  const auto cycle = std::accumulate(poses_.begin(), poses_.end(), std::chrono::milliseconds{0},
                                     [](auto sum, const Pose& pose) { return sum + pose.travel + pose.hold; });
  // A loop that takes no time would never reach the next frame.
  loop_ = loop && cycle.count() > 0;
  step_ = 0;
  elapsed_ = stepStart_ = std::chrono::milliseconds{0};
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    from_[i] = std::uint8_t(view_.sliderValue(i));
  }
  Enter();
  Show();
}

void SequencePlayer::Stop() { playing_ = false; }

void SequencePlayer::Step() {
  if (!playing_) {
    return;
  }
  elapsed_ += TRANSMIT_INTERVAL;
  Show();
}

std::chrono::milliseconds SequencePlayer::StepLength() const { return poses_[step_].travel + poses_[step_].hold; }

void SequencePlayer::Show() {
  bool entered = false;
  // Steps that are over: several where some take no time.
  while (elapsed_ >= stepStart_ + StepLength()) {
    const bool last = step_ + 1 == poses_.size();
    if (last && !loop_) {
      if (entered) {
        Enter();  // a last step that takes no time still switches its outputs
      }
      ShowPositions(poses_[step_].travel);
      playing_ = false;
      if (onFinished) {
        onFinished();
      }
      return;
    }
    from_ = poses_[step_].servoPos;
    stepStart_ += StepLength();
    step_ = last ? 0 : step_ + 1;
    entered = true;
  }
  if (entered) {
    Enter();
  }
  ShowPositions(elapsed_ - stepStart_);
}

void SequencePlayer::Enter() {
  const Pose& pose = poses_[step_];
  bool late = false;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    late = late || !ReachableInTime(int(pose.servoPos[i]) - int(from_[i]), pose.travel, limit_);
  }
  applying_ = true;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    view_.setToggleChecked(i, (pose.ctrlBits >> i & 1u) != 0);
  }
  applying_ = false;
  if (onStepStarted) {
    onStepStarted(int(step_), late);
  }
}

void SequencePlayer::ShowPositions(std::chrono::milliseconds intoStep) {
  const Pose& pose = poses_[step_];
  applying_ = true;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    view_.setSliderValue(i, Between(from_[i], pose.servoPos[i], intoStep, pose.travel));
  }
  applying_ = false;
}

}  // namespace quintrel
