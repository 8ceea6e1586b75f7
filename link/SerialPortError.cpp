#include "link/SerialPortError.h"

#include <QFileInfo>

namespace quintrel {

namespace {

// A udev rule that hands the device to the group most systems keep for
// serial ports.
QString UdevRuleFor(const QString& devicePath) {
  return QStringLiteral("KERNEL==\"%1\", GROUP=\"dialout\", MODE=\"0660\"").arg(QFileInfo(devicePath).fileName());
}

}  // namespace

QString NoDeviceBehind(int port) { return QStringLiteral("No serial device stands behind COM%1.").arg(port); }

QString AsSentence(const QString& text) { return text.endsWith(u'.') ? text : text + u'.'; }

QString DescribeOpenFailure(const SerialPortError& error) {
  switch (error.cause()) {
    case SerialPortError::Cause::NoDevice: return error.reason();
    case SerialPortError::Cause::PermissionDenied:
      if (!error.ownerGroup().isEmpty()) {
        return QStringLiteral(
                   "%1: %2\n\nThe device belongs to the group \"%3\". Add your user to that group "
                   "(sudo usermod -aG %3 $USER), then log out and back in.")
            .arg(error.devicePath(), AsSentence(error.reason()), error.ownerGroup());
      }
      if (!error.owner().isEmpty()) {
        return QStringLiteral(
                   "%1: %2\n\nOnly %3 may use the device: no group may read and write it, so joining a group does "
                   "not help. A udev rule can hand it to a group, e.g. a file /etc/udev/rules.d/50-serial.rules with "
                   "the "
                   "line\n%4\nthen run sudo udevadm trigger, join that group (sudo usermod -aG dialout $USER) and "
                   "log out and back in.")
            .arg(error.devicePath(), AsSentence(error.reason()), error.owner(), UdevRuleFor(error.devicePath()));
      }
      return QStringLiteral("%1: %2\n\nYour user needs read and write access to the device.")
          .arg(error.devicePath(), AsSentence(error.reason()));
    case SerialPortError::Cause::InUse:
      return QStringLiteral("%1: %2\n\nAnother program holds the port; close it and try again.")
          .arg(error.devicePath(), AsSentence(error.reason()));
    case SerialPortError::Cause::NoLockFile:
      return QStringLiteral(
                 "%1: %2\n\nSerial programs mark a port in use with a lock file, and without one the port is not "
                 "opened. Free some space in the lock folder or make it writable, then try again.")
          .arg(error.devicePath(), AsSentence(error.reason()));
    case SerialPortError::Cause::StrayLockFile:
      return QStringLiteral("%1: %2\n\nThe lock file is left as it is, and the port is not opened while it is there.")
          .arg(error.devicePath(), AsSentence(error.reason()));
    case SerialPortError::Cause::BadSettings:
    case SerialPortError::Cause::Other: break;
  }
  return QStringLiteral("%1: %2").arg(error.devicePath(), AsSentence(error.reason()));
}

QString DescribeProbeFailure(const SerialPortError& error) {
  switch (error.cause()) {
    case SerialPortError::Cause::NoDevice: return error.reason();
    case SerialPortError::Cause::PermissionDenied:
      if (!error.ownerGroup().isEmpty()) {
        return QStringLiteral("%1: no permission; join the group \"%2\" (sudo usermod -aG %2 $USER) and log in again.")
            .arg(error.devicePath(), error.ownerGroup());
      }
      if (!error.owner().isEmpty()) {
        return QStringLiteral("%1: only %2 may use the device; a udev rule can hand it to a group (%3).")
            .arg(error.devicePath(), error.owner(), UdevRuleFor(error.devicePath()));
      }
      return QStringLiteral("%1: no permission to use the device.").arg(error.devicePath());
    case SerialPortError::Cause::InUse:
      return QStringLiteral("%1: another program holds the port.").arg(error.devicePath());
    case SerialPortError::Cause::NoLockFile:
    case SerialPortError::Cause::StrayLockFile:
      return QStringLiteral("%1: %2").arg(error.devicePath(), AsSentence(error.reason()));
    case SerialPortError::Cause::BadSettings:
    case SerialPortError::Cause::Other: break;
  }
  return QStringLiteral("%1: %2").arg(error.devicePath(), AsSentence(error.reason()));
}

}  // namespace quintrel
