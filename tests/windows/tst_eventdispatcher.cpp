// The event loop on Windows under the transmit timer. The program's own,
// which waits on the timer itself: what Qt's loop delivers still arrives,
// the loop never goes to sleep while an event waits to be delivered, and it
// never sleeps where it would not see its handles. Qt's own, where the
// program's is not built for the Qt at hand: the timer's completion
// routines run in its wait, and it never sleeps with an event due either.

#include "app/EventDispatcher.h"
#include "link/GridSource.h"
#include "link/WaitingLoop.h"

#include <QtTest>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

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
#ifdef QUINTREL_OWN_EVENT_LOOP
    QCOMPARE(QAbstractEventDispatcher::instance()->objectName(), QStringLiteral("LeanEventDispatcher"));
    QVERIFY(WaitingLoop::installed() != nullptr);
#else
    QCOMPARE(QAbstractEventDispatcher::instance()->objectName(), QString());  // Qt's own, nameless
    QVERIFY(WaitingLoop::installed() == nullptr);
#endif
  }

  // Events are posted from the completion routine, from a Windows timer's
  // message, from a zero timer and from their own delivery. Whenever the
  // loop is about to block, each of them must have been delivered.
  void neverSleepsWithAnEventDue() {
    Receiver receiver;
    int blockedWithEventsDue = 0;
    int blocks = 0;
    const auto connection =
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
    disconnect(connection);  // it counts into this function's variables

    QCOMPARE(blockedWithEventsDue, 0);
  }

  // A message another thread sends is handled inside Qt's look at the
  // queue, which then finds nothing to dispatch. The loop must wait again
  // where it sees its handles, not where only a message would wake it.
  void waitsOnItsHandlesAfterASentMessage() {
#ifndef QUINTREL_OWN_EVENT_LOOP
    QSKIP("Qt's own loop waits on no handles of the program's");
#endif
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    QVERIFY(window != nullptr && event != nullptr);

    QEventLoop loop;
    bool fallbackFired = false;
    bool signalled = false;
    QTimer fallback;  // only a message wakes a loop that does not wait on the handle
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, &loop, [&] {
      fallbackFired = true;
      loop.quit();
    });
    WaitingLoop::installed()->waitOn(event, [&] {
      signalled = true;
      loop.quit();
    });
    std::thread sender;
    const auto connection =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [&] {
          if (!sender.joinable()) {
            sender = std::thread([window, event] {
              ::SendMessageW(window, WM_NULL, 0, 0);
              ::SetEvent(event);
            });
          }
        });
    fallback.start(30s);
    loop.exec();
    disconnect(connection);
    sender.join();
    WaitingLoop::installed()->stopWaitingOn(event);
    ::CloseHandle(event);
    ::DestroyWindow(window);

    QVERIFY(signalled);
    QVERIFY2(!fallbackFired, "the handle was seen only once a timer's message came");
  }

  // Windows' own modal loops (the system menu, a window dragged by its
  // title bar) wait where the timer's expiries are never seen, though Qt's
  // timers still fire there. One that says so as it starts has the grid's
  // points delivered again at once, not only once the watch, put off by
  // the expiries, finds them gone. Started just after a put-off, the watch
  // alone would leave about 26 points undelivered.
  void modalLoopThatSaysSoKeepsTheGrid() {
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    QVERIFY(window != nullptr);
    int expiries = 0;
    bool inModalLoop = false;
    std::vector<std::uint64_t> passedInLoop;
    const auto grid = GridSource::System();
    grid->setReceiver([&](std::uint64_t passed) {
      if (!inModalLoop) {
        ++expiries;
        return;
      }
      passedInLoop.push_back(passed);
      if (passedInLoop.size() == 3) {
        ::PostQuitMessage(0);
      }
    });
    grid->start(20ms);
    QTRY_VERIFY_WITH_TIMEOUT(expiries >= 26, 30000);
    // Sent by Windows to the window as its loop starts; Qt's look at the
    // queue hands it to the native event filters.
    ::PostMessageW(window, WM_ENTERMENULOOP, FALSE, 0);
    QCoreApplication::processEvents();
    inModalLoop = true;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {  // not alertable, as Windows' own loops
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    grid->stop();
    ::DestroyWindow(window);

    QCOMPARE(passedInLoop.size(), std::size_t(3));
    QVERIFY2(passedInLoop.front() < 13, qPrintable(QString::number(passedInLoop.front())));
  }
};

int main(int argc, char* argv[]) {
  UseOwnEventDispatcher();
  QGuiApplication app(argc, argv);
  TestEventDispatcher test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_eventdispatcher.moc"
