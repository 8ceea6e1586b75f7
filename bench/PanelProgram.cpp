// quintrel-bench-panel [--report] [--once] [LINE]: the program as its users
// start it, on the ports it lists itself, or with COM1 on LINE, connected
// through the menu once it is up. --report says when the window is first
// shown (ShownReport.h), a drag starting on the first slider's thumb;
// --once then ends the program.

#include "SenderLine.h"
#include "ShownReport.h"

#include "app/Panel.h"
#include "ui/ObjectNames.h"
#include "ui/ServoSlider.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <string>

using namespace quintrel;

namespace {

bool report = false;
bool once = false;

QPoint FirstThumb() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* slider = window->findChild<ServoSlider*>(names::Slider(0))) {
      return slider->mapToGlobal(slider->visualRect(QStyle::SC_ScrollBarSlider).center());
    }
  }
  return {};
}

// Runs as the program's QApplication is made, before its window.
void WatchForTheWindow() {
  if (report) {
    ReportWhenShown(FirstThumb, once);
  }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForTheWindow)

int main(int argc, char* argv[]) {
  QString line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--report") {
      report = true;
    } else if (arg == "--once") {
      once = true;
    } else {
      line = QString::fromLocal8Bit(argv[i]);
    }
  }
  DieWithParent();
  int programOnly = 1;
  if (line.isEmpty()) {
    return RunPanel(programOnly, argv, SystemPortTable);
  }
  return RunPanel(programOnly, argv, [&line] {
    QTimer::singleShot(0, [] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* item = window->findChild<QAction*>(QStringLiteral("mnuPortConnect"))) {
          item->trigger();
          return;
        }
      }
    });
    return PortTable{PortEntry{line, QStringLiteral("bench")}, {}, {}, {}};
  });
}
