#pragma once

#include "core/PanelState.h"
#include "core/PanelView.h"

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
  void ResetAll();
  void CenterServo(int index);
  void UpdatePosLabels();

private:
  PanelView& view_;
  PanelState state_;
};

}  // namespace quintrel
