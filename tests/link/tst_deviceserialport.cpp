#include "AsAnotherUser.h"
#include "CookedLine.h"
#include "FailureText.h"
#include "Pty.h"
#include "TestPorts.h"

#include "link/DevicePlatform.h"
#include "link/DeviceSerialPort.h"
#include "link/SerialPortError.h"

#include <QtTest>

#include <algorithm>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using quintrel::DeviceSerialPort;
using quintrel::PortEntry;
using quintrel::PortFailure;
using quintrel::PortTable;
using quintrel::SerialPortError;
using Reason = quintrel::PortFailure::Reason;

namespace {

// What stands behind a port that fails to open.
enum class Behind1 { NoDevice, DeviceGone, Held };
// How another program holds the port.
enum class Holding { Flock, SharedFlock, ExclusiveOpen };

// The access modes of this process's open descriptors of the device, but for
// the one the test keeps itself.
QList<int> AccessModesOf(const QString& devicePath, int except) {
  struct stat device {};
  if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0) {
    return {};
  }
  QList<int> modes;
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat info {};
    if (fd != except && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device.st_rdev) {
      modes << (::fcntl(fd, F_GETFL) & O_ACCMODE);
    }
  }
  return modes;
}

}  // namespace

class TestDeviceSerialPort : public QObject {
  Q_OBJECT

private slots:
  void bytesReachTheLineUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a frame") << QByteArray::fromHex("81CD9A9A9A9A9A9A66");
    QTest::newRow("line feed and return") << QByteArray::fromHex("0A0D0A0D9A9A9A9A9A");
    QTest::newRow("XON, XOFF, NUL, DEL") << QByteArray::fromHex("1113007F9A9A9A9A9A");
    QTest::newRow("every high byte") << [] {
      QByteArray all;
      for (int b = 128; b < 256; ++b) all.append(char(b));
      return all;
    }();
  }

  void bytesReachTheLineUnchanged() {
    QFETCH(QByteArray, bytes);
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    port.setSettings("38400,N,8,1");
    port.setPortOpen(true);
    port.output(bytes);
    QCOMPARE(pty.read(bytes.size()).toHex(' '), bytes.toHex(' '));
    QCOMPARE(pty.readAvailable(), QByteArray());
  }

  void appliesLineSettingsOnOpen_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<bool>("twoStops");
    // A pty keeps speed and stop bits; it forces 8 data bits and no parity,
    // so those cannot be seen here.
    QTest::newRow("the panel's") << "38400,N,8,1" << speed_t(B38400) << false;
    QTest::newRow("another speed, two stops") << "9600,N,8,2" << speed_t(B9600) << true;
  }

  void appliesLineSettingsOnOpen() {
    QFETCH(QString, settings);
    QFETCH(speed_t, speed);
    QFETCH(bool, twoStops);
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    port.setSettings(settings);
    port.setPortOpen(true);
    termios line{};
    QCOMPARE(::tcgetattr(pty.slaveFd(), &line), 0);
    QCOMPARE(::cfgetospeed(&line), speed);
    QCOMPARE(::cfgetispeed(&line), speed);
    QCOMPARE(bool(line.c_cflag & CSTOPB), twoStops);
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
  }

  // Nothing is ever read from the board's line: neither the port's own
  // descriptor nor the one that holds the panel's claim reads.
  void opensTheDeviceForWritingOnly() {
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    port.setPortOpen(true);
    QCOMPARE(AccessModesOf(pty.slavePath(), pty.slaveFd()), (QList<int>{O_WRONLY, O_WRONLY}));
    port.setPortOpen(false);
    QCOMPARE(AccessModesOf(pty.slavePath(), pty.slaveFd()), QList<int>());
  }

  // A device this user may not use is told apart from one another program
  // holds. The advice names the device's group only where that group may
  // read and write it; otherwise only the owner may, and a udev rule helps.
  void deviceNotOursToUseIsAPermissionFailure_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("groupToGive");
    QTest::addColumn<bool>("groupMayUse");
    QTest::newRow("0660 root:tty") << 0660 << "tty" << true;
    QTest::newRow("0600 root:root") << 0600 << "root" << false;
    QTest::newRow("0660 root:root") << 0660 << "root" << true;
    QTest::newRow("0640 root:tty, the group may only read") << 0640 << "tty" << false;
    QTest::newRow("0620 root:tty, the group may only write") << 0620 << "tty" << false;
    QTest::newRow("0000, the pty's own owner and group") << 0000 << "" << false;
  }

  void deviceNotOursToUseIsAPermissionFailure() {
    QFETCH(int, mode);
    QFETCH(QString, groupToGive);
    QFETCH(bool, groupMayUse);
    // The superuser may open anything: for the open, the test is nobody, in
    // no group. Any other user owns the pty and cannot give it away, so
    // there only a mode that shuts out its owner shows anything.
    const bool superuser = ::getuid() == 0;
    if (!superuser && !groupToGive.isEmpty()) QSKIP("needs the superuser to hand the device to another owner");
    Pty pty;
    const QString path = pty.slavePath();
    const QByteArray file = QFile::encodeName(path);
    if (!groupToGive.isEmpty()) {
      const group* wanted = ::getgrnam(groupToGive.toLocal8Bit().constData());
      if (wanted == nullptr) QSKIP("this system has no such group");
      QCOMPARE(::chown(file.constData(), 0, wanted->gr_gid), 0);
    }
    QCOMPARE(::chmod(file.constData(), mode_t(mode)), 0);
    struct stat info {};
    QCOMPARE(::stat(file.constData(), &info), 0);
    const group* deviceGroup = ::getgrgid(info.st_gid);
    const passwd* deviceOwner = ::getpwuid(info.st_uid);
    QVERIFY(deviceGroup != nullptr && deviceOwner != nullptr);
    const QString groupName = QString::fromLocal8Bit(deviceGroup->gr_name);
    const QString ownerName = QString::fromLocal8Bit(deviceOwner->pw_name);
    const AsAnotherUser nobody(65534);
    if (superuser && !nobody.acting()) QSKIP("the superuser cannot become another user here");
    DeviceSerialPort port(OnlyCom1(path));
    try {
      port.setPortOpen(true);
      QFAIL("the open succeeded");
    } catch (const SerialPortError& error) {
      QCOMPARE(int(error.cause()), int(SerialPortError::Cause::PermissionDenied));
      QCOMPARE(error.devicePath(), path);
      // The group to join only where it may read and write the device.
      QCOMPARE(error.failure().ownerGroup, groupMayUse ? groupName : QString());
      QCOMPARE(error.failure().owner, ownerName);
      QCOMPARE(error.failure().systemMessage, QStringLiteral("Permission denied"));
    }
    QVERIFY(!port.portOpen());
  }

  void malformedSettingsAreRefused() {
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    QVERIFY_THROWS_EXCEPTION(SerialPortError, port.setSettings("38400,N,9,1"));
  }

  void failedOpenIsCaughtAndLeavesThePortClosed_data() {
    QTest::addColumn<Behind1>("kind");
    QTest::addColumn<int>("cause");
    QTest::newRow("no device behind the port") << Behind1::NoDevice << int(SerialPortError::Cause::NoDevice);
    QTest::newRow("device gone") << Behind1::DeviceGone << int(SerialPortError::Cause::Other);
    QTest::newRow("held by another program") << Behind1::Held << int(SerialPortError::Cause::InUse);
  }

  void failedOpenIsCaughtAndLeavesThePortClosed() {
    QFETCH(Behind1, kind);
    QFETCH(int, cause);
    Pty pty;
    QSerialPort holder;
    QString path;
    if (kind == Behind1::DeviceGone) {
      path = QStringLiteral("/dev/quintrel-no-such-device");
    } else if (kind == Behind1::Held) {
      path = pty.slavePath();
      holder.setPortName(path);
      QVERIFY(holder.open(QIODevice::WriteOnly));
    }
    DeviceSerialPort port(OnlyCom1(path));
    try {
      port.setPortOpen(true);
      QFAIL("the open succeeded");
    } catch (const SerialPortError& error) {
      QCOMPARE(int(error.cause()), cause);
      QCOMPARE(error.devicePath(), path);
      QVERIFY(!quintrel::LogText(error.failure()).isEmpty());
    }
    QVERIFY(!port.portOpen());
  }

  // Another program holds the port with flock() on the device, which the
  // serial library does not see for itself; lock files are the lock-folder
  // test's, in folders of its own.
  void portsHeldByOtherProgramsStayUntouched_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("flock() by another program") << "--exclusive";
    QTest::newRow("shared flock() by another program") << "--shared";
  }

  void portsHeldByOtherProgramsStayUntouched() {
    QFETCH(QString, mode);
    Pty pty;
    const QString path = pty.slavePath();
    // The holder is cat reading the test's pipe, so it ends with the test,
    // however the test ends.
    QProcess holder;
    holder.start(QStringLiteral("flock"), {mode, "--no-fork", path, "cat"});
    QVERIFY(holder.waitForStarted());
    const auto cleanUp = qScopeGuard([&] {
      holder.kill();
      holder.waitForFinished();
    });
    const int probe = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(probe >= 0);
    QVERIFY(QTest::qWaitFor([&] {
      if (::flock(probe, LOCK_EX | LOCK_NB) == 0) {
        ::flock(probe, LOCK_UN);
        return false;
      }
      return true;
    }));
    ::close(probe);
    DeviceSerialPort port(OnlyCom1(path));
    try {
      port.setPortOpen(true);
      QFAIL("the port was taken from its holder");
    } catch (const SerialPortError& error) {
      QCOMPARE(int(error.cause()), int(SerialPortError::Cause::InUse));
    }
    QVERIFY(!port.portOpen());
    // Once its holder has ended, nothing it started holds the port on.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY_THROWS_NO_EXCEPTION(port.setPortOpen(true));
    QVERIFY(port.portOpen());
  }

  // Another program holds the port in one of the ways the serial library
  // does not honour by itself, or not for the superuser. The port is not
  // opened, and the holder's line is left exactly as it was: its settings
  // byte for byte, its claim, and half a line it is reading, which a line
  // set up for a moment, raw and back, would hand over on its own.
  void heldPortIsLeftExactlyAsItWas_data() {
    QTest::addColumn<Holding>("how");
    QTest::addColumn<bool>("panelIsSuperuser");
    QTest::addColumn<Reason>("reason");
    QTest::newRow("exclusive flock()") << Holding::Flock << false << Reason::Flocked;
    QTest::newRow("shared flock()") << Holding::SharedFlock << false << Reason::Flocked;
    QTest::newRow("exclusive open, the panel the superuser")
        << Holding::ExclusiveOpen << true << Reason::OpenExclusively;
    QTest::newRow("exclusive open, the panel another user")
        << Holding::ExclusiveOpen << false << Reason::OpenExclusively;
  }

  void heldPortIsLeftExactlyAsItWas() {
    QFETCH(Holding, how);
    QFETCH(bool, panelIsSuperuser);
    QFETCH(Reason, reason);
    const bool superuser = ::getuid() == 0;
    if (panelIsSuperuser && !superuser) QSKIP("needs the superuser");
    CookedLine line;
    QVERIFY(line.halfWaits());
    const QString path = line.path();
    const QByteArray file = QFile::encodeName(path);
    const int holder = ::open(file.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(holder >= 0);
    const auto closeHolder = qScopeGuard([&] { ::close(holder); });
    if (how == Holding::ExclusiveOpen) {
      QCOMPARE(::ioctl(holder, TIOCEXCL), 0);
    } else {
      QCOMPARE(::flock(holder, how == Holding::Flock ? LOCK_EX : LOCK_SH), 0);
    }
    if (!panelIsSuperuser && superuser) QCOMPARE(::chmod(file.constData(), 0666), 0);  // anyone may open it
    const QByteArray settings = line.settingsBytes();
    {
      std::optional<AsAnotherUser> nobody;
      if (!panelIsSuperuser && superuser) {
        nobody.emplace(65534);
        if (!nobody->acting()) QSKIP("the superuser cannot become another user here");
      }
      DeviceSerialPort port(OnlyCom1(path));
      try {
        port.setPortOpen(true);
        QFAIL("the port was taken from its holder");
      } catch (const SerialPortError& error) {
        QCOMPARE(int(error.cause()), int(SerialPortError::Cause::InUse));
        QCOMPARE(error.failure(), (PortFailure{.reason = reason, .devicePath = path}));
      }
      QVERIFY(!port.portOpen());
    }
    QCOMPARE(line.settingsBytes().toHex(' '), settings.toHex(' '));
    int exclusive = -1;
    QCOMPARE(::ioctl(holder, TIOCGEXCL, &exclusive), 0);
    QCOMPARE(exclusive, how == Holding::ExclusiveOpen ? 1 : 0);
    QCOMPARE(line.finishAndReadLine(), QByteArray("hello\n"));
  }

  void closesAndOpensAgain() {
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    port.setPortOpen(true);
    QVERIFY(port.portOpen());
    port.setPortOpen(false);
    QVERIFY(!port.portOpen());
    port.setPortOpen(false);  // closing a closed port is harmless
    port.setPortOpen(true);
    port.output("again");
    QCOMPARE(pty.read(5), QByteArray("again"));
  }

  void commPortChoosesTheNextOpen() {
    Pty first;
    Pty second;
    DeviceSerialPort port(PortTable{PortEntry{first.slavePath(), {}}, PortEntry{second.slavePath(), {}}, {}, {}});
    port.setCommPort(2);
    QCOMPARE(port.commPort(), 2);
    port.setPortOpen(true);
    port.output("two");
    QCOMPARE(second.read(3), QByteArray("two"));
    QCOMPARE(first.readAvailable(), QByteArray());
    QVERIFY_THROWS_EXCEPTION(SerialPortError, port.setCommPort(5));
  }

  void hangUpIsReportedOnce() {
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    QSignalSpy failed(&port, &quintrel::SerialPort::lineFailed);
    port.setPortOpen(true);
    pty.closeMaster();
    port.output("lost");
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed[0][0].toString(), pty.slavePath());
    QVERIFY(!failed[0][1].toString().isEmpty());
    for (int i = 0; i < 20; ++i) {
      port.output("more");
      QCoreApplication::processEvents();
    }
    QCOMPARE(failed.count(), 1);
    port.setPortOpen(false);
    QVERIFY(!port.portOpen());
  }

  // The line's buffer full to the last byte: the system takes nothing of
  // the next output (EAGAIN). That is no failure: the frame waits in the
  // port's queue, counted, and goes out whole once the far end reads again.
  void aFullLineIsNoFailureAndTheFrameWaits() {
    const QByteArray frame = QByteArray::fromHex("81CD9A9A9A9A9A9A66");
    // The system may still move bytes on after it first refuses; then it
    // takes part of the frame, and a fresh line is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
      Pty pty;
      DeviceSerialPort port(OnlyCom1(pty.slavePath()));
      QSignalSpy failed(&port, &quintrel::SerialPort::lineFailed);
      port.setPortOpen(true);
      ::fcntl(pty.slaveFd(), F_SETFL, ::fcntl(pty.slaveFd(), F_GETFL) | O_NONBLOCK);
      const char filler[256] = {};
      while (::write(pty.slaveFd(), filler, sizeof filler) > 0) {
      }
      while (::write(pty.slaveFd(), filler, 1) > 0) {
      }
      port.output(frame);
      const qint64 pending = port.pendingBytes();
      if (pending != frame.size() && failed.isEmpty()) {
        continue;
      }
      QCOMPARE(pending, frame.size());
      // Once the system has room again the frame may leave at any event.
      QCoreApplication::processEvents();
      QCOMPARE(failed.count(), 0);
      QVERIFY(port.portOpen());

      QByteArray received;
      QVERIFY(QTest::qWaitFor([&] {
        received += pty.readAvailable();
        return port.pendingBytes() == 0 && received.endsWith(frame);
      }));
      QCOMPARE(received.count(frame), 1);
      QCOMPARE(failed.count(), 0);
      return;
    }
    QFAIL("no output found the line full and waited");
  }

  // The output queue is asked of the device on every tick, so a device whose
  // driver keeps no count (a pseudo-terminal reads 0 however full) is not
  // asked; every other device is.
  void queueIsAskedOfEveryDeviceButAPseudoTerminal_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("reports");
    QTest::newRow("a pseudo-terminal") << QString() << false;
    QTest::newRow("another character device") << "/dev/null" << true;
    QTest::newRow("no device at all") << QCoreApplication::applicationFilePath() << true;
  }

  void queueIsAskedOfEveryDeviceButAPseudoTerminal() {
    QFETCH(QString, device);
    QFETCH(bool, reports);
    Pty pty;
    const QString path = device.isEmpty() ? pty.slavePath() : device;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY);
    QVERIFY2(fd >= 0, qPrintable(path));
    const bool reported = quintrel::platform::ReportsQueue(fd);
    ::close(fd);
    QCOMPARE(reported, reports);
  }

  void stalledLineKeepsPendingBytesAndDiscardDropsThem() {
    Pty pty;
    DeviceSerialPort port(OnlyCom1(pty.slavePath()));
    port.setPortOpen(true);
    const QByteArray frame = QByteArray::fromHex("009A9A9A9A9A9A9A9A");
    int writes = 0;
    while (port.pendingBytes() == 0 && writes < 100000) {
      port.output(frame);
      ++writes;
      QCoreApplication::processEvents();
    }
    QVERIFY2(port.pendingBytes() > 0, "the unread line never filled");
    port.discardPending();
    QCOMPARE(port.pendingBytes(), 0);
  }
};

QTEST_GUILESS_MAIN(TestDeviceSerialPort)
#include "tst_deviceserialport.moc"
