/*
 * Compares two adapters field by field, strongest evidence first.
 */
#include "link/DeviceIdentity.h"

namespace quintrel {

bool SameDevice(const DeviceIdentity& a, const DeviceIdentity& b) {
  if (a.vendor == 0 || a.vendor != b.vendor || a.product != b.product) {
    return false;
  }
  // A serial number on one side only means no match, even at the same usbPath.
  if (!a.serialNumber.isEmpty() || !b.serialNumber.isEmpty()) {
    return a.serialNumber == b.serialNumber;
  }
  return !a.usbPath.isEmpty() && a.usbPath == b.usbPath;
}

}  // namespace quintrel
