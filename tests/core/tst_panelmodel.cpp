/*
 * Drives PanelModel through FakePanelView, which answers a changed control by calling back into
 * the model, as the real window does. A test acts on the view or calls a model command, then
 * compares the model's state, the controls and the readouts. The view needs its model attached
 * before any control changes, because its setters call the model through a pointer. Most tests
 * start from the Panel helper, and the last one compares a long random run with a simple
 * reference.
 */
#include "ExactMicros.h"
#include "FakePanelView.h"

#include "core/PanelModel.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <random>
#include <string>

using quintrel::PanelModel;
using quintrel::PanelState;

namespace {

// The model as the window holds it after its start-up: ResetAll, then Store.
struct Panel {
  // The order matters: ResetAll moves the sliders from 0 to the centre, and each move calls back
  // into the model, so attach has to come first. Store then makes the centred panel the snapshot.
  // The counters are cleared last, so that tests count only their own actions.
  Panel() {
    view.attach(model);
    model.ResetAll();
    model.Store();
    view.toggleClicks = view.sliderNotifications = view.readoutWrites = 0;
  }

  // A failed QVERIFY2 returns from this helper only, so the calling test is marked as failed but
  // runs on. It is therefore mostly called as a test's last step.
  void verifyInStep() const {
    std::string why;
    QVERIFY2(view.inStep(&why), why.c_str());
  }

  // Declared before the model, because members are built in this order and the model is given a
  // reference to the view.
  FakePanelView view;
  PanelModel model{view};
};

}  // namespace

class TestPanelModel : public QObject {
  Q_OBJECT

private slots:
  void freshStateIsZero() {
    FakePanelView view;
    // No control is touched here, so the view can do without an attached model.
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
    // Indices count from 0 and outputs from 1: index 1 gives 1 << 1 = 2, and indices 0 and 7 give
    // 1 + 128 = 129.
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
    // One move gives one notification, and that rewrites the readouts of all channels, the seven
    // unmoved ones included.
    QCOMPARE(panel.view.readoutWrites, quintrel::CHANNEL_COUNT);
    for (const int i : {0, 1, 2, 4, 5, 6, 7}) {
      QCOMPARE(panel.view.readouts[i], std::string(" 1504"));
    }
    panel.verifyInStep();
  }

  // Steps: "t3" clicks toggle 3, "s0=110" moves slider 0 to 110, "S" is
  // Store, "R" Recall, "Z" Reset All.
  void storeRecallAndReset_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("storedBits");
    QTest::addColumn<int>("notificationsInLastStep");  // -1: any
    const QList<int> centred(8, 154);
    QTest::newRow("Recall right after start-up changes nothing") << QStringList{"R"} << 0 << centred << 0 << 0;
    // The last step has two controls to put back, slider 2 and toggle 1, hence two notifications.
    QTest::newRow("Recall brings back the start-up snapshot")
        << QStringList{"s2=180", "t1", "R"} << 0 << centred << 0 << 2;
    // Toggle 3 is bit value 8. Reset All leaves the snapshot alone, so Recall switches toggle 3 on
    // again and moves slider 0 from 154 to 110: two notifications.
    QTest::newRow("Store, Reset All, Recall") << QStringList{"t3", "s0=110", "S", "Z", "R"} << 8
                                              << QList<int>{110, 154, 154, 154, 154, 154, 154, 154} << 8 << 2;
    QTest::newRow("Reset All keeps the snapshot") << QStringList{"t3", "s0=110", "S", "Z"} << 0 << centred << 8 << 2;
    QTest::newRow("Reset All when already centred and off") << QStringList{"Z"} << 0 << centred << 0 << 0;
    // The first Store holds bits 64 and position 200. The second replaces it with toggle 0 alone,
    // bits 1, and position 120. By the last step only slider 6 has moved, to 150, so Recall raises
    // one notification.
    QTest::newRow("Store twice keeps only the last")
        << QStringList{"s6=200", "t6", "S", "s6=120", "t6", "t0", "S", "s6=150", "R"} << 1
        << QList<int>{154, 154, 154, 154, 154, 154, 120, 154} << 1 << 1;
  }

  void storeRecallAndReset() {
    QFETCH(QStringList, steps);
    QFETCH(int, bits);
    QFETCH(QList<int>, positions);
    QFETCH(int, storedBits);
    QFETCH(int, notificationsInLastStep);
    Panel panel;
    for (const QString& step : steps) {
      // Cleared before each step, so that after the loop the counters hold the last step's
      // notifications alone.
      panel.view.toggleClicks = panel.view.sliderNotifications = 0;
      if (step.startsWith('t')) {
        panel.view.userClickToggle(step.mid(1).toInt());
      } else if (step.startsWith('s')) {
        // "s0=110" becomes "0" and "110": the slider's index and its new value.
        const QStringList parts = step.mid(1).split('=');
        panel.view.userMoveSlider(parts[0].toInt(), parts[1].toInt());
      } else if (step == u"S") {
        panel.model.Store();
      } else if (step == u"R") {
        panel.model.Recall();
      } else if (step == u"Z") {
        panel.view.readouts.fill("stale");  // refreshed even where no slider moves
        panel.model.ResetAll();
      }
    }
    const PanelState& state = panel.model.state();
    QCOMPARE(state.ctrlBits, bits);
    QCOMPARE(state.storedCtrlBits, storedBits);
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      // The model and the controls are checked separately, since either could be right while the
      // other lags.
      QCOMPARE(int(state.servoPos[i]), positions[i]);
      QCOMPARE(panel.view.sliders[i], positions[i]);
      QCOMPARE(panel.view.toggles[i], bool(bits & (1 << i)));
    }
    if (notificationsInLastStep >= 0) {
      QCOMPARE(panel.view.notifications(), notificationsInLastStep);
    }
    panel.verifyInStep();
  }

  // Every toggle flips, so RecomputeCtrlBits runs eight times inside Recall,
  // each time seeing a mix of old and new toggles; the end must still be exact.
  void recallFlippingEveryToggle() {
    Panel panel;
    for (const int i : {0, 2, 5, 7}) {
      panel.view.userClickToggle(i);
    }
    // Toggles 0, 2, 5 and 7 give 1 + 4 + 32 + 128 = 165, which is 0xA5.
    panel.model.Store();  // 0xA5
    panel.model.ResetAll();
    for (const int i : {1, 3, 4, 6}) {
      panel.view.userClickToggle(i);  // 0x5A, the complement
    }
    panel.view.toggleClicks = 0;
    panel.model.Recall();
    // Toggles that already match raise nothing, so a count of eight proves that each one really
    // flipped.
    QCOMPARE(panel.view.toggleClicks, 8);
    QCOMPARE(panel.model.state().ctrlBits, 0xA5);
    panel.verifyInStep();
  }

  void resetAllClearsEverythingButTheSnapshot() {
    Panel panel;
    for (int i = 0; i < quintrel::CHANNEL_COUNT; ++i) {
      panel.view.userClickToggle(i);
      // The positions run from 102 to 193, within the slider's range, so none is clamped. Channel
      // 4 gets 102 + 52 = 154, the centre, and its slider does not move.
      panel.view.userMoveSlider(i, 102 + 13 * i);
    }
    panel.model.Store();
    // A copy, so that ResetAll cannot change the values that the snapshot is compared with
    // afterwards.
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
    // The slider is already centred, so the view raises no notification. With no readout written
    // either, this shows that CenterServo leaves both state and readouts to the notification.
    panel.model.CenterServo(4);
    QCOMPARE(panel.view.notifications(), 0);
    QCOMPARE(panel.view.readoutWrites, 0);
  }

  // Random actions against a model of the panel written from its rules
  // alone: the live values, the snapshot and every readout must agree.
  void randomActionsMatchAReferencePanel() {
    Panel panel;
    struct Reference {
      int bits = 0;
      int storedBits = 0;
      std::array<int, 8> pos{154, 154, 154, 154, 154, 154, 154, 154};
      // Starts equal to the live positions, as Panel stores the centred state before the test
      // begins.
      std::array<int, 8> stored = pos;
    } ref;
    // The positions here are never negative: the sign place is a blank.
    const auto readout = [](int v) { return ' ' + std::to_string(ExactMicros(v)); };
    // The fixed seed repeats the same run each time, so the step number in a failure message can
    // be reached again.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> index(0, quintrel::CHANNEL_COUNT - 1);
    // Reaches ten beyond either end of the slider's range to exercise the clamping: 215 has to end
    // up as 205 and 92 as 102.
    std::uniform_int_distribution<int> value(92, 215);
    for (int step = 0; step < 20000; ++step) {
      const int i = index(random);
      // Toggles and sliders get three chances in ten each, the four commands one each, so that
      // several changes tend to build up between a Store, a Recall and a reset.
      switch (action(random)) {
        case 0:
        case 1:
        case 2:
          panel.view.userClickToggle(i);
          // A click flips the toggle, so the reference flips the one matching bit.
          ref.bits ^= 1 << i;
          break;
        case 3:
        case 4:
        case 5: {
          const int v = value(random);
          panel.view.userMoveSlider(i, v);
          ref.pos[i] = std::clamp(v, 102, 205);
          break;
        }
        case 6:
          panel.model.Store();
          ref.storedBits = ref.bits;
          ref.stored = ref.pos;
          break;
        case 7:
          panel.model.Recall();
          ref.bits = ref.storedBits;
          ref.pos = ref.stored;
          break;
        case 8:
          panel.model.ResetAll();
          ref.bits = 0;
          ref.pos.fill(154);
          break;
        default:
          panel.model.CenterServo(i);
          ref.pos[i] = 154;
          break;
      }
      const PanelState& state = panel.model.state();
      // Compared after each step, so that a failure names the first action that went wrong and a
      // later Reset All cannot hide it.
      bool same = state.ctrlBits == ref.bits && state.storedCtrlBits == ref.storedBits;
      for (int k = 0; k < quintrel::CHANNEL_COUNT; ++k) {
        same = same && state.servoPos[k] == ref.pos[k] && state.storedServoPos[k] == ref.stored[k] &&
               panel.view.sliders[k] == ref.pos[k] && panel.view.toggles[k] == bool(ref.bits & (1 << k)) &&
               panel.view.readouts[k] == readout(ref.pos[k]);
      }
      if (!same) {
        QFAIL(qPrintable(QStringLiteral("step %1 left the panel apart from the reference").arg(step)));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestPanelModel)
#include "tst_panelmodel.moc"
