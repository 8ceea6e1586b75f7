/*
 * Puts a message handler in front of Qt's while the application object is being built. Messages
 * that are not fatal go on to the handler it replaced; a fatal one becomes a short note on stderr
 * and exit status 1. DisplayOpened() puts the earlier handler back.
 */
#include "app/DisplayCheck.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace quintrel {

namespace {

QtMessageHandler previousHandler = nullptr;

const char* OrUnset(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : "not set";
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    previousHandler(type, context, message);
    return;
  }
  std::fprintf(stderr,
               "quintrel: no display could be opened (DISPLAY is %s, WAYLAND_DISPLAY is %s).\n"
               "Start Quintrel from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to one you can reach.\n",
               OrUnset("DISPLAY"), OrUnset("WAYLAND_DISPLAY"));
  std::fflush(stderr);
  // Returning from a fatal message would let Qt abort. _Exit skips atexit handlers and static
  // destructors and need not flush stdio, hence the fflush before it.
  std::_Exit(1);
}

}  // namespace

void ExitPlainlyWithoutDisplay() { previousHandler = qInstallMessageHandler(OnMessage); }

void DisplayOpened() { qInstallMessageHandler(previousHandler); }

}  // namespace quintrel
