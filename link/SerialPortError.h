#pragma once

#include <QString>

#include <stdexcept>

namespace quintrel {

// A failure of the serial port service; callers catch it.
class SerialPortError : public std::runtime_error {
public:
  // StrayLockFile: a lock file for the device that shows no program holding
  // it (not one a program could have made, or naming one without the
  // device), which the port is not opened past.
  enum class Cause { NoDevice, BadSettings, PermissionDenied, InUse, NoLockFile, StrayLockFile, Other };

  SerialPortError(Cause cause, QString devicePath, QString reason, QString ownerGroup = {}, QString owner = {})
      : std::runtime_error((devicePath.isEmpty() ? reason : devicePath + QStringLiteral(": ") + reason).toStdString()),
        cause_(cause), devicePath_(std::move(devicePath)), reason_(std::move(reason)),
        ownerGroup_(std::move(ownerGroup)), owner_(std::move(owner)) {}

  Cause cause() const { return cause_; }
  const QString& devicePath() const { return devicePath_; }
  const QString& reason() const { return reason_; }
  // For a permission failure: the group that owns the device, if it may
  // read and write it, and the user that owns it, where known.
  const QString& ownerGroup() const { return ownerGroup_; }
  const QString& owner() const { return owner_; }

private:
  Cause cause_;
  QString devicePath_;
  QString reason_;
  QString ownerGroup_;
  QString owner_;
};

// Why COMn cannot be opened where no device stands behind it.
QString NoDeviceBehind(int port);

// Windows' reasons end in a full stop already; others get one.
QString AsSentence(const QString& text);

// The words a user gets about a failed open: where, why, and what to do.
QString DescribeOpenFailure(const SerialPortError& error);

// The same in one line, for a port item that the probe disabled.
QString DescribeProbeFailure(const SerialPortError& error);

}  // namespace quintrel
