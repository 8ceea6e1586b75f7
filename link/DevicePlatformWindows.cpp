#include "link/DevicePlatform.h"

#include <windows.h>

namespace quintrel::platform {

// Windows' serial driver (and Wine's) refuse a write-only open.
QIODevice::OpenMode OpenMode() { return QIODevice::ReadWrite; }

// A port is held by its open alone: a second open is refused.
bool ClaimOpened(DeviceHandle) { return true; }

// "Access denied" on a serial port means another program has it open.
bool AccessDenied(const QString&) { return false; }

// The serial library names only "access denied", which Windows gives a
// second opener of a COM port. Other drivers refuse it as a sharing
// violation, and Wine refuses a port that a Linux program holds exclusively
// as a lock violation; those come as the system's text for the code.
bool HeldElsewhere(const QString& reason) {
  return reason == qt_error_string(ERROR_SHARING_VIOLATION) || reason == qt_error_string(ERROR_LOCK_VIOLATION);
}

DeviceUsers WhoMayUse(const QString&) { return {}; }

// Everything goes through the serial library's own overlapped writes.
StraightWrite WriteStraight(DeviceHandle, QByteArrayView) { return {}; }

bool ReportsQueue(DeviceHandle) { return false; }
qint64 SystemQueued(DeviceHandle) { return 0; }

// Windows programs keep no lock files.
QStringList LockDirectories() { return {}; }
QStringList SerialLibraryLockDirectories() { return {}; }

bool ProcessAlive(long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (process == nullptr) {
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  DWORD code = 0;
  const bool alive = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return alive;
}

}  // namespace quintrel::platform
