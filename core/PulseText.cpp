#include "core/PulseText.h"

#include "core/ServoLimits.h"

#include <cmath>
#include <cstdint>

namespace quintrel {

namespace {

// Round half to even without depending on the floating-point environment.
std::int64_t RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  auto result = static_cast<std::int64_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) {
    ++result;
  }
  return result;
}

}  // namespace

int PulseMicroseconds(int value) {
  // The product is kept in single precision on purpose: that is the value
  // the readout has always shown.
  const float product = static_cast<float>(value) * US_PER_STEP;
  return static_cast<int>(RoundHalfEven(static_cast<double>(product)));
}

std::string PulseText(int value) {
  const std::int64_t micros = PulseMicroseconds(value);
  // The sign place first, then the digits.
  std::string text(1, micros < 0 ? '-' : ' ');
  text += std::to_string(micros < 0 ? -micros : micros);
  return text;
}

}  // namespace quintrel
