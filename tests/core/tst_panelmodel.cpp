#include "FakePanelView.h"

#include "core/PanelModel.h"

#include <QtTest>

#include <random>

using quintrel::PanelModel;
using quintrel::PanelState;

namespace {

// The model as the window holds it after its start-up: ResetAll, then Store.
struct Panel {
  Panel() {
    view.attach(model);
    model.ResetAll();
    model.Store();
    view.toggleClicks = view.sliderNotifications = view.readoutWrites = 0;
  }

  void verifyInStep() const {
    std::string why;
    QVERIFY2(view.inStep(&why), why.c_str());
  }

  FakePanelView view;
  PanelModel model{view};
};

}  // namespace

class TestPanelModel : public QObject {
  Q_OBJECT

private slots:
  void freshStateIsZero() {
    FakePanelView view;
    const PanelModel model(view);
    const PanelState& state = model.state();
    QCOMPARE(state.ctrlBits, 0);
    QCOMPARE(state.storedCtrlBits, 0);
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      QCOMPARE(state.servoPos[i], 0);
      QCOMPARE(state.storedServoPos[i], 0);
    }
  }

  void startUpCentersAndStores() {
    Panel panel;
    const PanelState& state = panel.model.state();
    QCOMPARE(state.ctrlBits, 0);
    QCOMPARE(state.storedCtrlBits, 0);
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      QCOMPARE(state.servoPos[i], 154);
      QCOMPARE(state.storedServoPos[i], 154);
      QCOMPARE(panel.view.readouts[i], std::string(" 1504"));
    }
    panel.verifyInStep();
  }

  void togglesBuildCtrlBits_data() {
    QTest::addColumn<QList<int>>("clicked");
    QTest::addColumn<int>("bits");
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("output 2 alone") << QList<int>{1} << 2;
    QTest::newRow("outputs 1 and 8") << QList<int>{0, 7} << 129;
    QTest::newRow("all eight") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 255;
    QTest::newRow("all on, then all off") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7} << 0;
  }

  void togglesBuildCtrlBits() {
    QFETCH(QList<int>, clicked);
    QFETCH(int, bits);
    Panel panel;
    for (const int index : clicked) {
      panel.view.userClickToggle(index);
    }
    QCOMPARE(panel.model.state().ctrlBits, bits);
  }

  void sliderMoveRewritesEveryReadout() {
    Panel panel;
    panel.view.userMoveSlider(3, 160);
    QCOMPARE(panel.model.state().servoPos[3], 160);
    QCOMPARE(panel.view.readouts[3], std::string(" 1562"));
    QCOMPARE(panel.view.readoutWrites, quintrel::CHANNEL_COUNT);
    for (const int i : {0, 1, 2, 4, 5, 6, 7}) {
      QCOMPARE(panel.view.readouts[i], std::string(" 1504"));
    }
    panel.verifyInStep();
  }

  void recallRightAfterStartUpChangesNothing() {
    Panel panel;
    panel.model.Recall();
    QCOMPARE(panel.view.notifications(), 0);
    QCOMPARE(panel.model.state().ctrlBits, 0);
    panel.verifyInStep();
  }

  void recallBringsBackTheSnapshot() {
    Panel panel;
    panel.view.userMoveSlider(2, 180);
    panel.view.userClickToggle(1);
    panel.model.Recall();
    QCOMPARE(panel.view.sliders[2], 154);
    QCOMPARE(panel.model.state().servoPos[2], 154);
    QCOMPARE(panel.view.readouts[2], std::string(" 1504"));
    QVERIFY(!panel.view.toggles[1]);
    QCOMPARE(panel.model.state().ctrlBits, 0);
    panel.verifyInStep();
  }

  void storeResetRecall() {
    Panel panel;
    panel.view.userClickToggle(3);
    panel.view.userMoveSlider(0, 110);
    panel.model.Store();
    panel.model.ResetAll();
    QCOMPARE(panel.model.state().ctrlBits, 0);
    QCOMPARE(panel.model.state().storedCtrlBits, 8);
    panel.model.Recall();
    QCOMPARE(panel.model.state().ctrlBits, 8);
    QCOMPARE(panel.model.state().servoPos[0], 110);
    QCOMPARE(panel.view.sliders[0], 110);
    QVERIFY(panel.view.toggles[3]);
    panel.verifyInStep();
  }

  // Every toggle flips, so RecomputeCtrlBits runs eight times inside Recall,
  // each time seeing a mix of old and new toggles; the end must still be exact.
  void recallFlippingEveryToggle() {
    Panel panel;
    for (const int i : {0, 2, 5, 7}) {
      panel.view.userClickToggle(i);
    }
    panel.model.Store();  // 0xA5
    panel.model.ResetAll();
    for (const int i : {1, 3, 4, 6}) {
      panel.view.userClickToggle(i);  // 0x5A, the complement
    }
    panel.view.toggleClicks = 0;
    panel.model.Recall();
    QCOMPARE(panel.view.toggleClicks, 8);
    QCOMPARE(panel.model.state().ctrlBits, 0xA5);
    panel.verifyInStep();
  }

  void resetAllWhenAlreadyCentered() {
    Panel panel;
    panel.view.readouts.fill("stale");
    panel.model.ResetAll();
    QCOMPARE(panel.view.notifications(), 0);
    QCOMPARE(panel.view.readouts[5], std::string(" 1504"));
    panel.verifyInStep();
  }

  void resetAllClearsEverythingButTheSnapshot() {
    Panel panel;
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      panel.view.userClickToggle(i);
      panel.view.userMoveSlider(i, 102 + 13 * i);
    }
    panel.model.Store();
    const PanelState before = panel.model.state();
    panel.model.ResetAll();
    const PanelState& after = panel.model.state();
    QCOMPARE(after.ctrlBits, 0);
    QCOMPARE(after.storedCtrlBits, before.storedCtrlBits);
    QVERIFY(after.storedServoPos == before.storedServoPos);
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      QCOMPARE(after.servoPos[i], 154);
      QVERIFY(!panel.view.toggles[i]);
    }
    panel.verifyInStep();
  }

  void centerServoThroughTheNotificationAlone() {
    Panel panel;
    panel.view.userMoveSlider(4, 180);
    panel.view.sliderNotifications = 0;
    panel.model.CenterServo(4);
    QCOMPARE(panel.view.sliderNotifications, 1);
    QCOMPARE(panel.model.state().servoPos[4], 154);
    QCOMPARE(panel.view.readouts[4], std::string(" 1504"));
    panel.verifyInStep();

    panel.view.sliderNotifications = panel.view.readoutWrites = 0;
    panel.model.CenterServo(4);
    QCOMPARE(panel.view.notifications(), 0);
    QCOMPARE(panel.view.readoutWrites, 0);
  }

  void storeKeepsOnlyTheLastSnapshot() {
    Panel panel;
    panel.view.userMoveSlider(6, 200);
    panel.view.userClickToggle(6);
    panel.model.Store();
    panel.view.userMoveSlider(6, 120);
    panel.view.userClickToggle(6);
    panel.view.userClickToggle(0);
    panel.model.Store();
    panel.view.userMoveSlider(6, 150);
    panel.model.Recall();
    QCOMPARE(panel.model.state().servoPos[6], 120);
    QCOMPARE(panel.model.state().ctrlBits, 1);
    panel.verifyInStep();
  }

  void randomActionsKeepEverythingInStep() {
    Panel panel;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> index(0, quintrel::CHANNEL_COUNT - 1);
    std::uniform_int_distribution<int> value(quintrel::SERVO_MIN - 10, quintrel::SERVO_MAX + 10);
    for (int step = 0; step < 20000; ++step) {
      switch (action(random)) {
        case 0: case 1: case 2: panel.view.userClickToggle(index(random)); break;
        case 3: case 4: case 5: panel.view.userMoveSlider(index(random), value(random)); break;
        case 6: panel.model.Store(); break;
        case 7: panel.model.Recall(); break;
        case 8: panel.model.ResetAll(); break;
        default: panel.model.CenterServo(index(random)); break;
      }
      std::string why;
      if (!panel.view.inStep(&why)) {
        QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(QString::fromStdString(why))));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestPanelModel)
#include "tst_panelmodel.moc"
