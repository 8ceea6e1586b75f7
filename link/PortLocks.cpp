#include "link/PortLocks.h"

#include "link/DevicePlatform.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace quintrel {

namespace {

// The two names in use for one device in each lock directory: its base name
// (minicom, lockdev) and the path below /dev with '/' turned into '_' (Qt:
// /dev/pts/3 is "pts_3").
QStringList LockFilesFor(const QString& devicePath) {
  const QString base = QFileInfo(devicePath).fileName();
  QString below = devicePath;
  if (below.startsWith(u"/dev/")) {
    below.remove(0, 5);
  }
  below.replace(u'/', u'_');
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

}  // namespace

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
