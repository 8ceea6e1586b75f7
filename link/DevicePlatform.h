#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace quintrel::platform {

// What DeviceSerialPort and PortLocks need of the system beyond the serial
// library: one file per system, DevicePlatformUnix.cpp or
// DevicePlatformWindows.cpp, chosen in CMake.

// An open port's system handle: a descriptor on Unix, a HANDLE on Windows.
using DeviceHandle = decltype(std::declval<const QSerialPort&>().handle());

// How a port is opened. The board never answers, so write-only where the
// system allows it.
QIODevice::OpenMode OpenMode();

// The panel's own claim on a device, looked at and taken before the serial
// library opens it: that open sets the line up at once, so a device another
// program holds must not get that far. Kept while the port is open.
class DeviceClaim {
public:
  enum class Outcome {
    Taken,      // no other program holds it in a way the system shows
    Unopened,   // the device cannot be opened at all: the serial library's open says why
    Locked,     // another program has a flock() on it
    Exclusive,  // another program has it open exclusively (TIOCEXCL), which the superuser would pass
  };

  DeviceClaim();
  ~DeviceClaim();
  DeviceClaim(const DeviceClaim&) = delete;
  DeviceClaim& operator=(const DeviceClaim&) = delete;

  // Opens the device without touching its settings, and claims it where
  // nobody else holds it.
  Outcome take(const QString& devicePath);
  void release();

private:
  std::optional<DeviceHandle> device_;
};

// Why no device is there at all (the system's reason), or empty.
QString WhyMissing(const QString& devicePath);

// After an open refused for want of permission: true when this user may not
// use the device at all, false when it is another program that holds it.
bool AccessDenied(const QString& devicePath);
// After an open refused for a reason the serial library has no name for:
// true when the system's own words for it say that another program holds
// the device.
bool HeldElsewhere(const QString& reason);
// Who may use the device by its mode, where the system has owners: the user
// that owns it, and the group that owns it if that group may read and write
// it, the group a user without the rights would join (empty when joining no
// group would help).
struct DeviceUsers {
  QString owner;
  QString group;
};
DeviceUsers WhoMayUse(const QString& devicePath);

// A write to the system that does not wait: how many bytes it took (none
// when its buffer is full), or why the line failed.
struct StraightWrite {
  qsizetype taken = 0;
  QString failure;
};

// Writes straight to an open device, past the serial library's queue: one
// per port. Where the system finishes a write later (Windows' overlapped
// writes), the bytes and the system's record of the write stay here until
// it is done.
class StraightWriter {
public:
  StraightWriter();
  ~StraightWriter();
  StraightWriter(const StraightWriter&) = delete;
  StraightWriter& operator=(const StraightWriter&) = delete;

  StraightWrite write(DeviceHandle device, QByteArrayView bytes);
  // The bytes of a write the system took and has not finished.
  qint64 unfinished() const;
  // Gives up a write not yet finished, as the line's queue is dropped.
  void discard(DeviceHandle device);
  // Before the device closes: a write not yet finished is cancelled, and
  // the system lets go of it.
  void release(DeviceHandle device);

private:
  struct State;
  const std::unique_ptr<State> state_;
};

// Whether the device's driver counts what its output queue holds, asked
// once when the port opens; where it does not, SystemQueued() tells nothing.
bool ReportsQueue(DeviceHandle device);
// What the system's own output queue still holds, where the device tells.
qint64 SystemQueued(DeviceHandle device);

// Where other serial programs leave their lock files ("LCK..ttyUSB0").
QStringList LockDirectories();
// Where the serial library takes its own lock file on every open, in the
// order it tries them: the first it may read that holds the device's lock
// file or that it may write. None where it takes no lock files.
QStringList SerialLibraryLockDirectories();
bool ProcessAlive(long pid);

// What stands at a lock file's name, found without following a link or
// opening anything but a plain file: a named pipe there would never answer.
struct FoundLockFile {
  enum class Kind { None, Plain, Unreadable, Directory, Link, Pipe, Socket, Device };
  Kind kind = Kind::None;
  QByteArray start;  // a plain file's first bytes
  QString why;       // the system's reason a plain file could not be read
};
FoundLockFile FindLockFile(const QString& path);

// Whether a live process has the device open, as far as this user may see.
enum class DeviceUse { Open, NotOpen, Unseen };
DeviceUse UseOfDevice(long pid, const QString& devicePath);
// A process's name, where this user may read it; else empty.
QString ProcessName(long pid);

}  // namespace quintrel::platform
