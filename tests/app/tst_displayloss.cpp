#include "PanelOnDisplay.h"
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

}  // namespace

class TestDisplayLoss : public QObject {
  Q_OBJECT

private slots:
  // The X server or the Wayland compositor gone while connected: the
  // program ends, yet the port is closed on the way, so no lock file stays
  // behind and the line has the settings it had before the panel took it. A
  // standard error that nobody reads costs nothing either, neither at
  // start-up nor at the end.
  void lostDisplayClosesThePort_data() {
    QTest::addColumn<DisplayServer>("kind");
    QTest::addColumn<bool>("stderrBroken");
    QTest::newRow("X11, standard error read") << DisplayServer::X11 << false;
    QTest::newRow("X11, standard error a pipe nobody reads") << DisplayServer::X11 << true;
    QTest::newRow("Wayland, standard error read") << DisplayServer::Wayland << false;
    QTest::newRow("Wayland, standard error a pipe nobody reads") << DisplayServer::Wayland << true;
  }

  void lostDisplayClosesThePort() {
    QFETCH(DisplayServer, kind);
    QFETCH(bool, stderrBroken);
    const QString missing = MissingFor(kind);
    if (!missing.isEmpty()) {
      // CI's machine is made with every package the tests need.
      if (qgetenv("CI") == "true") {
        QFAIL(qPrintable(missing + QStringLiteral(" is not installed")));
      }
      QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    }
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

    PanelOnDisplay run(kind);
    QVERIFY2(run.serve(), qPrintable("the display server did not start: " +
                                     QString::fromLocal8Bit(run.server.readAllStandardError())));
    QProcessEnvironment environment = run.environment();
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

    run.server.kill();
    QVERIFY(run.server.waitForFinished());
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
