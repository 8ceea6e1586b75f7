#pragma once

#include <QString>

#include <array>
#include <vector>

namespace quintrel {

inline constexpr int PORT_COUNT = 4;  // COM1..COM4

// What stands behind COMn; an empty path means nothing does.
struct PortEntry {
  QString devicePath;
  QString description;
};

// Indexed by port number - 1.
using PortTable = std::array<PortEntry, PORT_COUNT>;

// A serial port the system lists.
struct PortCandidate {
  QString devicePath;
  QString description;
  bool usb = false;
};

// COM1..COM4 on systems without COM names: USB-attached ports first, since
// that is where a board nearly always hangs, then the others; each group in
// natural name order (ttyS2 before ttyS10).
PortTable ChoosePorts(std::vector<PortCandidate> candidates);

// The production table, made from what the system lists at the time of call.
PortTable SystemPortTable();

}  // namespace quintrel
