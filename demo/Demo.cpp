#include "demo/Demo.h"

#include "board/BoardWindow.h"
#include "ui/frmMain.h"

#include <QEvent>
#include <QTimer>

namespace quintrel {

namespace {

constexpr std::chrono::milliseconds BESIDE_PANEL_DELAY{200};

}  // namespace

Demo::Demo(PortTable ports, std::ostream* log) {
  ports[0] = {line_.slavePath(), QStringLiteral("Virtual board")};
  panel_ = std::make_unique<frmMain>(ports);
  board_ = std::make_unique<BoardWindow>(line_.masterFd(), log);
  panel_->installEventFilter(this);
  board_->installEventFilter(this);
}

Demo::~Demo() = default;

void Demo::show() {
  // The board has nothing to focus: the panel is shown last and asks for
  // the keyboard, so Tab and Alt+P work from the start.
  board_->show();
  panel_->show();
  panel_->activateWindow();
  // Beside the panel once the window manager has framed and placed it.
  QTimer::singleShot(BESIDE_PANEL_DELAY, board_.get(),
                     [this] { board_->move(panel_->frameGeometry().topRight() + QPoint(12, 0)); });
}

bool Demo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && (watched == panel_.get() || watched == board_.get())) {
    // After the window's own close handling, which closes the port.
    QMetaObject::invokeMethod(this, &Demo::finished, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quintrel
