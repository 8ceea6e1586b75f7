#include "board/Demo.h"

#include "board/BoardWindow.h"
#include "ui/frmMain.h"

#include <QEvent>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace quintrel {

namespace {

constexpr std::chrono::milliseconds BESIDE_PANEL_DELAY{200};

}  // namespace

Demo::Demo(PortTable ports, std::ostream* log) {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("could not open a pseudo-terminal for the virtual board");
  }
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The slave stays open here too, so the master never reads a hang-up
  // while the panel is disconnected.
  lineDevice_ = QString::fromLocal8Bit(name);

  ports[0] = {lineDevice_, QStringLiteral("Virtual board")};
  panel_ = std::make_unique<frmMain>(ports);
  board_ = std::make_unique<BoardWindow>(master_, log);
  panel_->installEventFilter(this);
  board_->installEventFilter(this);
}

Demo::~Demo() {
  board_.reset();
  panel_.reset();
  ::close(master_);
  ::close(slave_);
}

void Demo::show() {
  panel_->show();
  board_->show();
  // Beside the panel once the window manager has framed and placed it.
  QTimer::singleShot(BESIDE_PANEL_DELAY, board_.get(), [this] {
    board_->move(panel_->frameGeometry().topRight() + QPoint(12, 0));
  });
}

bool Demo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && (watched == panel_.get() || watched == board_.get())) {
    // After the window's own close handling, which closes the port.
    QMetaObject::invokeMethod(this, &Demo::finished, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quintrel
