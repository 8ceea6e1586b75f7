#include "link/PortTable.h"

namespace quintrel {

// Device paths as Linux names them.
PortTable SystemPortTable() { return MakePortTable(PortNaming::Linux, ListSystemPorts()); }

}  // namespace quintrel
