#include "link/PortLocks.h"

#include "link/DevicePlatform.h"
#include "link/SerialPortError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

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

// What makes a lock file no program's claim, or empty when it may be one.
QString NotAClaim(const platform::FoundLockFile& found) {
  using Kind = platform::FoundLockFile::Kind;
  switch (found.kind) {
    case Kind::Directory: return QStringLiteral("it is a directory");
    case Kind::Link: return QStringLiteral("it is a symbolic link");
    case Kind::Pipe: return QStringLiteral("it is a named pipe");
    case Kind::Socket: return QStringLiteral("it is a socket");
    case Kind::Device: return QStringLiteral("it is a device");
    case Kind::Plain:
      if (found.start.isEmpty()) return QStringLiteral("it is empty");
      if (PidIn(found.start) == 0) return QStringLiteral("it names no process");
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

QString LockFileProblem(const QString& devicePath) {
  const QStringList folders = platform::SerialLibraryLockDirectories();
  const QString name = QStringLiteral("LCK..") + NameBelowDev(devicePath);
  QString firstRefusal;
  for (const QString& folder : folders) {
    const QFileInfo info(folder);
    if (!info.isReadable()) {
      continue;  // the serial library passes over it too
    }
    if (QFileInfo::exists(folder + u'/' + name) || info.isWritable()) {
      // The folder the serial library chose.
      const QString why = WhyNoFileIn(folder);
      return why.isEmpty() ? QString()
                           : QStringLiteral("the lock file %1/%2 could not be created: %3").arg(folder, name, why);
    }
    if (firstRefusal.isEmpty()) {
      firstRefusal = QStringLiteral("%1: %2").arg(folder, WhyNoFileIn(folder));
    }
  }
  if (folders.isEmpty()) {
    return {};
  }
  return QStringLiteral("the lock file %1 could not be created: no lock folder may be written (%2)")
      .arg(name, firstRefusal.isEmpty() ? QStringLiteral("none of them is there") : firstRefusal);
}

void HonourLockFiles(const QString& devicePath) {
  using Kind = platform::FoundLockFile::Kind;
  QString stray;  // the first, told only where no lock file shows a holder
  for (const QString& file : LockFilesFor(devicePath)) {
    const platform::FoundLockFile found = platform::FindLockFile(file);
    if (found.kind == Kind::None) {
      continue;
    }
    if (found.kind == Kind::Unreadable) {
      throw SerialPortError(
          SerialPortError::Cause::InUse, devicePath,
          QStringLiteral("the lock file %1 cannot be read (%2), so another program may hold the device")
              .arg(file, found.why));
    }
    if (const QString notAClaim = NotAClaim(found); !notAClaim.isEmpty()) {
      if (stray.isEmpty()) {
        stray = QStringLiteral("the lock file %1 is not a lock file another program could have made (%2): remove it")
                    .arg(file, notAClaim);
      }
      continue;
    }
    const long pid = PidIn(found.start);
    if (!platform::ProcessAlive(pid)) {
      continue;  // stale
    }
    // Where its descriptors cannot be seen, it may well hold the device.
    if (platform::UseOfDevice(pid, devicePath) != platform::DeviceUse::NotOpen) {
      throw SerialPortError(SerialPortError::Cause::InUse, devicePath,
                            QStringLiteral("the device is locked by process %1").arg(pid));
    }
    if (stray.isEmpty()) {
      const QString name = platform::ProcessName(pid);
      stray = QStringLiteral(
                  "the lock file %1 names process %2, which does not have the device open: if that program does "
                  "not use the port, remove the lock file")
                  .arg(file, name.isEmpty() ? QString::number(pid) : QStringLiteral("%1 (%2)").arg(pid).arg(name));
    }
  }
  if (!stray.isEmpty()) {
    throw SerialPortError(SerialPortError::Cause::StrayLockFile, devicePath, stray);
  }
}

}  // namespace quintrel
