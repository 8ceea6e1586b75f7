/*
 * Wraps a PortFailure as an exception whose what() is the failure's log text, and reduces its
 * detailed reason to the coarser cause that callers decide on.
 */
#include "link/SerialPortError.h"

namespace quintrel {

// The base class is built first, so LogText reads failure before it is moved from.
SerialPortError::SerialPortError(PortFailure failure)
    : std::runtime_error(LogText(failure).toStdString()), failure_(std::move(failure)) {}

SerialPortError::Cause SerialPortError::cause() const { return CauseOf(failure_.reason); }

SerialPortError::Cause CauseOf(PortFailure::Reason reason) {
  using Reason = PortFailure::Reason;
  using Cause = SerialPortError::Cause;
  switch (reason) {
    case Reason::NoSuchPort:
    case Reason::NoDevice: return Cause::NoDevice;
    case Reason::Flocked:
    case Reason::OpenExclusively:
    case Reason::HeldBySystem:
    case Reason::LockedByProcess:
    case Reason::LockFileUnreadable: return Cause::InUse;
    case Reason::LockFileNoClaim:
    case Reason::LockFileIdle: return Cause::StrayLockFile;
    case Reason::LockFileNotCreated:
    case Reason::NoLockFolder: return Cause::NoLockFile;
    case Reason::PermissionDenied: return Cause::PermissionDenied;
    case Reason::BadSettings: return Cause::BadSettings;
    // A device path that leads nowhere becomes Other, not NoDevice.
    case Reason::DeviceMissing:
    case Reason::System: break;
  }
  return Cause::Other;
}

}  // namespace quintrel
