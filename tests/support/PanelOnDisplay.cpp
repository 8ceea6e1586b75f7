/*
 * Runs a program on a private X11 or Wayland display server, so that a test can read what it
 * prints and, on X11, drive it with xdotool. The constructor cuts the environment off from the
 * desktop's buses, and serve() then starts the server and adds the display's address once the
 * server is ready. The panel has to be started by the caller, after serve(), because the
 * environment names no display of the test's before that. Waiting goes through QTest::qWaitFor,
 * which keeps the test's event loop turning and stops early when the awaited process ends.
 */
#include "PanelOnDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int SERVER_START_MS = 30000;
constexpr int PANEL_START_MS = 60000;

// Whether a server listens on the local socket at path: its file comes a
// moment before it listens.
bool Listens(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // The path has to leave room for a closing zero byte: with the 108 bytes Linux gives sun_path,
  // 107 is the longest that fits.
  if (name.size() >= qsizetype(sizeof address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A socket file that is bound but not yet listening refuses the connection, so only a successful
  // connect counts.
  const bool listens = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return listens;
}

}  // namespace

QString MissingFor(DisplayServer kind) {
  if (kind == DisplayServer::X11) {
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ? QStringLiteral("Xvfb (package xvfb)")
                                                                            : QString();
  }
  if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
    return QStringLiteral("weston (package weston)");
  }
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  // The plugin's file name has varying endings, hence the pattern; a missing platforms folder
  // lists as empty too.
  return platforms.entryList({QStringLiteral("libqwayland-*")}).isEmpty()
             ? QStringLiteral("Qt's Wayland platform plugin (package qt6-wayland)")
             : QString();
}

PanelOnDisplay::PanelOnDisplay(DisplayServer kind) : kind_(kind) {
  environment_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_.filePath("no-bus"));
  // Else Qt makes a runtime folder of its own under /tmp, which stays.
  environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
  // This would lead straight to the desktop's accessibility bus, past the session bus replaced
  // above.
  environment_.remove("AT_SPI_BUS_ADDRESS");
}

PanelOnDisplay::~PanelOnDisplay() {
  // The panel goes before the server it draws on. Both must end here, since runtime_ is destroyed
  // before the two QProcess members and its folder is still in use until then.
  for (QProcess* process : {&panel, &server}) {
    process->kill();
    process->waitForFinished();
  }
}

bool PanelOnDisplay::serve() {
  return runtime_.isValid() && (kind_ == DisplayServer::X11 ? serveX11() : serveWayland());
}

bool PanelOnDisplay::serveX11() {
  // With -displayfd the server picks a free display number itself and writes it to standard output
  // once it is ready: "99" and a newline become DISPLAY=:99.
  server.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "800x600x24"});
  QByteArray said;
  if (!server.waitForStarted() ||
      !QTest::qWaitFor(
          [&] {
            // The number may come in pieces, so only the newline shows that it is whole.
            said += server.readAllStandardOutput();
            return said.endsWith('\n') || server.state() != QProcess::Running;
          },
          SERVER_START_MS) ||
      !said.endsWith('\n')) {
    return false;
  }
  environment_.remove("WAYLAND_DISPLAY");
  environment_.insert("DISPLAY", QStringLiteral(":") + QString::fromLatin1(said.trimmed()));
  environment_.insert("QT_QPA_PLATFORM", "xcb");
  return true;
}

bool PanelOnDisplay::serveWayland() {
  // With the kiosk shell and no input method weston starts no client of its
  // own, which would outlive it for a while.
  QFile config(runtime_.filePath(QStringLiteral("weston.ini")));
  if (!config.open(QIODevice::WriteOnly) || config.write("[input-method]\npath=\n") < 0) {
    return false;
  }
  // Closing flushes QFile's buffer, so weston finds the text when it starts.
  config.close();
  const QString socket = QStringLiteral("quintrel-test-%1").arg(QCoreApplication::applicationPid());
  QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
  serverEnvironment.insert("XDG_RUNTIME_DIR", runtime_.path());
  serverEnvironment.remove("WAYLAND_DISPLAY");
  serverEnvironment.remove("DISPLAY");
  server.setProcessEnvironment(serverEnvironment);
  server.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--shell=kiosk-shell.so",
                                          "--socket=" + socket, "--config=" + config.fileName()});
  // The wait also succeeds when weston exits, so its state is checked once more afterwards.
  if (!server.waitForStarted() ||
      !QTest::qWaitFor([&] { return Listens(runtime_.filePath(socket)) || server.state() != QProcess::Running; },
                       SERVER_START_MS) ||
      server.state() != QProcess::Running) {
    return false;
  }
  // As a desktop's Wayland session starts a program: Qt picks Wayland by
  // itself.
  environment_.remove("DISPLAY");
  environment_.remove("QT_QPA_PLATFORM");
  environment_.insert("XDG_SESSION_TYPE", "wayland");
  environment_.insert("WAYLAND_DISPLAY", socket);
  return true;
}

// Empty when the panel did not start; without a closing newline when it ended or the time ran out
// first. What is read here is gone from the panel's output.
QByteArray PanelOnDisplay::firstLine() {
  QByteArray said;
  if (!panel.waitForStarted()) {
    return said;
  }
  (void)QTest::qWaitFor(
      [&] {
        said += panel.readAllStandardOutput();
        return said.endsWith('\n') || panel.state() != QProcess::Running;
      },
      PANEL_START_MS);
  return said;
}

QStringList PanelOnDisplay::xdotool(const QStringList& arguments) {
  QProcess tool;
  QProcessEnvironment onDisplay = QProcessEnvironment::systemEnvironment();
  onDisplay.insert("DISPLAY", environment_.value("DISPLAY"));
  tool.setProcessEnvironment(onDisplay);
  tool.start(QStringLiteral("xdotool"), arguments);
  tool.waitForFinished();
  // Skipping empty parts drops the one after the last newline; if xdotool could not start, the
  // list is empty.
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
