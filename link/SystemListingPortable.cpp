#include "link/PortTable.h"

namespace quintrel {

// The serial library's own search is quick enough where no tty stands for
// every console.
std::vector<ListedPort> ListSystemPorts() { return ListSerialLibraryPorts(); }

}  // namespace quintrel
