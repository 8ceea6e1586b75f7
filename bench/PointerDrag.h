#pragma once

#include <chrono>
#include <string>

// A user's continuous drag, made with XTest on an X display: the button
// pressed at (x, y), then a move every MOVE_INTERVAL of MOVE_STEP pixels,
// up for MOVES_EACH_WAY moves and down as many, over and over, and the button
// released at the end. Returns the moves made. Throws std::runtime_error
// when the display or its XTest cannot be reached.
inline constexpr std::chrono::microseconds MOVE_INTERVAL{16'667};  // 60 a second
inline constexpr int MOVE_STEP = 3;
inline constexpr int MOVES_EACH_WAY = 20;

long DragPointer(const std::string& display, int x, int y, std::chrono::milliseconds span);
