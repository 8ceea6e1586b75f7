#include "link/PortLocks.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace quintrel {

#ifdef Q_OS_UNIX
namespace {

// Where serial tools keep their locks, and the two names in use for one
// device: its base name (minicom, lockdev) and the path below /dev with '/'
// turned into '_' (Qt: /dev/pts/3 is "pts_3").
QStringList LockFilesFor(const QString& devicePath) {
  const QString base = QFileInfo(devicePath).fileName();
  QString below = devicePath;
  if (below.startsWith(u"/dev/")) {
    below.remove(0, 5);
  }
  below.replace(u'/', u'_');
  QStringList files;
  for (const char* dir : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                          "/var/tmp"}) {
    for (const QString& name : {base, below}) {
      const QString file = QStringLiteral("%1/LCK..%2").arg(QLatin1String(dir), name);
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

bool Alive(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

}  // namespace
#endif

long LiveLockHolder(const QString& devicePath) {
#ifdef Q_OS_UNIX
  for (const QString& lockFile : LockFilesFor(devicePath)) {
    const long pid = HolderIn(lockFile);
    if (pid != 0 && Alive(pid)) {
      return pid;
    }
  }
#else
  Q_UNUSED(devicePath);
#endif
  return 0;
}

bool TryFlock(int descriptor) {
#ifdef Q_OS_UNIX
  return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
#else
  Q_UNUSED(descriptor);
  return true;
#endif
}

}  // namespace quintrel
