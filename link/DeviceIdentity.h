#pragma once

#include <QString>

namespace quintrel {

// What tells one USB adapter from another once it has been unplugged and
// plugged in again, whatever device name the system gives it then.
struct DeviceIdentity {
  QString serialNumber;  // the adapter's own USB serial number, if it has one
  quint16 vendor = 0;    // USB vendor and product; 0 where the port is not USB
  quint16 product = 0;
  QString usbPath;  // the USB port it hangs on, as 1-1.2

  bool operator==(const DeviceIdentity&) const = default;
};

// The same adapter: the same serial number, or, where it has none, the same
// vendor, product and USB port. Facts unknown never make two devices one.
bool SameDevice(const DeviceIdentity& a, const DeviceIdentity& b);

}  // namespace quintrel
