#pragma once

#include <string>

namespace quintrel {

// Readout text for a slider value: the pulse width in whole microseconds,
// with a blank (or "-") holding the sign place, e.g. " 1504".
std::string PulseText(int value);

}  // namespace quintrel
