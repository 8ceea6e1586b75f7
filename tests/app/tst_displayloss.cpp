#include "Pty.h"
#include "SerialLockFolders.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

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

enum class Server { X11, Wayland };

// Whether a server listens on the local socket at path: its file comes a
// moment before it listens.
bool Listens(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (name.size() >= qsizetype(sizeof address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, name.constData(), name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool listens = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return listens;
}

// What a row's display server needs on this machine, or an empty text.
QString MissingFor(Server server) {
  if (server == Server::X11) {
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ? QStringLiteral("Xvfb (package xvfb)")
                                                                            : QString();
  }
  if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
    return QStringLiteral("weston (package weston)");
  }
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  return platforms.entryList({QStringLiteral("libqwayland-*")}).isEmpty()
             ? QStringLiteral("Qt's Wayland platform plugin (package qt6-wayland)")
             : QString();
}

// The panel program as it runs, on a display server of its own, COM1 on the
// test's pty: Xvfb, or weston without a screen, its socket in a runtime
// folder of the test's.
class PanelOnDisplay {
public:
  explicit PanelOnDisplay(Server kind) : kind_(kind) {}
  ~PanelOnDisplay() {
    for (QProcess* process : {&panel, &server}) {
      process->kill();
      process->waitForFinished();
    }
  }

  // Starts the server and puts what reaches it into the panel's
  // environment; false where it does not come up.
  bool serve(QProcessEnvironment& environment) {
    return kind_ == Server::X11 ? serveX11(environment) : serveWayland(environment);
  }

  QProcess server;
  QProcess panel;

private:
  bool serveX11(QProcessEnvironment& environment) {
    server.start(QStringLiteral("Xvfb"),
                 {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "800x600x24"});
    QByteArray said;
    if (!server.waitForStarted() ||
        !QTest::qWaitFor(
            [&] {
              said += server.readAllStandardOutput();
              return said.endsWith('\n') || server.state() != QProcess::Running;
            },
            30000) ||
        !said.endsWith('\n')) {
      return false;
    }
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", QStringLiteral(":") + QString::fromLatin1(said.trimmed()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return true;
  }

  bool serveWayland(QProcessEnvironment& environment) {
    if (!runtime_.isValid()) {
      return false;
    }
    // With the kiosk shell and no input method weston starts no client of
    // its own, which would outlive it for a while.
    QFile config(runtime_.filePath(QStringLiteral("weston.ini")));
    if (!config.open(QIODevice::WriteOnly) || config.write("[input-method]\npath=\n") < 0) {
      return false;
    }
    config.close();
    const QString socket = QStringLiteral("quintrel-test-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    serverEnvironment.insert("XDG_RUNTIME_DIR", runtime_.path());
    serverEnvironment.remove("WAYLAND_DISPLAY");
    serverEnvironment.remove("DISPLAY");
    server.setProcessEnvironment(serverEnvironment);
    server.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--shell=kiosk-shell.so",
                                            "--socket=" + socket, "--config=" + config.fileName()});
    if (!server.waitForStarted() ||
        !QTest::qWaitFor([&] { return Listens(runtime_.filePath(socket)) || server.state() != QProcess::Running; },
                         30000) ||
        server.state() != QProcess::Running) {
      return false;
    }
    // As a desktop's Wayland session starts a program: Qt picks Wayland by
    // itself.
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("XDG_SESSION_TYPE", "wayland");
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.insert("WAYLAND_DISPLAY", socket);
    return true;
  }

  Server kind_;
  QTemporaryDir runtime_;
};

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
    QTest::addColumn<Server>("kind");
    QTest::addColumn<bool>("stderrBroken");
    QTest::newRow("X11, standard error read") << Server::X11 << false;
    QTest::newRow("X11, standard error a pipe nobody reads") << Server::X11 << true;
    QTest::newRow("Wayland, standard error read") << Server::Wayland << false;
    QTest::newRow("Wayland, standard error a pipe nobody reads") << Server::Wayland << true;
  }

  void lostDisplayClosesThePort() {
    QFETCH(Server, kind);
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool served = run.serve(environment);
    QVERIFY2(served, qPrintable("the display server did not start: " +
                                QString::fromLocal8Bit(run.server.readAllStandardError())));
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
