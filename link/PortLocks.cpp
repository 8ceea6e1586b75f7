#include "link/PortLocks.h"

#include "link/DevicePlatform.h"
#include "link/SerialPortError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>
#include <optional>

namespace quintrel {

namespace {

// The path below /dev with '/' turned into '_', as the serial library names
// its lock file: /dev/pts/3 is "pts_3".
QString NameBelowDev(const QString& devicePath) {
  QString below = devicePath;
  if (below.startsWith(u"/dev/")) {
    below.remove(0, 5);
  }
  return below.replace(u'/', u'_');
}

// The two names in use for one device, its base name (minicom, lockdev) and
// the serial library's, in every lock directory of other programs and of
// the serial library.
QStringList LockFilesFor(const QString& devicePath) {
  const QString base = QFileInfo(devicePath).fileName();
  const QString below = NameBelowDev(devicePath);
  QStringList files;
  for (const QString& dir : platform::LockDirectories() + platform::SerialLibraryLockDirectories()) {
    for (const QString& name : {base, below}) {
      const QString file = QStringLiteral("%1/LCK..%2").arg(dir, name);
      if (!files.contains(file)) {
        files << file;
      }
    }
  }
  return files;
}

// The PID that a lock file's first bytes name, as text or in the old binary
// form; 0 for none.
long PidIn(const QByteArray& start) {
  bool ascii = false;
  long pid = start.split('\n').value(0).trimmed().toLong(&ascii);
  if (!ascii && start.size() == int(sizeof(int))) {
    int binary = 0;
    std::memcpy(&binary, start.constData(), sizeof binary);
    pid = binary;
  }
  return pid > 0 && pid <= std::numeric_limits<int>::max() ? pid : 0;
}

// What makes a lock file no program's claim, or nothing when it may be one.
std::optional<PortFailure::NoClaim> NotAClaim(const platform::FoundLockFile& found) {
  using Kind = platform::FoundLockFile::Kind;
  using NoClaim = PortFailure::NoClaim;
  switch (found.kind) {
    case Kind::Directory: return NoClaim::Directory;
    case Kind::Link: return NoClaim::Link;
    case Kind::Pipe: return NoClaim::Pipe;
    case Kind::Socket: return NoClaim::Socket;
    case Kind::Device: return NoClaim::Device;
    case Kind::Plain:
      if (found.start.isEmpty()) return NoClaim::Empty;
      if (PidIn(found.start) == 0) return NoClaim::NoProcess;
      break;
    case Kind::None:
    case Kind::Unreadable: break;
  }
  return {};
}

// Makes and removes a file of a lock file's size in the folder: the
// system's reason when that fails, else empty.
QString WhyNoFileIn(const QString& folder) {
  QFile trial(QStringLiteral("%1/.quintrel-lock-trial.%2").arg(folder).arg(QCoreApplication::applicationPid()));
  if (!trial.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return trial.error() == QFileDevice::OpenError && trial.exists() ? QString() : trial.errorString();
  }
  const QByteArray pidLine = QByteArray::number(QCoreApplication::applicationPid()).rightJustified(10, ' ') + '\n';
  const bool written = trial.write(pidLine) == pidLine.size() && trial.flush();
  const QString why = written ? QString() : trial.errorString();
  trial.close();
  trial.remove();
  return why;
}

}  // namespace

std::optional<PortFailure> LockFileProblem(const QString& devicePath) {
  using Reason = PortFailure::Reason;
  const QStringList folders = platform::SerialLibraryLockDirectories();
  const QString name = QStringLiteral("LCK..") + NameBelowDev(devicePath);
  std::optional<PortFailure> firstRefusal;
  for (const QString& folder : folders) {
    const QFileInfo info(folder);
    if (!info.isReadable()) {
      continue;  // the serial library passes over it too
    }
    if (QFileInfo::exists(folder + u'/' + name) || info.isWritable()) {
      // The folder the serial library chose.
      const QString why = WhyNoFileIn(folder);
      if (why.isEmpty()) {
        return {};
      }
      return PortFailure{.reason = Reason::LockFileNotCreated,
                         .devicePath = devicePath,
                         .systemMessage = why,
                         .lockFile = folder + u'/' + name};
    }
    if (!firstRefusal) {
      firstRefusal = PortFailure{.reason = Reason::NoLockFolder,
                                 .devicePath = devicePath,
                                 .systemMessage = WhyNoFileIn(folder),
                                 .lockFile = name,
                                 .lockFolder = folder};
    }
  }
  if (folders.isEmpty()) {
    return {};
  }
  // None of them is there where no folder refused.
  return firstRefusal ? firstRefusal
                      : PortFailure{.reason = Reason::NoLockFolder, .devicePath = devicePath, .lockFile = name};
}

void HonourLockFiles(const QString& devicePath) {
  using Kind = platform::FoundLockFile::Kind;
  using Reason = PortFailure::Reason;
  std::optional<PortFailure> stray;  // the first, told only where no lock file shows a holder
  for (const QString& file : LockFilesFor(devicePath)) {
    const platform::FoundLockFile found = platform::FindLockFile(file);
    if (found.kind == Kind::None) {
      continue;
    }
    if (found.kind == Kind::Unreadable) {
      throw SerialPortError({.reason = Reason::LockFileUnreadable,
                             .devicePath = devicePath,
                             .systemMessage = found.why,
                             .lockFile = file});
    }
    if (const std::optional<PortFailure::NoClaim> notAClaim = NotAClaim(found)) {
      if (!stray) {
        stray = PortFailure{
            .reason = Reason::LockFileNoClaim, .devicePath = devicePath, .lockFile = file, .noClaim = *notAClaim};
      }
      continue;
    }
    const long pid = PidIn(found.start);
    if (!platform::ProcessAlive(pid)) {
      continue;  // stale
    }
    // Where its descriptors cannot be seen, it may well hold the device.
    if (platform::UseOfDevice(pid, devicePath) != platform::DeviceUse::NotOpen) {
      throw SerialPortError({.reason = Reason::LockedByProcess, .devicePath = devicePath, .pid = pid});
    }
    if (!stray) {
      stray = PortFailure{.reason = Reason::LockFileIdle,
                          .devicePath = devicePath,
                          .lockFile = file,
                          .pid = pid,
                          .processName = platform::ProcessName(pid)};
    }
  }
  if (stray) {
    throw SerialPortError(*stray);
  }
}

}  // namespace quintrel
