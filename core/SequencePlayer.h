#pragma once

#include "core/PanelView.h"
#include "core/Pose.h"
#include "core/ServoMotion.h"

#include <chrono>
#include <functional>
#include <vector>

namespace quintrel {

// Plays a list of poses as a sequence, one value per frame, through the
// panel's controls (so the state, the readouts and the frames follow): each
// step switches the outputs as its travel starts, moves every servo linearly
// from where the step began to the pose, reaching it exactly at the end of
// the travel, then holds.
class SequencePlayer {
public:
  explicit SequencePlayer(PanelView& view) : view_(view) {}

  // From the controls' current values; with loop, from the last pose back to
  // the first until stopped. An empty list plays nothing.
  void Play(std::vector<Pose> poses, bool loop);
  // Stops where it is: the controls keep the values reached.
  void Stop();
  // One frame interval has passed.
  void Step();

  // Steps that cannot reach their pose in their travel time at this speed
  // (us/s, 0: none) are reported late.
  void SetLimit(int usPerSecond) { limit_ = usPerSecond; }

  bool playing() const { return playing_; }
  std::size_t count() const { return poses_.size(); }
  // The player itself is setting the controls: their notifications are not
  // the user's.
  bool applying() const { return applying_; }

  // A step begins its travel: its index in the list, and whether it is late.
  std::function<void(int index, bool late)> onStepStarted;
  // The last hold ended without loop.
  std::function<void()> onFinished;

private:
  void Show();
  void Enter();
  void ShowPositions(std::chrono::milliseconds intoStep);
  std::chrono::milliseconds StepLength() const;

  PanelView& view_;
  std::vector<Pose> poses_;
  bool loop_ = false;
  bool playing_ = false;
  bool applying_ = false;
  int limit_ = 0;
  std::size_t step_ = 0;
  std::chrono::milliseconds elapsed_{0};    // since Play, on the frame grid
  std::chrono::milliseconds stepStart_{0};  // where the step lies on it
  ServoPositions from_{};                   // where the step's travel starts
};

}  // namespace quintrel
