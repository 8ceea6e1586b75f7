#pragma once

#include "core/PanelModel.h"
#include "core/PulseText.h"

#include <algorithm>
#include <array>
#include <string>

// Controls that keep the notification rules of the real window: a change
// raises one notification before the setter returns, an unchanged value none;
// sliders clamp to their range like the real ones.
class FakePanelView : public quintrel::PanelView {
public:
  FakePanelView() {
    readouts.fill("9999");
    sliders.fill(0);
    toggles.fill(false);
  }

  void attach(quintrel::PanelModel& m) { model = &m; }

  bool toggleChecked(int index) const override { return toggles[index]; }
  void setToggleChecked(int index, bool checked) override {
    if (toggles[index] == checked) {
      return;
    }
    toggles[index] = checked;
    ++toggleClicks;
    model->RecomputeCtrlBits();
  }

  int sliderValue(int index) const override { return sliders[index]; }
  void setSliderValue(int index, int value) override {
    value = std::clamp(value, quintrel::SERVO_MIN, quintrel::SERVO_MAX);
    if (sliders[index] == value) {
      return;
    }
    sliders[index] = value;
    ++sliderNotifications;
    model->TakeSliderValue(index);
  }

  void setReadoutText(int index, const std::string& text) override {
    readouts[index] = text;
    ++readoutWrites;
  }

  // What a user does: the control changes first, then its notification runs.
  void userClickToggle(int index) { setToggleChecked(index, !toggles[index]); }
  void userMoveSlider(int index, int value) { setSliderValue(index, value); }

  int notifications() const { return toggleClicks + sliderNotifications; }

  // The invariants that must hold after every handler.
  bool inStep(std::string* why) const {
    const auto& state = model->state();
    unsigned bits = 0;
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      bits |= toggles[i] ? 1u << i : 0u;
      if (state.servoPos[i] != sliders[i]) {
        *why = "servoPos " + std::to_string(i) + " lags its slider";
        return false;
      }
      if (readouts[i] != quintrel::PulseText(sliders[i])) {
        *why = "readout " + std::to_string(i) + " lags its slider";
        return false;
      }
    }
    if (state.ctrlBits != bits) {
      *why = "ctrlBits " + std::to_string(state.ctrlBits) + " but toggles say " + std::to_string(bits);
      return false;
    }
    return true;
  }

  quintrel::PanelModel* model = nullptr;
  std::array<bool, quintrel::CHANNEL_COUNT> toggles{};
  std::array<int, quintrel::CHANNEL_COUNT> sliders{};
  std::array<std::string, quintrel::CHANNEL_COUNT> readouts{};
  int toggleClicks = 0;
  int sliderNotifications = 0;
  int readoutWrites = 0;
};
