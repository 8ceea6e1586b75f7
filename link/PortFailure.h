#pragma once

#include <QMetaType>
#include <QSerialPort>
#include <QString>

namespace quintrel {

// Why a port could not be opened, as the facts the link found; the window
// puts them into words.
struct PortFailure {
  Q_GADGET

public:
  enum class Reason {
    NoSuchPort,          // port: not one of COM1..COM4
    NoDevice,            // port: nothing stands behind it
    DeviceMissing,       // devicePath leads nowhere: systemMessage
    Flocked,             // another program has a flock() on the device
    OpenExclusively,     // another program has it open exclusively
    HeldBySystem,        // the system refused, as another program holds it: systemMessage
    LockedByProcess,     // a lock file names pid, which has the device open or may have
    LockFileUnreadable,  // lockFile cannot be read: systemMessage
    LockFileNoClaim,     // lockFile is no program's claim: noClaim says why
    LockFileIdle,        // lockFile names pid (processName), which has not the device open
    LockFileNotCreated,  // the serial library's lockFile cannot be made: systemMessage
    NoLockFolder,        // no folder takes lockFile; lockFolder the first that refused, systemMessage its word
    PermissionDenied,    // systemMessage; ownerGroup and owner where known
    BadSettings,         // settings malformed: settingsFault
    System,              // the serial library's own word: serialError, systemMessage
  };
  Q_ENUM(Reason)

  // What makes a lock file no program's claim.
  enum class NoClaim { Directory, Link, Pipe, Socket, Device, Empty, NoProcess };
  Q_ENUM(NoClaim)

  enum class SettingsFault { FieldCount, Baud, Parity, DataBits, StopBits };
  Q_ENUM(SettingsFault)

  Reason reason = Reason::System;
  int port = 0;             // COMn, for NoSuchPort and NoDevice
  QString devicePath{};     // empty where no device is meant
  QString systemMessage{};  // the system's or the serial library's own words
  QSerialPort::SerialPortError serialError = QSerialPort::NoError;
  QString lockFile{};  // a lock file's path, or for NoLockFolder its name
  QString lockFolder{};
  long pid = 0;
  QString processName{};  // where this user may read it
  NoClaim noClaim = NoClaim::Empty;
  QString settings{};
  SettingsFault settingsFault = SettingsFault::FieldCount;
  // For a permission failure: the group that owns the device, if it may
  // read and write it, and the user that owns it, where known.
  QString ownerGroup{};
  QString owner{};

  friend bool operator==(const PortFailure&, const PortFailure&) = default;
};

// A failed line while open: the device and the system's words for it.
struct LineFailure {
  QString devicePath{};
  QString systemMessage{};

  friend bool operator==(const LineFailure&, const LineFailure&) = default;
};

// For the log: the reason's name and the facts it carries, on one line.
QString LogText(const PortFailure& failure);

}  // namespace quintrel
