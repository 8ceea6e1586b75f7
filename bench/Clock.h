#pragma once

#include <cstdint>
#include <ctime>

// Now on the monotonic clock, which every process of the benchmark shares.
inline std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
