#pragma once

#include "core/PanelState.h"
#include "core/PanelView.h"
#include "core/Pose.h"

namespace quintrel {

// The panel's operations on its state, written against the view of the
// controls. The view's notifications call back into RecomputeCtrlBits and
// TakeSliderValue, so several operations finish their work through them.
class PanelModel {
public:
  explicit PanelModel(PanelView& view) : view_(view) {}

  const PanelState& state() const { return state_; }

  void RecomputeCtrlBits();
  void TakeSliderValue(int index);
  void Store();
  void Recall();
  // The pose's values, set as Recall sets the stored ones.
  void ApplyPose(const Pose& pose);
  void ResetAll();
  void CenterServo(int index);
  void UpdatePosLabels();

private:
  void SetControls(std::uint8_t ctrlBits, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos);

  PanelView& view_;
  PanelState state_;
};

}  // namespace quintrel
