#pragma once

#include "link/PortFailure.h"

#include <QString>

#include <optional>

namespace quintrel {

// A claim on a serial device that the serial library itself does not honour:
// a UUCP-style lock file ("LCK..ttyUSB0", the holder's PID as text or as a
// binary int, no program name). The others, flock() on the device and its
// exclusive open, are looked at on the device itself (platform::DeviceClaim).

// Honours other programs' lock files for the device, looked at before the
// serial library's own lock file reads whatever stands at its name (and
// waits for good on a named pipe): throws InUse for one that names a live
// program with the device open, or whose use this user cannot see, and
// StrayLockFile for one that no program could have made or that names a
// live program without the device. A lock whose program is gone is stale
// and counts for nothing. Nothing found is changed, followed or removed.
// Windows programs keep no lock files: there a port is held by its open alone.
void HonourLockFiles(const QString& devicePath);

// Why the serial library cannot make its lock file for the device (a full
// or read-only lock folder: the folder and the system's reason), or nothing
// when a lock file can be made there.
std::optional<PortFailure> LockFileProblem(const QString& devicePath);

}  // namespace quintrel
