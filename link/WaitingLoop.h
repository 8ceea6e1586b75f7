#pragma once

#include <functional>

namespace quintrel {

// An event loop that waits on the system's handles itself, as the program's
// own does on Windows, and calls back straight from its wait when one is
// signalled: no thread, completion routine or posted event between. One
// thread runs everything, so there is one at most; the loop installs itself.
class WaitingLoop {
public:
  using Handle = void*;

  virtual void waitOn(Handle handle, std::function<void()> signalled) = 0;
  virtual void stopWaitingOn(Handle handle) = 0;

  // Null while the thread runs a loop that does not.
  static WaitingLoop* installed();

protected:
  WaitingLoop();
  ~WaitingLoop();
  WaitingLoop(const WaitingLoop&) = delete;
  WaitingLoop& operator=(const WaitingLoop&) = delete;
};

}  // namespace quintrel
