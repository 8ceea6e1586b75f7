#include "Pty.h"
#include "SerialLockFolders.h"
#include "TestPorts.h"

#include "link/DeviceSerialPort.h"
#include "link/SerialPortError.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using quintrel::DeviceSerialPort;
using quintrel::SerialPortError;

namespace {

bool WriteFile(const char* path, const QByteArray& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  const bool written = fd >= 0 && ::write(fd, text.constData(), std::size_t(text.size())) == text.size();
  if (fd >= 0) ::close(fd);
  return written;
}

// Before any thread starts: mounts of this process's own, the superuser's
// or, for anyone else, those of a user namespace. Nothing it mounts reaches
// the rest of the machine.
QString EnterPrivateMounts() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1")) {
      return QStringLiteral("no user namespace of its own");
    }
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return QStringLiteral("its mounts cannot be kept private");
  }
  return {};
}

QString mountsRefused;

// A folder's own mount for one test, gone when the test ends. The test's
// mounts cover the lock folders only in its own namespace: the machine's
// folders stay as they are.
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

}  // namespace

class TestLockFolders : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (!mountsRefused.isEmpty()) QSKIP(qPrintable(mountsRefused));
  }

  // The serial library takes a lock file on every open. Where it cannot,
  // the port is refused for that and the user is told so, with the folder
  // and the system's reason, not that another program holds the port.
  void lockFileThatCannotBeMadeIsTheReasonGiven_data() {
    QTest::addColumn<QString>("folders");
    QTest::addColumn<int>("error");
    QTest::newRow("the lock folder full") << "full" << ENOSPC;
    QTest::newRow("every lock folder read-only") << "read-only" << EROFS;
    QTest::newRow("the lock folder fine") << "fine" << 0;
  }

  void lockFileThatCannotBeMadeIsTheReasonGiven() {
    QFETCH(QString, folders);
    QFETCH(int, error);
    std::vector<std::unique_ptr<CoveredFolder>> covered;
    QStringList seen;
    for (const QString& folder : SERIAL_LOCK_FOLDERS) {
      const QString real = QFileInfo(folder).canonicalFilePath();
      if (real.isEmpty() || seen.contains(real)) continue;
      seen << real;
      if (folders == u"read-only") {
        covered.push_back(std::make_unique<CoveredFolder>(real, "ro,size=64k"));
      } else if (folder == SERIAL_LOCK_FOLDERS.first()) {
        covered.push_back(std::make_unique<CoveredFolder>(real, "size=16k,mode=1777"));
      }
      QVERIFY2(covered.empty() || covered.back()->mounted(), qPrintable(real));
    }
    if (folders == u"full") {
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
      const QString why = QString::fromLocal8Bit(std::strerror(error));
      for (const QString& text : {quintrel::DescribeProbeFailure(failure), quintrel::DescribeOpenFailure(failure)}) {
        QVERIFY2(text.startsWith(pty.slavePath() + u':'), qPrintable(text));
        QVERIFY2(text.contains(u"lock file"), qPrintable(text));
        QVERIFY2(text.contains(SERIAL_LOCK_FOLDERS.first()), qPrintable(text));
        QVERIFY2(text.contains(why), qPrintable(text));
        QVERIFY2(!text.contains(u"another program", Qt::CaseInsensitive), qPrintable(text));
      }
    }
    QVERIFY(!port.portOpen());
  }
};

int main(int argc, char* argv[]) {
  mountsRefused = EnterPrivateMounts();
  QCoreApplication app(argc, argv);
  TestLockFolders test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_lockfolders.moc"
