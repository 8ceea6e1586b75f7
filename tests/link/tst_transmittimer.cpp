#include "link/TransmitTimer.h"

#include <QtTest>

#include <thread>

using quintrel::GridSource;
using quintrel::TransmitTimer;
using namespace std::chrono_literals;

namespace {

// The same behaviour on the platform's own grid source and on the portable one.
void AddSources() {
  QTest::addColumn<bool>("portable");
  QTest::newRow("system") << false;
  QTest::newRow("portable") << true;
}

std::unique_ptr<TransmitTimer> MakeTimer(bool portable) {
  return std::make_unique<TransmitTimer>(20ms, 17ms, portable ? GridSource::Portable() : GridSource::System());
}

}  // namespace

class TestTransmitTimer : public QObject {
  Q_OBJECT

private slots:
  void ticksUntilStopped_data() { AddSources(); }

  void ticksUntilStopped() {
    QFETCH(bool, portable);
    const auto made = MakeTimer(portable);
    TransmitTimer& timer = *made;
    QSignalSpy ticks(&timer, &TransmitTimer::timeout);
    QVERIFY(!timer.isActive());
    const auto started = std::chrono::steady_clock::now();
    timer.start();
    QVERIFY(timer.isActive());
    QTRY_VERIFY(ticks.count() >= 3);
    timer.stop();
    QVERIFY(!timer.isActive());
    // Never more ticks than whole intervals have passed.
    QVERIFY(ticks.count() <= (std::chrono::steady_clock::now() - started) / 20ms);
    const qsizetype stopped = ticks.count();
    // Expirations that fall due while the thread is busy, then stopped,
    // must not tick afterwards.
    timer.start();
    std::this_thread::sleep_for(45ms);
    timer.stop();
    QCoreApplication::processEvents();
    QCOMPARE(ticks.count(), stopped);
  }

  void restartsOneIntervalLater_data() { AddSources(); }

  void restartsOneIntervalLater() {
    QFETCH(bool, portable);
    const auto made = MakeTimer(portable);
    TransmitTimer& timer = *made;
    QSignalSpy ticks(&timer, &TransmitTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait());
    timer.stop();
    const auto restarted = std::chrono::steady_clock::now();
    timer.start();
    QVERIFY(ticks.wait());
    timer.stop();
    QCOMPARE(ticks.count(), 2);
    // Never early: a tick comes a whole interval after the start.
    QVERIFY(std::chrono::steady_clock::now() - restarted >= 20ms);
  }

  // However long the last connection lasted, a restarted timer keeps step
  // with a fresh one started beside it: its first tick comes with the
  // fresh one's first, one interval after start(). Judged by counting the
  // fresh timer's ticks, so a slow machine cannot fail it.
  void restartAfterManyTicksKeepsStepWithAFreshTimer_data() { AddSources(); }

  void restartAfterManyTicksKeepsStepWithAFreshTimer() {
    QFETCH(bool, portable);
    const auto made = MakeTimer(portable);
    TransmitTimer& timer = *made;
    QSignalSpy ticks(&timer, &TransmitTimer::timeout);
    timer.start();
    QTRY_VERIFY(ticks.count() >= 10);
    timer.stop();

    const auto fresh = MakeTimer(portable);
    QSignalSpy freshTicks(fresh.get(), &TransmitTimer::timeout);
    qsizetype freshAtFirst = -1;
    QObject context;
    connect(&timer, &TransmitTimer::timeout, &context, [&] {
      if (freshAtFirst < 0) freshAtFirst = freshTicks.count();
    });
    timer.start();
    fresh->start();
    QTRY_VERIFY(freshAtFirst >= 0 && freshTicks.count() >= 2);
    timer.stop();
    fresh->stop();
    // Due at the same moment: the fresh one may come just before it, never
    // a whole tick before.
    QVERIFY2(freshAtFirst <= 1, qPrintable(QStringLiteral("%1 fresh ticks came first").arg(freshAtFirst)));
  }

  // A thread busy across several periods gets one tick, not a burst of them,
  // and the tick after it keeps the minimum spacing.
  void aBusyThreadGetsOneTickThenTheSpacing_data() { AddSources(); }

  void aBusyThreadGetsOneTickThenTheSpacing() {
    QFETCH(bool, portable);
    const auto made = MakeTimer(portable);
    TransmitTimer& timer = *made;
    std::vector<std::chrono::steady_clock::time_point> at;
    connect(&timer, &TransmitTimer::timeout, [&] { at.push_back(std::chrono::steady_clock::now()); });
    timer.start();
    std::this_thread::sleep_for(75ms);  // the thread is busy: three expirations pile up
    QTRY_VERIFY(at.size() >= 3);
    timer.stop();
    // The handler stamps a little after the timer does; allow for that.
    for (std::size_t k = 1; k < at.size(); ++k) {
      QVERIFY2(at[k] - at[k - 1] >= 16ms, qPrintable(QString::number(k)));
    }
  }
};

QTEST_GUILESS_MAIN(TestTransmitTimer)
#include "tst_transmittimer.moc"
