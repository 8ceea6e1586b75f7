/*
 * Keeps the pointer to the installed loop, set on construction and cleared on destruction.
 */
#include "link/WaitingLoop.h"

namespace quintrel {

namespace {
WaitingLoop* current = nullptr;
}

WaitingLoop::WaitingLoop() { current = this; }

WaitingLoop::~WaitingLoop() {
  if (current == this) {
    current = nullptr;
  }
}

WaitingLoop* WaitingLoop::installed() { return current; }

}  // namespace quintrel
