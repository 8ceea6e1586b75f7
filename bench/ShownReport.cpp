/*
 * Watches the whole application's events for its first exposed window and prints a single line
 * about it. The filter only stamps the time; the printing waits for the event loop's next turn,
 * and the program ends after that if asked. The application object must exist before the watcher
 * is installed, and it owns the watcher as its parent.
 */
#include "ShownReport.h"

#include "Clock.h"
#include "SelfStatus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// Watches every event of the program for the first exposure of a window.
class ShownWatcher : public QObject {
public:
  ShownWatcher(std::function<QPoint()> dragAt, bool quit)
      : QObject(QCoreApplication::instance()), dragAt_(std::move(dragAt)), quit_(quit) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    // shownAt_ doubles as the flag that the report is under way, so later exposures are ignored.
    if (shownAt_ == 0 && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      shownAt_ = MonotonicNs();
      // Once the exposure's paint, which follows this filter, is done.
      QTimer::singleShot(0, this, [this, window] { report(window->size()); });
    }
    // Nothing is filtered out: the window still gets its expose event and paints.
    return false;
  }

private:
  void report(QSize size) {
    const QPoint at = dragAt_();
    std::printf("shown %lld %d %d %d %d %ld\n", static_cast<long long>(shownAt_), size.width(), size.height(), at.x(),
                at.y(), PeakRssKb());
    // Standard output to a pipe is fully buffered, and a reader waiting for this line would not
    // get it until the program ended.
    std::fflush(stdout);
    if (quit_) {
      QCoreApplication::exit(0);
    }
  }

  std::function<QPoint()> dragAt_;
  bool quit_;
  std::int64_t shownAt_ = 0;
};

}  // namespace

void ReportWhenShown(std::function<QPoint()> dragAt, bool quit) {
  QCoreApplication::instance()->installEventFilter(new ShownWatcher(std::move(dragAt), quit));
}
