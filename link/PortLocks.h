#pragma once

#include <QString>

namespace quintrel {

// Other programs' claims on a serial device that the serial library itself
// does not honour: a UUCP-style lock file ("LCK..ttyUSB0", the holder's PID
// as text or as a binary int, no program name) and a flock() on the device.

// The PID of a live program whose lock file names the device, or 0. A lock
// whose program is gone is stale and counts for nothing.
long LiveLockHolder(const QString& devicePath);

// Windows has neither: there a port is held by its open alone.

// Takes an exclusive flock() on an open descriptor of the device without
// waiting; false when another open of the device holds one.
bool TryFlock(int descriptor);

}  // namespace quintrel
