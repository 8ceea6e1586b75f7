#include "link/PortTable.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace quintrel {

namespace {

// Compares names with runs of digits taken as numbers.
bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && a[endA].isDigit()) ++endA;
      while (endB < b.size() && b[endB].isDigit()) ++endB;
      // Skip leading zeros, then the longer run is the larger number.
      while (i < endA - 1 && a[i] == u'0') ++i;
      while (j < endB - 1 && b[j] == u'0') ++j;
      const qsizetype lengthA = endA - i;
      const qsizetype lengthB = endB - j;
      if (lengthA != lengthB) {
        return lengthA < lengthB;
      }
      const int order = QStringView(a).mid(i, lengthA).compare(QStringView(b).mid(j, lengthB));
      if (order != 0) {
        return order < 0;
      }
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) {
        return a[i] < b[j];
      }
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

bool LooksUsb(const ListedPort& port) {
  return port.hasVendorIdentifier || port.portName.startsWith(u"ttyUSB") || port.portName.startsWith(u"ttyACM") ||
         port.portName.contains(u"usb", Qt::CaseInsensitive);
}

QString DescriptionOf(const ListedPort& port) {
  return port.description.isEmpty() ? port.manufacturer : port.description;
}

void SortForShowing(std::vector<PortCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const PortCandidate& a, const PortCandidate& b) {
    if (a.usb != b.usb) {
      return a.usb;
    }
    return NaturalLess(a.devicePath, b.devicePath);
  });
}

QString ComName(int port) { return QStringLiteral("COM%1").arg(port); }

// The item a port has by its own name, COM1..COM4, or 0.
int OwnItem(const QString& portName) {
  for (int n = 1; n <= PORT_COUNT; ++n) {
    if (portName == ComName(n)) {
      return n;
    }
  }
  return 0;
}

// Windows numbers USB adapters COM3, COM5, COM7, COM12... as they are
// plugged in. Item n is Windows' COMn where it lists one; the others stand,
// in turn, for the listed ports no item shows yet. Where the list runs out
// an item keeps its own COMn: a port can exist unlisted, as Wine's COM1..COM4.
PortTable WindowsPortTable(const std::vector<ListedPort>& listed) {
  PortTable table;
  std::vector<PortCandidate> others;
  for (const ListedPort& port : listed) {
    if (const int n = OwnItem(port.portName); n != 0) {
      table[n - 1] = {port.portName, DescriptionOf(port), port.identity};
    } else {
      others.push_back({port.portName, DescriptionOf(port), LooksUsb(port), port.identity});
    }
  }
  SortForShowing(others);
  auto next = others.cbegin();
  for (int n = 1; n <= PORT_COUNT; ++n) {
    PortEntry& entry = table[n - 1];
    if (!entry.devicePath.isEmpty()) {
      continue;
    }
    if (next == others.cend()) {
      entry = {ComName(n), {}};
    } else {
      entry = {next->devicePath, next->description, next->identity};
      ++next;
    }
  }
  return table;
}

}  // namespace

PortTable ChoosePorts(std::vector<PortCandidate> candidates) {
  SortForShowing(candidates);
  PortTable table;
  for (std::size_t n = 0; n < table.size() && n < candidates.size(); ++n) {
    table[n] = {candidates[n].devicePath, candidates[n].description, candidates[n].identity};
  }
  return table;
}

PortTable MakePortTable(PortNaming naming, const std::vector<ListedPort>& listed) {
  if (naming == PortNaming::Windows) {
    return WindowsPortTable(listed);
  }
  std::vector<PortCandidate> candidates;
  for (const ListedPort& port : listed) {
    if (naming == PortNaming::MacOS && !port.portName.startsWith(u"cu.")) {
      continue;
    }
    candidates.push_back({port.systemLocation, DescriptionOf(port), LooksUsb(port), port.identity});
  }
  return ChoosePorts(std::move(candidates));
}

std::vector<ListedPort> ListSerialLibraryPorts() {
  std::vector<ListedPort> listed;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const DeviceIdentity identity{info.serialNumber(), info.vendorIdentifier(), info.productIdentifier(),
                                  UsbPathOf(info.portName())};
    listed.push_back({info.portName(), info.systemLocation(), info.description(), info.manufacturer(),
                      info.hasVendorIdentifier(), identity});
  }
  return listed;
}

}  // namespace quintrel
