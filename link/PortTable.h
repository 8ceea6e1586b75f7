#pragma once

#include "link/DeviceIdentity.h"

#include <QString>

#include <array>
#include <vector>

namespace quintrel {

inline constexpr int PORT_COUNT = 4;  // COM1..COM4

// What stands behind COMn; an empty path means nothing does.
struct PortEntry {
  QString devicePath;
  QString description;
  DeviceIdentity identity{};

  bool operator==(const PortEntry&) const = default;
};

// Indexed by port number - 1.
using PortTable = std::array<PortEntry, PORT_COUNT>;

// A serial port the system lists.
struct PortCandidate {
  QString devicePath;
  QString description;
  bool usb = false;
  DeviceIdentity identity{};
};

// COM1..COM4 on systems without COM names: USB-attached ports first, since
// that is where a board nearly always hangs, then the others; each group in
// natural name order (ttyS2 before ttyS10).
PortTable ChoosePorts(std::vector<PortCandidate> candidates);

// A serial port as the system lists it.
struct ListedPort {
  QString portName;        // ttyUSB0, cu.usbserial-1410, COM3
  QString systemLocation;  // /dev/ttyUSB0, /dev/cu.usbserial-1410, \\.\COM3
  QString description;
  QString manufacturer;
  bool hasVendorIdentifier = false;
  DeviceIdentity identity{};
};

// How a platform names its serial ports.
enum class PortNaming {
  Windows,  // COMn where the system lists it, else a listed port no item shows
  MacOS,    // call-out devices /dev/cu.*; the /dev/tty.* twins wait for carrier
  Linux,    // /dev/ttyACM*, /dev/ttyUSB*, /dev/ttyS*
};

// COM1..COM4 from what a system of that kind lists.
PortTable MakePortTable(PortNaming naming, const std::vector<ListedPort>& listed);

// What this system lists now: what the serial library lists, found the
// quickest way the system has; one file per system, chosen in CMake.
std::vector<ListedPort> ListSystemPorts();

// What the serial library lists, as it finds it.
std::vector<ListedPort> ListSerialLibraryPorts();

// What differs per system, in one file per system chosen in CMake
// (SystemPorts{Linux,MacOS,Windows}.cpp):
// The production table, made from what the system lists at the time of call,
// named as this system names its ports.
PortTable SystemPortTable();
// The USB port behind a port the system lists by that name, or empty.
QString UsbPathOf(const QString& portName);

}  // namespace quintrel
