#include "link/PortTable.h"

namespace quintrel {

// COM names as Windows gives them.
PortTable SystemPortTable() { return MakePortTable(PortNaming::Windows, ListSystemPorts()); }

// Not read here: an adapter without a serial number is not told apart.
QString UsbPathOf(const QString&) { return {}; }

}  // namespace quintrel
