#pragma once

namespace quintrel {

class frmMain;

// Losing the display (X server gone, xkill, logout) ends the program from
// inside the toolkit with exit(), and the window is never closed. While a
// LostDisplay lives, that exit first closes the window's port, so its lock
// file goes and the line gets its settings back, as on the window's own way
// out.
class LostDisplay {
public:
  explicit LostDisplay(frmMain& window);
  ~LostDisplay();
  LostDisplay(const LostDisplay&) = delete;
  LostDisplay& operator=(const LostDisplay&) = delete;
};

}  // namespace quintrel
