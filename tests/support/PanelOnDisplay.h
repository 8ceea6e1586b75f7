#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

enum class DisplayServer { X11, Wayland };

// What a display server needs on this machine and lacks, as a sentence
// naming the package, or an empty text.
QString MissingFor(DisplayServer kind);

// The panel program as it runs, on a display server of the test's own:
// Xvfb, or weston without a screen, its socket in a runtime folder of the
// test's. Both processes are killed when it goes.
class PanelOnDisplay {
public:
  explicit PanelOnDisplay(DisplayServer kind = DisplayServer::X11);
  ~PanelOnDisplay();
  PanelOnDisplay(const PanelOnDisplay&) = delete;
  PanelOnDisplay& operator=(const PanelOnDisplay&) = delete;

  // Starts the server and waits until it serves; false where it does not.
  bool serve();
  // The environment to start the panel with: the server's display and
  // nothing of the desktop's, and a session bus of the test's own that
  // nobody serves, so that libdbus neither starts one through X11 nor
  // reaches the desktop's.
  QProcessEnvironment environment() const { return environment_; }
  // The panel's first line on standard output, or what it said before it ended.
  QByteArray firstLine();
  // xdotool on the X display; what it printed, each line one entry.
  QStringList xdotool(const QStringList& arguments);

  QProcess server;
  QProcess panel;

private:
  bool serveX11();
  bool serveWayland();

  const DisplayServer kind_;
  QTemporaryDir runtime_;
  QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};
