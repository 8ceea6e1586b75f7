#pragma once

#include <string>

namespace quintrel {

// The pulse width a slider value stands for, in whole microseconds, rounded
// as the readout shows it: 154 gives 1504.
int PulseMicroseconds(int value);

// Readout text for a slider value: the pulse width in whole microseconds,
// with a blank (or "-") holding the sign place, e.g. " 1504".
std::string PulseText(int value);

}  // namespace quintrel
