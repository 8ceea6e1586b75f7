#pragma once

#include <string>

namespace quintrel {

// The controls the panel logic reads and writes, indexed 0..7.
//
// Contract: a setter that changes a toggle's state or a slider's value raises
// that control's notification once, synchronously, before it returns (the
// toggle's click runs RecomputeCtrlBits, the slider's value change runs
// TakeSliderValue); setting the value a control already has raises nothing.
class PanelView {
public:
  virtual ~PanelView() = default;

  virtual bool toggleChecked(int index) const = 0;
  virtual void setToggleChecked(int index, bool checked) = 0;

  virtual int sliderValue(int index) const = 0;
  virtual void setSliderValue(int index, int value) = 0;

  virtual void setReadoutText(int index, const std::string& text) = 0;
};

}  // namespace quintrel
