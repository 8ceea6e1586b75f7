#include "link/PortTable.h"

namespace quintrel {

// COM names as Windows gives them.
PortTable SystemPortTable() { return MakePortTable(PortNaming::Windows, ListSystemPorts()); }

}  // namespace quintrel
