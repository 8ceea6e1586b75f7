#include "PointerDrag.h"

#include <stdexcept>

// Built where XCB's XTest library was not found.
long DragPointer(const std::string&, int, int, std::chrono::milliseconds) {
  throw std::runtime_error("built without xcb-xtest, which the drag needs (libxcb-xtest0-dev)");
}
