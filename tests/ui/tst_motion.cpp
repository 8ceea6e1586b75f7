#include "NotificationsShown.h"
#include "SimplePose.h"
#include "TestWindow.h"

#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

namespace {

// The frames that have come in so far, as hexadecimal text.
QByteArrayList FramesSoFar(Pty& pty, QByteArray& rest) {
  rest += pty.readAvailable();
  QByteArrayList frames;
  while (rest.size() >= 9) {
    frames << rest.left(9).toHex(' ');
    rest.remove(0, 9);
  }
  return frames;
}

// The grids that tick besides the link's own transmit timer.
int OtherGridsRunning(const Window& w) {
  int running = 0;
  for (const TransmitTimer* timer : w.form->findChildren<TransmitTimer*>()) {
    running += timer != w.timer() && timer->isActive() ? 1 : 0;
  }
  return running;
}

}  // namespace

class TestMotion : public QObject {
  Q_OBJECT

private slots:
  void motionMenuFollowsThePortMenu() {
    Window w;
    const QList<QAction*> bar = w.form->menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[1]->menu(), w.get<QMenu>("mnuPort"));
    QCOMPARE(bar[2]->menu(), w.get<QMenu>("mnuMotion"));
    QCOMPARE(bar[2]->text(), QStringLiteral("&Motion"));
    // The speed and the park, then the Poses window behind a separator.
    const QList<QAction*> motion = w.get<QMenu>("mnuMotion")->actions();
    QCOMPARE(motion.size(), 4);
    QCOMPARE(motion[0]->text(), QStringLiteral("Speed &Limit"));
    QCOMPARE(motion[0]->menu(), w.get<QMenu>("mnuMotionLimit"));
    QCOMPARE(motion[1]->text(), QStringLiteral("&Park and Disconnect"));
    QVERIFY(motion[2]->isSeparator());
    QCOMPARE(motion[3], w.action("mnuMotionPoses"));
    const QList<QAction*> limits = w.get<QMenu>("mnuMotionLimit")->actions();
    const QStringList texts{"&Off", "2000 µs/s", "1000 µs/s", "500 µs/s", "250 µs/s"};
    QCOMPARE(limits.size(), texts.size());
    for (qsizetype n = 0; n < limits.size(); ++n) {
      QCOMPARE(limits[n]->text(), texts[n]);
      QVERIFY(limits[n]->isCheckable());
      QCOMPARE(limits[n]->isChecked(), n == 0);  // Off at every start
      QVERIFY(limits[n]->actionGroup() != nullptr && limits[n]->actionGroup()->isExclusive());
    }
  }

  void parkIsOfferedOnlyWhileConnected() {
    REQUIRE_PTY();
    Window w;
    QAction* park = w.action("mnuMotionPark");
    QVERIFY(!park->isEnabled());
    park->trigger();
    QVERIFY(!w.form->link().parking());
    w.action("mnuPortConnect")->trigger();
    QVERIFY(park->isEnabled());
    w.action("mnuPortConnect")->trigger();
    QVERIFY(!park->isEnabled());
  }

  // A limit chosen from the keyboard: the readout shows the slider's value
  // at once, the frames bring the servo there one step at a time.
  void limitChosenFromTheKeyboardSlowsTheServo() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    QVERIFY(w.menuKeys(Qt::Key_M, "mnuMotion", Qt::Key_L));
    QMenu* limits = w.get<QMenu>("mnuMotionLimit");
    QTRY_VERIFY(limits->isVisible());
    for (int n = 0; n < 4; ++n) {
      QTest::keyClick(limits, Qt::Key_Down);
    }
    QTest::keyClick(limits, Qt::Key_Return);
    QVERIFY(w.action("mnuMotionLimit250")->isChecked());
    QVERIFY(!w.action("mnuMotionLimitOff")->isChecked());

    w.action("mnuPortConnect")->trigger();
    QScrollBar* bar = w.slider(0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp);  // 159
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1553"));
    QCOMPARE(w.state().servoPos[0], 159);
    QByteArray rest;
    QByteArrayList frames;
    QVERIFY(QTest::qWaitFor([&] {
      frames += FramesSoFar(*w.ptys[0], rest);
      return !frames.isEmpty() && frames.last() == "00 9f 9a 9a 9a 9a 9a 9a 9a";
    }));
    // 0.512 steps a frame: never two steps at once, never three frames
    // without one, five steps in all.
    const QByteArrayList steps{"00 9a 9a 9a 9a 9a 9a 9a 9a", "00 9b 9a 9a 9a 9a 9a 9a 9a",
                               "00 9c 9a 9a 9a 9a 9a 9a 9a", "00 9d 9a 9a 9a 9a 9a 9a 9a",
                               "00 9e 9a 9a 9a 9a 9a 9a 9a", "00 9f 9a 9a 9a 9a 9a 9a 9a"};
    qsizetype step = 0;
    int standing = 0;
    for (const QByteArray& frame : frames) {
      if (frame != steps[step]) {
        QCOMPARE(frame, steps[++step]);
        standing = 0;
      } else if (step > 0 && step < 5) {
        QVERIFY2(++standing < 2, "three frames without a step");
      }
    }
  }

  void parkFromTheKeyboardEndsCentredAndDisconnects() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    NotificationsShown news;
    QScrollBar* bar = w.slider(0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp);
    QTest::keyClick(bar, Qt::Key_PageUp);  // 164
    Click(w.toggle(0));
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("01 a4 9a 9a 9a 9a 9a 9a 9a"));
    QVERIFY(w.menuKeys(Qt::Key_M, "mnuMotion", Qt::Key_P));
    QTRY_COMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QVERIFY(!w.form->serialPort().portOpen());
    QVERIFY(!w.action("mnuMotionPark")->isEnabled());
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    const QByteArray line = w.ptys[0]->readAvailable().toHex(' ');
    QVERIFY2(line.endsWith("00 a0 9a 9a 9a 9a 9a 9a 9a 00 9e 9a 9a 9a 9a 9a 9a 9a 00 9c 9a 9a 9a 9a 9a 9a 9a "
                           "00 9a 9a 9a 9a 9a 9a 9a 9a"),
             line.constData());
    QCOMPARE(news.said.last(), QStringLiteral("Parked, disconnected"));
    // The sliders and toggles are the user's, as they were.
    QCOMPARE(bar->value(), 164);
    QVERIFY(w.toggle(0)->isChecked());
  }

  void sliderMoveCancelsThePark() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);  // 205
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("00 cd 9a 9a 9a 9a 9a 9a 9a"));
    w.action("mnuMotionPark")->trigger();
    QVERIFY(w.form->link().parking());
    QTest::keyClick(bar, Qt::Key_Down);  // 204
    QVERIFY(!w.form->link().parking());
    // No limit: the servo follows the slider at once again.
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9).toHex(' ') == "00 cc 9a 9a 9a 9a 9a 9a 9a"; }));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel [Connected]"));
    QVERIFY(w.form->serialPort().portOpen());
  }

  // Disconnected, on the player's own grid: the sliders, readouts and
  // toggles follow, a screen reader hears each step, and once it has
  // finished nothing ticks.
  void playWhileDisconnectedMovesTheSliders() {
    Window w;
    QVERIFY(w.showAndActivate());
    NotificationsShown news;
    QSignalSpy steps(w.form.get(), &frmMain::sequenceStepStarted);
    QSignalSpy stopped(w.form.get(), &frmMain::sequenceStopped);
    QSignalSpy moves(w.slider(0), &QScrollBar::valueChanged);
    QCOMPARE(OtherGridsRunning(w), 0);
    w.form->play({PoseOf(0x01, 164, 100, 0), PoseOf(0x02, 144, 100, 0)}, false);
    QVERIFY(w.form->isPlaying());
    QVERIFY(w.toggle(0)->isChecked());
    QCOMPARE(news.said, QStringList{"Playing Pose 1 of 2"});
    QCOMPARE(OtherGridsRunning(w), 1);
    QTRY_VERIFY(!w.form->isPlaying());
    // One value per tick: 100 ms of travel is five.
    QList<int> values;
    for (const QList<QVariant>& move : moves) {
      values << move.at(0).toInt();
    }
    QCOMPARE(values, (QList<int>{156, 158, 160, 162, 164, 160, 156, 152, 148, 144}));
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1406"));
    QVERIFY(!w.toggle(0)->isChecked());
    QVERIFY(w.toggle(1)->isChecked());
    QCOMPARE(w.state().ctrlBits, 0x02);
    QCOMPARE(news.said, (QStringList{"Playing Pose 1 of 2", "Playing Pose 2 of 2", "Finished"}));
    QCOMPARE(steps.count(), 2);
    QCOMPARE(steps.at(1), (QList<QVariant>{1, false}));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(OtherGridsRunning(w), 0);
    QVERIFY(!w.timer()->isActive());
  }

  void usersChangeStopsThePlay_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another slider") << "slider";
    QTest::newRow("a toggle") << "toggle";
    QTest::newRow("Reset All") << "reset";
  }

  void usersChangeStopsThePlay() {
    QFETCH(QString, change);
    Window w;
    QVERIFY(w.showAndActivate());
    NotificationsShown news;
    QSignalSpy stopped(w.form.get(), &frmMain::sequenceStopped);
    w.form->play({PoseOf(0x00, 205, 10000, 0)}, true);
    QTRY_VERIFY(w.slider(0)->value() > SERVO_CENTER);
    if (change == "slider") {
      w.slider(2)->setFocus();
      QTest::keyClick(w.slider(2), Qt::Key_Up);
    } else if (change == "toggle") {
      Click(w.toggle(3));
    } else {
      Click(w.get<QPushButton>("cmdReset"));
    }
    QVERIFY(!w.form->isPlaying());
    QCOMPARE(stopped.count(), 1);
    QVERIFY(news.said.contains("Stopped"));
    QCOMPARE(OtherGridsRunning(w), 0);
    if (change != "reset") {
      QVERIFY(w.slider(0)->value() > SERVO_CENTER);  // kept where it was reached
    }
  }

  // Connected, the player steps on the transmit tick: each frame carries
  // the next value, and the player's own grid rests. Disconnected again, it
  // takes over.
  void playFollowsTheConnection() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.form->play({PoseOf(0x01, 205, 2040, 0)}, false);  // a step every 40 ms
    QTRY_VERIFY(w.slider(0)->value() > SERVO_CENTER + 1);
    QCOMPARE(OtherGridsRunning(w), 1);
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(OtherGridsRunning(w), 0);
    const int from = w.slider(0)->value();
    QByteArray rest;
    QList<int> sent;
    QVERIFY(QTest::qWaitFor([&] {
      for (const QByteArray& frame : FramesSoFar(*w.ptys[0], rest)) {
        sent << frame.mid(3, 2).toInt(nullptr, 16);
      }
      return sent.size() >= 10;
    }));
    // Never back, and on the way: the values of each frame are the link's
    // tests' business.
    for (qsizetype k = 0; k < sent.size(); ++k) {
      QVERIFY2(sent[k] >= (k == 0 ? from : sent[k - 1]), qPrintable(QStringLiteral("frame %1").arg(k)));
    }
    QVERIFY(sent.last() > from);
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(OtherGridsRunning(w), 1);
    const int disconnectedAt = w.slider(0)->value();
    QTRY_VERIFY(w.slider(0)->value() > disconnectedAt);
    w.form->stop();
    QCOMPARE(OtherGridsRunning(w), 0);
  }
};

QTEST_MAIN(TestMotion)
#include "tst_motion.moc"
