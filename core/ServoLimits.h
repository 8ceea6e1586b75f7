#pragma once

namespace quintrel {

inline constexpr int CHANNEL_COUNT = 8;  // servos, and outputs, on the board

inline constexpr int SERVO_MIN = 102;
inline constexpr int SERVO_MAX = 205;
inline constexpr int SERVO_CENTER = 154;

// One position step in microseconds of pulse width: 625/64, exact in a float.
inline constexpr float US_PER_STEP = 9.765625f;

}  // namespace quintrel
