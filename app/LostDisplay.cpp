#include "app/LostDisplay.h"

#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quintrel {

namespace {

frmMain* windowAtExit = nullptr;
QtMessageHandler previousHandler = nullptr;

// Far longer than the main thread needs to notice, short enough that a
// stuck one still lets the program end.
constexpr std::chrono::seconds mainThreadGrace{10};

void ReleasePort() {
  if (windowAtExit != nullptr) {
    windowAtExit->releasePort();
  }
}

// Qt 6.4's Wayland client (its texts checked on 6.4.2) warns so on a lost
// compositor and then calls _exit(1). From 6.5 on, Qt can instead reconnect
// to a restarted compositor (QT_WAYLAND_RECONNECT=1), and its texts and way
// out were not checked: the hook, which gives the port up for good, is left
// out there. A lost compositor then ends the program as Qt sees fit, the
// port closed by the system alone (its lock file stale, the line's settings
// not restored).
constexpr bool HOOK_WAYLAND_LOSS = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

bool WaylandConnectionLost(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && message.startsWith(QLatin1StringView("The Wayland connection "));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!WaylandConnectionLost(type, message)) {
    previousHandler(type, context, message);
    return;
  }
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    ReleasePort();
    previousHandler(type, context, message);
    return;
  }
  // Qt's thread for frame callbacks often finds the loss first. The port is
  // the main thread's alone, and the main thread finds the same loss a
  // moment later and comes here too; until then this thread holds off the
  // toolkit's _exit.
  previousHandler(type, context, message);
  std::this_thread::sleep_for(mainThreadGrace);
}

}  // namespace

LostDisplay::LostDisplay(frmMain& window) {
  static const bool registered = std::atexit(ReleasePort) == 0;
  (void)registered;
  windowAtExit = &window;
  if constexpr (HOOK_WAYLAND_LOSS) {
    previousHandler = qInstallMessageHandler(OnMessage);
  }
}

LostDisplay::~LostDisplay() {
  if constexpr (HOOK_WAYLAND_LOSS) {
    qInstallMessageHandler(previousHandler);
  }
  windowAtExit = nullptr;
}

}  // namespace quintrel
