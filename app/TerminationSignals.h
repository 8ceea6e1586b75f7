#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace quintrel {

// SIGTERM, SIGINT and SIGHUP (logout, a closed terminal, Ctrl+C) close the
// window the normal way, so the port is closed and no frame follows. The
// handler only writes a byte to a pipe; the window closes in the event loop.
// One file per platform: TerminationSignalsUnix.cpp, and
// TerminationSignalsWindows.cpp, where it does nothing, as Windows asks the
// window itself to close.
class TerminationSignals : public QObject {
  Q_OBJECT

public:
  explicit TerminationSignals(QWidget& window);
  ~TerminationSignals() override;

private:
  void received();

  QWidget& window_;
  QSocketNotifier* notifier_ = nullptr;
};

// A standard error nobody reads any more (a closed pipe, a gone terminal)
// must not end the program at the first message the toolkit prints: writes
// to it fail instead of raising SIGPIPE.
void IgnoreBrokenPipe();

}  // namespace quintrel
