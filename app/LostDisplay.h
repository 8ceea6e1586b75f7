#pragma once

namespace quintrel {

class frmMain;

// Losing the display ends the program from inside the toolkit, and the
// window is never closed: on X11 (server gone, xkill, logout) with exit(),
// on Wayland (compositor gone, a broken connection) with _exit(), which runs
// no exit handler, right after its warning that the connection broke (Qt
// 6.4; LostDisplay.cpp says what later versions do). While
// a LostDisplay lives, either way out first closes the window's port, so
// its lock file goes and the line gets its settings back, as on the
// window's own way out.
class LostDisplay {
public:
  explicit LostDisplay(frmMain& window);
  ~LostDisplay();
  LostDisplay(const LostDisplay&) = delete;
  LostDisplay& operator=(const LostDisplay&) = delete;
};

}  // namespace quintrel
