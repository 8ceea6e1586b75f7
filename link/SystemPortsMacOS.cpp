#include "link/PortTable.h"

namespace quintrel {

// Call-out devices, /dev/cu.*.
PortTable SystemPortTable() { return MakePortTable(PortNaming::MacOS, ListSystemPorts()); }

}  // namespace quintrel
