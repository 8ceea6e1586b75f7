#pragma once

#include <cstdint>

// The pulse width of a position, worked out exactly: the rational
// v * 625 / 64 microseconds, rounded half to even.
constexpr std::int64_t ExactMicros(std::int64_t v) {
  const std::int64_t numerator = v * 625;
  std::int64_t quotient = numerator / 64;
  std::int64_t remainder = numerator % 64;
  if (remainder < 0) {  // floor division
    remainder += 64;
    quotient -= 1;
  }
  if (remainder > 32 || (remainder == 32 && quotient % 2 != 0)) {
    quotient += 1;
  }
  return quotient;
}
