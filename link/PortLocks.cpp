#include "link/PortLocks.h"

#include "link/DevicePlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>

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

// The two names in use for one device in each lock directory: its base name
// (minicom, lockdev) and the serial library's.
QStringList LockFilesFor(const QString& devicePath) {
  const QString base = QFileInfo(devicePath).fileName();
  const QString below = NameBelowDev(devicePath);
  QStringList files;
  for (const QString& dir : platform::LockDirectories()) {
    for (const QString& name : {base, below}) {
      const QString file = QStringLiteral("%1/LCK..%2").arg(dir, name);
      if (!files.contains(file)) {
        files << file;
      }
    }
  }
  return files;
}

long HolderIn(const QString& lockFile) {
  QFile file(lockFile);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  const QByteArray content = file.read(64);
  bool ascii = false;
  long pid = content.split('\n').value(0).trimmed().toLong(&ascii);
  if (!ascii && content.size() == int(sizeof(int))) {
    int binary = 0;
    std::memcpy(&binary, content.constData(), sizeof binary);  // the old binary form
    pid = binary;
  }
  return pid > 0 ? pid : 0;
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

long LiveLockHolder(const QString& devicePath) {
  for (const QString& lockFile : LockFilesFor(devicePath)) {
    const long pid = HolderIn(lockFile);
    if (pid != 0 && platform::ProcessAlive(pid)) {
      return pid;
    }
  }
  return 0;
}

}  // namespace quintrel
