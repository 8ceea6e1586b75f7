#include "TestWindow.h"

#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

namespace {

// What the window's notifications said, in order.
class NotificationsShown : public QObject {
public:
  NotificationsShown() { qApp->installEventFilter(this); }
  ~NotificationsShown() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(watched);
      if (shown != nullptr && shown->role() == QAccessible::Notification) {
        said << shown->text(QAccessible::Name);
      }
    }
    return false;
  }
  QStringList said;
};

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
};

QTEST_MAIN(TestMotion)
#include "tst_motion.moc"
