#pragma once

#include "link/PortTable.h"

#include <functional>

namespace quintrel {

// The program from start to end: the window on the ports that listPorts
// gives once the display is open, until the window is closed or the display
// is lost. Returns the exit status.
int RunPanel(int& argc, char* argv[], const std::function<PortTable()>& listPorts);

}  // namespace quintrel
