/*
 * Registers one atexit hook per process that releases the port of whichever window the pointer
 * names; the destructor clears the pointer, so an exit after the window's normal end does nothing
 * here.
 */
#include "app/LostDisplay.h"

#include "ui/frmMain.h"

#include <cstdlib>

namespace quintrel {

namespace {

frmMain* windowAtExit = nullptr;

void ReleasePortAtExit() {
  if (windowAtExit != nullptr) {
    windowAtExit->releasePort();
  }
}

}  // namespace

LostDisplay::LostDisplay(frmMain& window) {
  static const bool registered = std::atexit(ReleasePortAtExit) == 0;
  (void)registered;
  windowAtExit = &window;
}

LostDisplay::~LostDisplay() { windowAtExit = nullptr; }

}  // namespace quintrel
