#include "link/PortTable.h"

namespace quintrel {

// Call-out devices, /dev/cu.*.
PortTable SystemPortTable() { return MakePortTable(PortNaming::MacOS, ListSystemPorts()); }

// Not read here: an adapter without a serial number is not told apart.
QString UsbPathOf(const QString&) { return {}; }

}  // namespace quintrel
