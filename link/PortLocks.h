#pragma once

#include <QString>

namespace quintrel {

// A claim on a serial device that the serial library itself does not honour:
// a UUCP-style lock file ("LCK..ttyUSB0", the holder's PID as text or as a
// binary int, no program name). The others, flock() on the device and its
// exclusive open, are looked at on the device itself (platform::DeviceClaim).

// The PID of a live program whose lock file names the device, or 0. A lock
// whose program is gone is stale and counts for nothing. Windows programs
// keep no lock files: there a port is held by its open alone.
long LiveLockHolder(const QString& devicePath);

// Why the serial library cannot make its lock file for the device (a full
// or read-only lock folder: the folder and the system's reason), or empty
// when a lock file can be made there.
QString LockFileProblem(const QString& devicePath);

}  // namespace quintrel
