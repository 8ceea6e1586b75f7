#include "core/PanelModel.h"

#include "core/PulseText.h"

namespace quintrel {

void PanelModel::RecomputeCtrlBits() {
  unsigned bits = 0;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (view_.toggleChecked(i)) {
      bits |= 1u << i;
    }
  }
  state_.ctrlBits = static_cast<std::uint8_t>(bits);
}

void PanelModel::TakeSliderValue(int index) {
  state_.servoPos[index] = static_cast<std::uint8_t>(view_.sliderValue(index));
  UpdatePosLabels();
}

void PanelModel::Store() {
  state_.storedCtrlBits = state_.ctrlBits;
  state_.storedServoPos = state_.servoPos;
}

void PanelModel::Recall() { SetControls(state_.storedCtrlBits, state_.storedServoPos); }

void PanelModel::ApplyPose(const Pose& pose) { SetControls(pose.ctrlBits, pose.servoPos); }

void PanelModel::SetControls(std::uint8_t ctrlBits, const std::array<std::uint8_t, CHANNEL_COUNT>& servoPos) {
  state_.ctrlBits = ctrlBits;

  // From the top bit down; each toggle that changes recomputes ctrlBits
  // through its click, which ends equal to the given bits.
  unsigned rest = ctrlBits;
  for (int n = CHANNEL_COUNT - 1; n >= 0; --n) {
    const unsigned weight = 1u << n;
    if (rest >= weight) {
      view_.setToggleChecked(n, true);
      rest -= weight;
    } else {
      view_.setToggleChecked(n, false);
    }
  }

  // A slider that moves refreshes the readouts through its notification.
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    state_.servoPos[i] = servoPos[i];
    view_.setSliderValue(i, state_.servoPos[i]);
  }
}

void PanelModel::ResetAll() {
  state_.ctrlBits = 0;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    state_.servoPos[i] = SERVO_CENTER;
    view_.setSliderValue(i, SERVO_CENTER);
    view_.setToggleChecked(i, false);
  }
  // Also when no slider moved, so the readouts are right after start-up.
  UpdatePosLabels();
}

void PanelModel::CenterServo(int index) { view_.setSliderValue(index, SERVO_CENTER); }

void PanelModel::UpdatePosLabels() {
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    view_.setReadoutText(i, PulseText(view_.sliderValue(i)));
  }
}

}  // namespace quintrel
