#include "Pty.h"
#include "SerialLockFolders.h"

#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QStringList LockFilesOf(const QString& devicePath) {
  const QString name = QStringLiteral("LCK..") + QString(devicePath).remove(0, 5).replace(u'/', u'_');
  QStringList found;
  for (const QString& folder : SERIAL_LOCK_FOLDERS) {
    const QFileInfo file(folder + u'/' + name);
    if (file.exists() && !found.contains(file.canonicalFilePath())) {
      found << file.canonicalFilePath();
    }
  }
  return found;
}

// The panel program as it runs, on its own virtual display, COM1 on the test's pty.
class PanelOnDisplay {
public:
  PanelOnDisplay() {
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "800x600x24"});
  }
  ~PanelOnDisplay() {
    for (QProcess* process : {&panel, &xvfb}) {
      process->kill();
      process->waitForFinished();
    }
  }

  // The display's number, once Xvfb serves it.
  QString display() {
    QByteArray said;
    if (!xvfb.waitForStarted() || !QTest::qWaitFor(
                                      [&] {
                                        said += xvfb.readAllStandardOutput();
                                        return said.endsWith('\n') || xvfb.state() != QProcess::Running;
                                      },
                                      30000)) {
      return {};
    }
    return said.endsWith('\n') ? QStringLiteral(":") + QString::fromLatin1(said.trimmed()) : QString();
  }

  QProcess xvfb;
  QProcess panel;
};

}  // namespace

class TestDisplayLoss : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
      QSKIP("Xvfb is not installed");
    }
  }

  // The X server gone while connected: the program ends, yet the port is
  // closed on the way, so no lock file stays behind and the line has the
  // settings it had before the panel took it. A standard error that nobody
  // reads costs nothing either, neither at start-up nor at the end.
  void lostDisplayClosesThePort_data() {
    QTest::addColumn<bool>("stderrBroken");
    QTest::newRow("standard error read") << false;
    QTest::newRow("standard error a pipe nobody reads") << true;
  }

  void lostDisplayClosesThePort() {
    QFETCH(bool, stderrBroken);
    Pty pty;
    // A line the panel's own differs from in speed and in every mode.
    termios before{};
    QCOMPARE(::tcgetattr(pty.slaveFd(), &before), 0);
    before.c_iflag |= ICRNL;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG;
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    QCOMPARE(::tcsetattr(pty.slaveFd(), TCSANOW, &before), 0);
    QCOMPARE(::tcgetattr(pty.slaveFd(), &before), 0);
    // The pty was just made: a lock file naming it is one that a program
    // gone since left behind.
    for (const QString& stale : LockFilesOf(pty.slavePath())) {
      QVERIFY(QFile::remove(stale));
    }

    PanelOnDisplay run;
    const QString display = run.display();
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // A session bus of the test's own that nobody serves: without one libdbus
    // would try to start a bus through X11 where dbus-launch is installed, and
    // reach the desktop's where it runs.
    const QTemporaryDir busFolder;
    QVERIFY(busFolder.isValid());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busFolder.filePath("no-bus"));
    environment.remove("AT_SPI_BUS_ADDRESS");
    // The toolkit talks on standard error all through start-up.
    environment.insert("QT_LOGGING_RULES", "*.debug=true");
    run.panel.setProcessEnvironment(environment);
    int unread[2] = {-1, -1};
    if (stderrBroken) {
      QCOMPARE(::pipe2(unread, O_CLOEXEC), 0);
      ::close(unread[0]);
      run.panel.setChildProcessModifier([&unread] { ::dup2(unread[1], STDERR_FILENO); });
    }
    run.panel.start(QStringLiteral(PTY_PANEL_BIN), {pty.slavePath()});
    const bool started = run.panel.waitForStarted();
    if (stderrBroken) {
      ::close(unread[1]);
    }
    QVERIFY(started);
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
          said += run.panel.readAllStandardOutput();
          return said.endsWith('\n') || run.panel.state() != QProcess::Running;
        },
        60000));
    QCOMPARE(said, QByteArray("connected\n"));
    QCOMPARE(pty.read(9).size(), 9);
    QCOMPARE(LockFilesOf(pty.slavePath()).size(), 1);
    termios connected{};
    QCOMPARE(::tcgetattr(pty.slaveFd(), &connected), 0);
    QCOMPARE(::cfgetospeed(&connected), speed_t(B38400));
    QCOMPARE(connected.c_lflag & ICANON, tcflag_t(0));

    run.xvfb.kill();
    QVERIFY(run.xvfb.waitForFinished());
    QVERIFY(run.panel.waitForFinished(60000));
    QCOMPARE(run.panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(LockFilesOf(pty.slavePath()), QStringList());
    termios after{};
    QCOMPARE(::tcgetattr(pty.slaveFd(), &after), 0);
    QCOMPARE(::cfgetospeed(&after), ::cfgetospeed(&before));
    QCOMPARE(::cfgetispeed(&after), ::cfgetispeed(&before));
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
  }
};

QTEST_GUILESS_MAIN(TestDisplayLoss)
#include "tst_displayloss.moc"
