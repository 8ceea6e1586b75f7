/*
 * Packs the live panel values, not the stored snapshot, into the nine-byte board frame.
 */
#include "core/ControllerFrame.h"

#include <algorithm>

namespace quintrel {

ControllerFrame EncodeFrame(const PanelState& state) {
  ControllerFrame frame{};
  frame[0] = state.ctrlBits;
  std::copy(state.servoPos.begin(), state.servoPos.end(), frame.begin() + 1);
  return frame;
}

}  // namespace quintrel
