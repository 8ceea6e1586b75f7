#include "AsAnotherUser.h"
#include "FailureText.h"
#include "FakeLinkView.h"
#include "PrivateWorld.h"
#include "Pty.h"
#include "SerialLockFolders.h"
#include "TestPorts.h"

#include "link/ControllerLink.h"
#include "link/DevicePlatform.h"
#include "link/DeviceSerialPort.h"
#include "link/SerialPortError.h"

#include <QSerialPort>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using quintrel::DeviceSerialPort;
using quintrel::PortFailure;
using quintrel::SerialPortError;
using NoClaim = quintrel::PortFailure::NoClaim;
using Reason = quintrel::PortFailure::Reason;

namespace {

// The state of the lock folders.
enum class Folders { Full, ReadOnly, Fine };
// What stands at the lock file's name, and whose it is.
enum class LockFile {
  Directory,
  Link,  // to a live holder's lock file
  Pipe,
  Socket,
  Empty,
  Garbage,
  LiveWithoutTheDevice,
  LiveWithTheDevice,
  BinaryLiveWithTheDevice,  // its PID in binary
  DeviceMissing,            // a live program's, the device not there
  Gone,
};

// A folder's own mount for one test, gone when the test ends. The test's
// mounts cover the lock folders only in its world's own namespace: the
// machine's folders stay as they are.
class CoveredFolder {
public:
  CoveredFolder(const QString& folder, const QByteArray& options) : path_(QFile::encodeName(folder)) {
    mounted_ = ::mount("quintrel-test", path_.constData(), "tmpfs", options.contains("ro") ? MS_RDONLY : 0,
                       options.constData()) == 0;
  }
  ~CoveredFolder() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  CoveredFolder(const CoveredFolder&) = delete;
  CoveredFolder& operator=(const CoveredFolder&) = delete;
  bool mounted() const { return mounted_; }

private:
  QByteArray path_;
  bool mounted_ = false;
};

// Every lock folder there is, each a fresh tmpfs of its own that anyone
// may write, as /run/lock is.
class FreshLockFolders {
public:
  FreshLockFolders() {
    QStringList seen;
    for (const QString& folder : SERIAL_LOCK_FOLDERS) {
      const QString real = QFileInfo(folder).canonicalFilePath();
      if (real.isEmpty() || seen.contains(real)) continue;
      seen << real;
      covered_.push_back(std::make_unique<CoveredFolder>(real, "size=1m,mode=1777"));
      if (!covered_.back()->mounted()) failed_ << real;
    }
  }
  // The folders that could not be covered.
  const QStringList& failed() const { return failed_; }

private:
  std::vector<std::unique_ptr<CoveredFolder>> covered_;
  QStringList failed_;
};

// What stands at a name, to be compared before and after: its kind and a
// plain file's bytes or a link's target, the link not followed.
QByteArray Entry(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) return "nothing";
  QByteArray entry = QByteArray::number(info.st_mode & S_IFMT, 8) + ' ' + QByteArray::number(info.st_mode & 07777, 8);
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    const ssize_t count = ::readlink(name.constData(), target, sizeof target);
    entry += " -> " + QByteArray(target, int(std::max<ssize_t>(count, 0)));
  } else if (S_ISREG(info.st_mode)) {
    QFile file(path);
    entry += ": " + (file.open(QIODevice::ReadOnly) ? file.readAll().toHex(' ') : QByteArray("unreadable"));
  }
  return entry;
}

QByteArray PidLine(qint64 pid) { return QByteArray::number(pid).rightJustified(10, ' ') + '\n'; }

// Tells whether anyone opens a named pipe for reading while it watches: its
// own open for writing waits for the first reader.
class PipeWatch {
public:
  explicit PipeWatch(const QString& path) : path_(QFile::encodeName(path)) {
    watcher_ = std::thread([this] {
      const int end = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
      opened_ = !stopping_;
      if (end >= 0) ::close(end);
    });
  }
  ~PipeWatch() { stop(); }
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;

  // Whether anyone opened it before now.
  bool stop() {
    if (watcher_.joinable()) {
      stopping_ = true;
      const int reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // releases the watcher
      watcher_.join();
      if (reader >= 0) ::close(reader);
    }
    return opened_;
  }

private:
  QByteArray path_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> opened_{false};
  std::thread watcher_;
};

// A machine folder seen afresh: an empty tmpfs over it, in which each of its
// entries shows again as a link into the original (bound below it), but for
// the folders named, which are empty ones of the test's own.
class Refolded {
public:
  Refolded(const QString& folder, const QStringList& ownFolders) : path_(QFile::encodeName(folder)) {
    const int original = ::open(path_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QDir entries(folder);
    const QStringList names = entries.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    mounted_ = original >= 0 && ::mount("quintrel-test", path_.constData(), "tmpfs", 0, "mode=0755") == 0;
    const QByteArray kept = path_ + "/.original";
    mounted_ = mounted_ && ::mkdir(kept.constData(), 0755) == 0 &&
               ::mount(("/proc/self/fd/" + QByteArray::number(original)).constData(), kept.constData(), nullptr,
                       MS_BIND | MS_REC, nullptr) == 0;
    if (original >= 0) ::close(original);
    for (const QString& name : names) {
      if (!mounted_ || ownFolders.contains(name)) continue;
      const QByteArray link = path_ + '/' + QFile::encodeName(name);
      mounted_ = ::symlink((kept + '/' + QFile::encodeName(name)).constData(), link.constData()) == 0;
    }
    for (const QString& own : ownFolders) {
      mounted_ = mounted_ && QDir().mkpath(folder + u'/' + own);
    }
  }
  ~Refolded() {
    if (!path_.isEmpty()) ::umount2(path_.constData(), MNT_DETACH);
  }
  Refolded(const Refolded&) = delete;
  Refolded& operator=(const Refolded&) = delete;
  bool mounted() const { return mounted_; }

private:
  QByteArray path_;
  bool mounted_ = false;
};

}  // namespace

class TestLockFolders : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (!InPrivateWorld()) {
      QSKIP("it mounts over the lock folders: only in a world of its own (quintrel-private-world)");
    }
  }

  // The link's list of the serial library's lock folders is the library's
  // own (Qt 6.4.2), in its order: the lock file is made in the first folder
  // it may read that holds the device's lock file or that it may write. Each
  // row makes every folder before one read-only, that one and those after
  // it writable, and opens a pseudo-terminal through the library itself; the
  // lock file must be in that one folder. With all of them read-only the
  // open is refused: the library knows no folder beyond the list.
  void serialLibraryLocksInTheFirstFolderItMayWrite_data() {
    QTest::addColumn<int>("writable");  // the first folder that may be written; -1 for none
    for (int folder = 0; folder < SERIAL_LOCK_FOLDERS.size(); ++folder) {
      QTest::newRow(qPrintable(SERIAL_LOCK_FOLDERS[folder])) << folder;
    }
    QTest::newRow("none") << -1;
  }

  void serialLibraryLocksInTheFirstFolderItMayWrite() {
    QFETCH(int, writable);
    QCOMPARE(quintrel::platform::SerialLibraryLockDirectories(), SERIAL_LOCK_FOLDERS);
    // Every folder of the list a folder of its own, whatever this machine
    // has and links (/var/lock is often /run/lock).
    const Refolded var(QStringLiteral("/var"),
                       {QStringLiteral("lock"), QStringLiteral("spool"), QStringLiteral("tmp")});
    const Refolded etc(QStringLiteral("/etc"), {QStringLiteral("locks")});
    QVERIFY(var.mounted() && etc.mounted());
    std::vector<std::unique_ptr<CoveredFolder>> covers;
    QStringList sorted = SERIAL_LOCK_FOLDERS;
    std::sort(sorted.begin(), sorted.end());  // a folder before those inside it
    for (const QString& folder : sorted) {
      QVERIFY2(QDir().mkpath(folder), qPrintable(folder));
      covers.push_back(std::make_unique<CoveredFolder>(folder, "size=1m,mode=1777"));
      QVERIFY2(covers.back()->mounted(), qPrintable(folder));
    }
    for (int folder = 0; folder < SERIAL_LOCK_FOLDERS.size(); ++folder) {
      const QByteArray path = QFile::encodeName(SERIAL_LOCK_FOLDERS[folder]);
      if (writable < 0 || folder < writable) {
        QVERIFY2(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m,mode=1777") == 0,
                 qPrintable(SERIAL_LOCK_FOLDERS[folder] + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(errno))));
      }
    }

    Pty pty;
    const QString lockName = QStringLiteral("LCK..") + QString(pty.slavePath()).remove(0, 5).replace(u'/', u'_');
    QSerialPort port(pty.slavePath());
    QCOMPARE(port.open(QIODevice::WriteOnly), writable >= 0);
    QStringList holding;
    for (const QString& folder : SERIAL_LOCK_FOLDERS) {
      if (QFileInfo::exists(folder + u'/' + lockName)) holding << folder;
    }
    port.close();
    QCOMPARE(holding, writable >= 0 ? QStringList{SERIAL_LOCK_FOLDERS[writable]} : QStringList{});
  }

  // The serial library takes a lock file on every open. Where it cannot,
  // the port is refused for that and the user is told so, with the folder
  // and the system's reason, not that another program holds the port. The
  // file made to find that out is not left behind in the folder.
  void lockFileThatCannotBeMadeIsTheReasonGiven_data() {
    QTest::addColumn<Folders>("folders");
    QTest::addColumn<int>("error");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QStringList>("leftInFolder");
    QTest::newRow("the lock folder full")
        << Folders::Full << ENOSPC << Reason::LockFileNotCreated << QStringList{"filler"};
    QTest::newRow("every lock folder read-only") << Folders::ReadOnly << EROFS << Reason::NoLockFolder << QStringList{};
    QTest::newRow("the lock folder fine") << Folders::Fine << 0 << Reason::System << QStringList{};
  }

  void lockFileThatCannotBeMadeIsTheReasonGiven() {
    QFETCH(Folders, folders);
    QFETCH(Reason, reason);
    QFETCH(int, error);
    QFETCH(QStringList, leftInFolder);
    std::vector<std::unique_ptr<CoveredFolder>> covered;
    QStringList seen;
    for (const QString& folder : SERIAL_LOCK_FOLDERS) {
      const QString real = QFileInfo(folder).canonicalFilePath();
      if (real.isEmpty() || seen.contains(real)) continue;
      seen << real;
      if (folders == Folders::ReadOnly) {
        covered.push_back(std::make_unique<CoveredFolder>(real, "ro,size=64k"));
      } else if (folder == SERIAL_LOCK_FOLDERS.first()) {
        covered.push_back(std::make_unique<CoveredFolder>(real, "size=16k,mode=1777"));
      }
      QVERIFY2(covered.empty() || covered.back()->mounted(), qPrintable(real));
    }
    if (folders == Folders::Full) {
      QFile filler(SERIAL_LOCK_FOLDERS.first() + QStringLiteral("/filler"));
      QVERIFY(filler.open(QIODevice::WriteOnly));
      const QByteArray page(4096, 'x');
      while (filler.write(page) == page.size() && filler.flush()) {
      }
    }
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    if (error == 0) {
      QVERIFY_THROWS_NO_EXCEPTION(port.setPortOpen(true));
      QVERIFY(port.portOpen());
      return;
    }
    try {
      port.setPortOpen(true);
      QFAIL("the port opened without a lock file");
    } catch (const SerialPortError& failure) {
      QCOMPARE(int(failure.cause()), int(SerialPortError::Cause::NoLockFile));
      // The serial library's name for the lock file, in the first folder.
      const QString name = "LCK.." + QString(pty.slavePath()).remove(0, 5).replace(u'/', u'_');
      PortFailure expected{.reason = reason,
                           .devicePath = pty.slavePath(),
                           .systemMessage = QString::fromLocal8Bit(std::strerror(error))};
      if (reason == Reason::NoLockFolder) {
        expected.lockFile = name;
        expected.lockFolder = SERIAL_LOCK_FOLDERS.first();
      } else {
        expected.lockFile = SERIAL_LOCK_FOLDERS.first() + u'/' + name;
      }
      QCOMPARE(failure.failure(), expected);
    }
    QVERIFY(!port.portOpen());
    QCOMPARE(QDir(SERIAL_LOCK_FOLDERS.first())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             leftInFolder);
  }

  // What stands at a lock file's name for the device decides, read without
  // following a link or opening anything but a plain file, and left as it
  // is. Only a live program that has the device open holds the port; a lock
  // file no program could have made, or one naming a live program without
  // the device, is told for what it is; a lock whose program is gone counts
  // for nothing.
  void lockFileIsToldForWhatItIsAndLeftAlone_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("baseName");  // LCK..3 for /dev/pts/3, else LCK..pts_3
    QTest::addColumn<LockFile>("what");
    QTest::addColumn<int>("cause");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<NoClaim>("noClaim");  // for a lock file that is no program's claim
    const int stray = int(SerialPortError::Cause::StrayLockFile);
    const int inUse = int(SerialPortError::Cause::InUse);
    const Reason noClaim = Reason::LockFileNoClaim;
    QTest::newRow("a directory") << "/var/lock" << false << LockFile::Directory << stray << noClaim
                                 << NoClaim::Directory;
    QTest::newRow("a symbolic link to a live holder's lock file")
        << "/var/lock" << false << LockFile::Link << stray << noClaim << NoClaim::Link;
    QTest::newRow("a named pipe") << "/var/lock" << false << LockFile::Pipe << stray << noClaim << NoClaim::Pipe;
    QTest::newRow("a socket") << "/var/lock" << false << LockFile::Socket << stray << noClaim << NoClaim::Socket;
    QTest::newRow("empty") << "/var/lock" << false << LockFile::Empty << stray << noClaim << NoClaim::Empty;
    QTest::newRow("no number in it") << "/var/lock" << false << LockFile::Garbage << stray << noClaim
                                     << NoClaim::NoProcess;
    QTest::newRow("a live program without the device")
        << "/var/lock" << false << LockFile::LiveWithoutTheDevice << stray << Reason::LockFileIdle << NoClaim::Empty;
    QTest::newRow("a live program with the device")
        << "/var/lock" << false << LockFile::LiveWithTheDevice << inUse << Reason::LockedByProcess << NoClaim::Empty;
    QTest::newRow("a live program with the device, its PID in binary")
        << "/var/lock" << false << LockFile::BinaryLiveWithTheDevice << inUse << Reason::LockedByProcess
        << NoClaim::Empty;
    QTest::newRow("a live program with the device, in /tmp under the base name")
        << "/tmp" << true << LockFile::LiveWithTheDevice << inUse << Reason::LockedByProcess << NoClaim::Empty;
    QTest::newRow("a live program's, the device not there")
        << "/var/lock" << false << LockFile::DeviceMissing << int(SerialPortError::Cause::Other)
        << Reason::DeviceMissing << NoClaim::Empty;
    QTest::newRow("a program gone") << "/var/lock" << false << LockFile::Gone << -1 << Reason::System << NoClaim::Empty;
  }

  void lockFileIsToldForWhatItIsAndLeftAlone() {
    QFETCH(QString, folder);
    QFETCH(bool, baseName);
    QFETCH(LockFile, what);
    QFETCH(int, cause);
    QFETCH(Reason, reason);
    QFETCH(NoClaim, noClaim);
    const FreshLockFolders folders;
    QVERIFY2(folders.failed().isEmpty(), qPrintable(folders.failed().join(u' ')));
    Pty pty;
    const QString path =
        what == LockFile::DeviceMissing ? QStringLiteral("/dev/quintrel-lock-test-missing") : pty.slavePath();
    const QString lockFile =
        folder + "/LCK.." + (baseName ? QFileInfo(path).fileName() : QString(path).remove(0, 5).replace(u'/', u'_'));
    const QByteArray name = QFile::encodeName(lockFile);
    // The holder is cat reading the test's pipe, so it ends with the test,
    // however the test ends; its only descriptor of the device, if any, is
    // its standard output.
    QProcess holder;
    const int inherited = pty.slaveFd();
    holder.setChildProcessModifier([inherited] { ::close(inherited); });
    const bool holdsTheDevice =
        what == LockFile::LiveWithTheDevice || what == LockFile::BinaryLiveWithTheDevice || what == LockFile::Link;
    if (holdsTheDevice) holder.setStandardOutputFile(path, QIODevice::Append);
    holder.start(QStringLiteral("cat"), QStringList());
    QVERIFY(holder.waitForStarted());
    const qint64 pid = holder.processId();
    const auto endHolder = qScopeGuard([&] {
      holder.kill();
      holder.waitForFinished();
    });
    const QString target = QStringLiteral("/var/lock/elsewhere");
    if (what == LockFile::Gone) {
      holder.kill();
      QVERIFY(holder.waitForFinished());
    }
    QFile file(lockFile);
    if (what == LockFile::Directory) {
      QVERIFY(QDir().mkdir(lockFile));
    } else if (what == LockFile::Link) {
      QFile pointed(target);
      QVERIFY(pointed.open(QIODevice::WriteOnly) && pointed.write(PidLine(pid)) > 0);
      pointed.close();
      QVERIFY(QFile::link(target, lockFile));
    } else if (what == LockFile::Pipe) {
      QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (what == LockFile::Socket) {
      const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
      QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(listener);
    } else {
      QVERIFY(file.open(QIODevice::WriteOnly));
      if (what == LockFile::Garbage) {
        file.write("no number in here\n");
      } else if (what == LockFile::BinaryLiveWithTheDevice) {
        const int binary = int(pid);
        file.write(reinterpret_cast<const char*>(&binary), sizeof binary);
      } else if (what != LockFile::Empty) {
        file.write(PidLine(pid));
      }
      file.close();
    }
    const QByteArray before = Entry(lockFile);
    const QByteArray targetBefore = Entry(target);
    std::optional<PipeWatch> watch;
    if (what == LockFile::Pipe) watch.emplace(lockFile);

    DeviceSerialPort port(OnlyCom1(path));
    if (cause < 0) {
      QVERIFY_THROWS_NO_EXCEPTION(port.setPortOpen(true));
      QVERIFY(port.portOpen());
      return;
    }
    std::optional<SerialPortError> failure;
    try {
      port.setPortOpen(true);
    } catch (const SerialPortError& error) {
      failure = error;
    }
    if (watch) QVERIFY2(!watch->stop(), "the named pipe was opened");
    QVERIFY2(failure, "the port was opened");
    QVERIFY(!port.portOpen());
    QCOMPARE(int(failure->cause()), cause);
    PortFailure expected{.reason = reason, .devicePath = path};
    switch (reason) {
      case Reason::LockFileNoClaim:
        expected.lockFile = lockFile;
        expected.noClaim = noClaim;
        break;
      case Reason::LockFileIdle:
        expected.lockFile = lockFile;
        expected.pid = long(pid);
        expected.processName = QStringLiteral("cat");
        break;
      case Reason::LockedByProcess: expected.pid = long(pid); break;
      default: expected.systemMessage = QStringLiteral("No such file or directory"); break;
    }
    QCOMPARE(failure->failure(), expected);
    QCOMPARE(Entry(lockFile), before);
    QCOMPARE(Entry(target), targetBefore);
  }

  // Another serial program's lock file is empty between its making and its
  // writing: a port whose lock file shows no holder at the probe is probed
  // again, as a held one is, and is available once the file has gone.
  void portWithAStrayLockFileAtTheProbeIsProbedAgain() {
    const FreshLockFolders folders;
    QVERIFY2(folders.failed().isEmpty(), qPrintable(folders.failed().join(u' ')));
    Pty pty;
    const QString path = pty.slavePath();
    const QString lockFile = "/var/lock/LCK.." + QString(path).remove(0, 5).replace(u'/', u'_');
    QVERIFY(QFile(lockFile).open(QIODevice::WriteOnly));
    DeviceSerialPort port(OnlyCom1(path));
    quintrel::PanelState state;
    FakeLinkView view;
    quintrel::ControllerLink link(port, state, view);
    link.ScanPorts();
    QVERIFY(!view.enabled[0]);
    QCOMPARE(
        view.problems[0],
        std::optional(PortFailure{
            .reason = Reason::LockFileNoClaim, .devicePath = path, .lockFile = lockFile, .noClaim = NoClaim::Empty}));
    QVERIFY(link.probeRetryPending());
    QVERIFY(QFile::remove(lockFile));
    QTRY_VERIFY_WITH_TIMEOUT(view.enabled[0], 30000);
    QVERIFY(!view.problems[0]);
    QVERIFY(!port.portOpen());
  }

  // A lock file of a live program of another user (kill() answers EPERM,
  // its descriptors cannot be seen) is not stale, however old: the port is
  // not taken, whether or not the lock file may be read.
  void lockOfAnotherUsersLiveProgramIsHonoured_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<Reason>("reason");
    QTest::newRow("its lock file readable") << 0644 << Reason::LockedByProcess;
    QTest::newRow("its lock file unreadable") << 0600 << Reason::LockFileUnreadable;
  }

  void lockOfAnotherUsersLiveProgramIsHonoured() {
    QFETCH(int, mode);
    QFETCH(Reason, reason);
    if (!AsAnotherUser(65534).acting()) QSKIP("needs the superuser to run programs as two other users");
    const FreshLockFolders folders;
    QVERIFY2(folders.failed().isEmpty(), qPrintable(folders.failed().join(u' ')));
    Pty pty;
    const QString path = pty.slavePath();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);  // the panel's user may open it
    constexpr uid_t HOLDER = 65533;
    constexpr uid_t PANEL = 65534;
    QProcess holder;
    holder.setChildProcessModifier([] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(HOLDER, HOLDER, HOLDER) != 0 ||
          ::setresuid(HOLDER, HOLDER, HOLDER) != 0) {
        ::_exit(127);
      }
    });
    holder.setStandardOutputFile(path, QIODevice::Append);
    holder.start(QStringLiteral("cat"), QStringList());
    QVERIFY(holder.waitForStarted());
    const auto endHolder = qScopeGuard([&] {
      holder.kill();
      holder.waitForFinished();
    });
    const qint64 pid = holder.processId();
    const QString lockFile = "/var/lock/LCK.." + QString(path).remove(0, 5).replace(u'/', u'_');
    const QByteArray name = QFile::encodeName(lockFile);
    {
      QFile file(lockFile);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(PidLine(pid)) > 0);
    }
    // Made an hour ago, by the holder's user.
    const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(name.constData(), anHourAgo), 0);
    QCOMPARE(::chown(name.constData(), HOLDER, HOLDER), 0);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    const QByteArray before = Entry(lockFile);
    {
      const AsAnotherUser panelUser(PANEL);
      QVERIFY(panelUser.acting());
      QCOMPARE(::kill(pid_t(pid), 0), -1);
      QCOMPARE(errno, EPERM);
      DeviceSerialPort port(OnlyCom1(path));
      try {
        port.setPortOpen(true);
        QFAIL("the port was taken");
      } catch (const SerialPortError& failure) {
        QCOMPARE(int(failure.cause()), int(SerialPortError::Cause::InUse));
        // Readable, it names the holder; else it may yet be its.
        const PortFailure expected = reason == Reason::LockedByProcess
                                         ? PortFailure{.reason = reason, .devicePath = path, .pid = long(pid)}
                                         : PortFailure{.reason = reason,
                                                       .devicePath = path,
                                                       .systemMessage = QStringLiteral("Permission denied"),
                                                       .lockFile = lockFile};
        QCOMPARE(failure.failure(), expected);
      }
      QVERIFY(!port.portOpen());
    }
    QCOMPARE(Entry(lockFile), before);
  }
};

QTEST_GUILESS_MAIN(TestLockFolders)

#include "tst_lockfolders.moc"
