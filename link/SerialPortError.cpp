#include "link/SerialPortError.h"

namespace quintrel {

QString DescribeOpenFailure(const SerialPortError& error) {
  switch (error.cause()) {
    case SerialPortError::Cause::NoDevice: return error.reason();
    case SerialPortError::Cause::PermissionDenied:
      if (!error.ownerGroup().isEmpty()) {
        return QStringLiteral(
                   "%1: %2.\n\nThe device belongs to the group \"%3\". Add your user to that group "
                   "(sudo usermod -aG %3 $USER), then log out and back in.")
            .arg(error.devicePath(), error.reason(), error.ownerGroup());
      }
      return QStringLiteral("%1: %2.\n\nYour user needs read and write access to the device.")
          .arg(error.devicePath(), error.reason());
    case SerialPortError::Cause::InUse:
      return QStringLiteral("%1: %2.\n\nAnother program holds the port; close it and try again.")
          .arg(error.devicePath(), error.reason());
    case SerialPortError::Cause::BadSettings:
    case SerialPortError::Cause::Other: break;
  }
  return QStringLiteral("%1: %2.").arg(error.devicePath(), error.reason());
}

QString DescribeProbeFailure(const SerialPortError& error) {
  switch (error.cause()) {
    case SerialPortError::Cause::NoDevice: return error.reason();
    case SerialPortError::Cause::PermissionDenied:
      if (!error.ownerGroup().isEmpty()) {
        return QStringLiteral("%1: no permission; join the group \"%2\" (sudo usermod -aG %2 $USER) and log in again.")
            .arg(error.devicePath(), error.ownerGroup());
      }
      return QStringLiteral("%1: no permission to use the device.").arg(error.devicePath());
    case SerialPortError::Cause::InUse:
      return QStringLiteral("%1: another program holds the port.").arg(error.devicePath());
    case SerialPortError::Cause::BadSettings:
    case SerialPortError::Cause::Other: break;
  }
  return QStringLiteral("%1: %2.").arg(error.devicePath(), error.reason());
}

}  // namespace quintrel
