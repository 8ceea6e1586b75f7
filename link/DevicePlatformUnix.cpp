#include "link/DevicePlatform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quintrel::platform {

QIODevice::OpenMode OpenMode() { return QIODevice::WriteOnly; }

DeviceClaim::DeviceClaim() = default;
DeviceClaim::~DeviceClaim() { release(); }

// Write-only, as the port itself. Opening a terminal neither sets up its line
// nor, with O_NOCTTY, makes it ours. The exclusive flock() stays with this
// descriptor: the serial library's own would be refused it.
DeviceClaim::Outcome DeviceClaim::take(const QString& devicePath) {
  release();
  const int device = ::open(QFile::encodeName(devicePath).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device < 0) {
    // A terminal open exclusively refuses everyone but the superuser.
    return errno == EBUSY ? Outcome::Exclusive : Outcome::Unopened;
  }
  int exclusive = 0;
#ifdef TIOCGEXCL
  if (::ioctl(device, TIOCGEXCL, &exclusive) != 0) {
    exclusive = 0;  // no terminal: no such flag
  }
#endif
  if (exclusive != 0) {
    ::close(device);
    return Outcome::Exclusive;
  }
  // A device that takes no flock() at all has no holders of that kind.
  if (::flock(device, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(device);
    return Outcome::Locked;
  }
  device_ = device;
  return Outcome::Taken;
}

void DeviceClaim::release() {
  if (device_) {
    ::close(*device_);
    device_.reset();
  }
}

QString WhyMissing(const QString& devicePath) {
  struct stat info {};
  return ::stat(QFile::encodeName(devicePath).constData(), &info) != 0 && errno == ENOENT
             ? QString::fromLocal8Bit(std::strerror(ENOENT))
             : QString();
}

bool AccessDenied(const QString& devicePath) {
  return ::access(QFile::encodeName(devicePath).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

// The serial library names a busy device (EBUSY) a permission error.
bool HeldElsewhere(const QString&) { return false; }

DeviceUsers WhoMayUse(const QString& devicePath) {
  struct stat info {};
  if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0) {
    return {};
  }
  DeviceUsers users;
  const passwd* owner = ::getpwuid(info.st_uid);
  users.owner = owner != nullptr ? QString::fromLocal8Bit(owner->pw_name) : QString::number(info.st_uid);
  constexpr mode_t GROUP_READ_WRITE = S_IRGRP | S_IWGRP;
  if ((info.st_mode & GROUP_READ_WRITE) == GROUP_READ_WRITE) {
    const group* ownerGroup = ::getgrgid(info.st_gid);
    users.group = ownerGroup != nullptr ? QString::fromLocal8Bit(ownerGroup->gr_name) : QString();
  }
  return users;
}

// A write() finishes at once: nothing is kept.
struct StraightWriter::State {};

StraightWriter::StraightWriter() : state_(std::make_unique<State>()) {}
StraightWriter::~StraightWriter() = default;

StraightWrite StraightWriter::write(DeviceHandle device, QByteArrayView bytes) {
  const ssize_t written = ::write(device, bytes.data(), std::size_t(bytes.size()));
  if (written >= 0) {
    return {qsizetype(written), {}};
  }
  if (errno == EAGAIN || errno == EINTR) {
    return {};  // the line's buffer is full: nothing taken, nothing wrong
  }
  return {0, QString::fromLocal8Bit(std::strerror(errno))};
}

qint64 StraightWriter::unfinished() const { return 0; }
void StraightWriter::discard(DeviceHandle) {}
void StraightWriter::release(DeviceHandle) {}

// A pseudo-terminal keeps no count: TIOCOUTQ reads 0 there however full the
// line is. Linux numbers the devices of their slave ends 136 to 143.
bool ReportsQueue([[maybe_unused]] DeviceHandle device) {
#ifdef TIOCOUTQ
  constexpr unsigned PTY_SLAVE_MAJOR_FIRST = 136;
  constexpr unsigned PTY_SLAVE_MAJOR_COUNT = 8;
  struct stat info {};
  return ::fstat(device, &info) != 0 || !S_ISCHR(info.st_mode) || major(info.st_rdev) < PTY_SLAVE_MAJOR_FIRST ||
         major(info.st_rdev) >= PTY_SLAVE_MAJOR_FIRST + PTY_SLAVE_MAJOR_COUNT;
#else
  return false;
#endif
}

qint64 SystemQueued([[maybe_unused]] DeviceHandle device) {
#ifdef TIOCOUTQ
  // Real UARTs and USB adapters report it.
  int queued = 0;
  if (::ioctl(device, TIOCOUTQ, &queued) == 0) {
    return queued;
  }
#endif
  return 0;
}

QStringList LockDirectories() {
  return {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp"};
}

// Qt Serial Port's own list on Unix, in its order, as Qt 6.4.2 has it:
// Debian 12's libQt6SerialPort.so.6.4.2 holds these eight folder names and
// no other. tst_lockfolders opens a port through the library and finds its
// lock file where this list says.
QStringList SerialLibraryLockDirectories() {
  return {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
          "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
}

bool ProcessAlive(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

namespace {

FoundLockFile::Kind KindOf(mode_t mode) {
  using Kind = FoundLockFile::Kind;
  if (S_ISREG(mode)) return Kind::Plain;
  if (S_ISDIR(mode)) return Kind::Directory;
  if (S_ISLNK(mode)) return Kind::Link;
  if (S_ISFIFO(mode)) return Kind::Pipe;
  if (S_ISSOCK(mode)) return Kind::Socket;
  return Kind::Device;
}

}  // namespace

FoundLockFile FindLockFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) {
    return {};
  }
  if (KindOf(info.st_mode) != FoundLockFile::Kind::Plain) {
    return {KindOf(info.st_mode), {}, {}};
  }
  // Should something else take the file's place meanwhile: a link is not
  // followed, a pipe does not wait for a writer, and neither is read.
  const int file = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    return errno == ELOOP
               ? FoundLockFile{FoundLockFile::Kind::Link, {}, {}}
               : FoundLockFile{FoundLockFile::Kind::Unreadable, {}, QString::fromLocal8Bit(std::strerror(errno))};
  }
  FoundLockFile found{FoundLockFile::Kind::Plain, {}, {}};
  if (::fstat(file, &info) != 0 || KindOf(info.st_mode) != FoundLockFile::Kind::Plain) {
    found.kind = KindOf(info.st_mode);
  } else {
    char start[64];
    const ssize_t count = ::read(file, start, sizeof start);
    if (count < 0) {
      found = {FoundLockFile::Kind::Unreadable, {}, QString::fromLocal8Bit(std::strerror(errno))};
    } else {
      found.start = QByteArray(start, count);
    }
  }
  ::close(file);
  return found;
}

// Its descriptors in /proc, which only its own user and the superuser may
// read; elsewhere, or for anyone else, nothing is seen.
DeviceUse UseOfDevice(long pid, const QString& devicePath) {
  struct stat device {};
  if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0 || !S_ISCHR(device.st_mode)) {
    return DeviceUse::Unseen;
  }
  const QByteArray folder = "/proc/" + QByteArray::number(qlonglong(pid)) + "/fd";
  DIR* descriptors = ::opendir(folder.constData());
  if (descriptors == nullptr) {
    return DeviceUse::Unseen;
  }
  DeviceUse use = DeviceUse::NotOpen;
  while (const dirent* entry = ::readdir(descriptors)) {
    struct stat info {};
    if (entry->d_name[0] != '.' && ::stat((folder + '/' + entry->d_name).constData(), &info) == 0 &&
        S_ISCHR(info.st_mode) && info.st_rdev == device.st_rdev) {
      use = DeviceUse::Open;
      break;
    }
  }
  ::closedir(descriptors);
  return use;
}

QString ProcessName(long pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readLine(64).trimmed()) : QString();
}

}  // namespace quintrel::platform
