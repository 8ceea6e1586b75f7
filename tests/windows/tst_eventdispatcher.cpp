// The program's own event loop on Windows under the transmit timer's
// completion routines: what Qt's loop delivers still arrives, and the loop
// never goes to sleep while an event of its own waits to be delivered.

#include "app/EventDispatcher.h"
#include "link/GridSource.h"

#include <QtTest>

#include <chrono>

using namespace quintrel;
using namespace std::chrono_literals;

namespace {

const QEvent::Type CHAINED = QEvent::Type(QEvent::User + 1);

// Counts the events posted to it and those it has been given; every other
// one it is given posts the next, so some are posted while posted events are
// being delivered.
class Receiver : public QObject {
public:
  void post() {
    ++posted;
    QCoreApplication::postEvent(this, new QEvent(CHAINED));
  }
  bool event(QEvent* e) override {
    if (e->type() != CHAINED) {
      return QObject::event(e);
    }
    if (++delivered % 2 == 1) {
      post();
    }
    return true;
  }

  int posted = 0;
  int delivered = 0;
};

}  // namespace

class TestEventDispatcher : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QCOMPARE(QAbstractEventDispatcher::instance()->objectName(), QStringLiteral("LeanEventDispatcher"));
  }

  // Events are posted from the completion routine, from a Windows timer's
  // message, from a zero timer and from their own delivery. Whenever the
  // loop is about to block, each of them must have been delivered.
  void neverSleepsWithAnEventDue() {
    Receiver receiver;
    int blockedWithEventsDue = 0;
    int blocks = 0;
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [&] {
      ++blocks;
      if (receiver.delivered != receiver.posted) {
        ++blockedWithEventsDue;
      }
    });

    QEventLoop loop;
    int ticks = 0;
    const auto grid = GridSource::System();
    grid->setReceiver([&](std::uint64_t) {
      receiver.post();
      if (++ticks % 3 == 0) {
        QTimer::singleShot(0, &receiver, [&] { receiver.post(); });
      }
      // A loaded machine's late thread meets an expiry before it blocks.
      if (ticks >= 150 && blocks >= 150) {
        loop.quit();
      }
    });
    QTimer windowsTimer;  // a coarse one of 30 ms comes as a Windows timer message
    windowsTimer.setTimerType(Qt::CoarseTimer);
    connect(&windowsTimer, &QTimer::timeout, &receiver, &Receiver::post);
    windowsTimer.start(30ms);
    grid->start(20ms);
    loop.exec();
    grid->stop();

    QCOMPARE(blockedWithEventsDue, 0);
  }
};

int main(int argc, char* argv[]) {
  UseOwnEventDispatcher();
  QGuiApplication app(argc, argv);
  TestEventDispatcher test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_eventdispatcher.moc"
