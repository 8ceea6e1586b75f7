#pragma once

#include "link/PortFailure.h"

#include <stdexcept>

namespace quintrel {

// A failure of the serial port service; callers catch it.
class SerialPortError : public std::runtime_error {
public:
  // What the caller decides on. StrayLockFile: a lock file for the device
  // that shows no program holding it (not one a program could have made, or
  // naming one without the device), which the port is not opened past.
  enum class Cause { NoDevice, BadSettings, PermissionDenied, InUse, NoLockFile, StrayLockFile, Other };

  explicit SerialPortError(PortFailure failure);

  Cause cause() const;
  const QString& devicePath() const { return failure_.devicePath; }
  const PortFailure& failure() const { return failure_; }

private:
  PortFailure failure_;
};

SerialPortError::Cause CauseOf(PortFailure::Reason reason);

}  // namespace quintrel
