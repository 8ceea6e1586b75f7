#include "FakeLinkView.h"
#include "FakePanelView.h"
#include "SimplePose.h"
#include "TestPorts.h"

#include "core/PanelModel.h"
#include "core/SequencePlayer.h"
#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"

#include <QtTest>

using namespace quintrel;

namespace {

// The link as the window holds it, connected to COM1 with its timer
// stopped: each frame goes out when the test ticks.
struct Line : TestPorts {
  explicit Line(const PanelState& state) : TestPorts(ALL_FREE), link(port, state, view) {
    link.ScanPorts();
    port.setSettings(QStringLiteral("38400,N,8,1"));
    link.SelectFirstAvailablePort();
    link.ToggleConnection();
    link.StopTicking();
  }

  // One tick, and the frame it sent.
  QByteArray tick() {
    link.Tick();
    return ptys[0]->read(9).toHex(' ');
  }

  DeviceSerialPort port{table};
  FakeLinkView view;
  ControllerLink link;
};

struct OwnState {
  PanelState state;
};

// The link on a state the test sets as it likes.
struct Rig : OwnState, Line {
  Rig() : Line(state) { state.servoPos.fill(SERVO_CENTER); }
};

// The panel after its start-up, its player stepped on each tick as the
// window steps it, before the frame is built.
struct Stage {
  Stage() {
    panel.attach(model);
    model.ResetAll();
    line.link.SetBeforeTick([this] { player.Step(); });
  }

  ControllerLink& link() { return line.link; }
  QByteArray tick() { return line.tick(); }
  void verifyInStep() const {
    std::string why;
    QVERIFY2(panel.inStep(&why), why.c_str());
  }

  FakePanelView panel;
  PanelModel model{panel};
  SequencePlayer player{panel};
  Line line{model.state()};
};

// A frame with servo 1 at the given position, the others centred.
QByteArray Servo1(int bits, int position) {
  return QByteArray::number(bits, 16).rightJustified(2, '0') + ' ' +
         QByteArray::number(position, 16).rightJustified(2, '0') + " 9a 9a 9a 9a 9a 9a 9a";
}

}  // namespace

class TestMotionFrames : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (!Pty::available()) QSKIP("needs a pseudo-terminal as the far end");
  }

  // Servo 1 stands at start; from then on the panel sets it to targets[k]
  // before frame k, which carries sent[k]. The steps are 625/64 us, so a
  // frame travels limit/50 us, that is limit * 32/15625 steps: 0.512 at
  // 250 us/s, 1.024 at 500, 2.048 at 1000, 4.096 at 2000.
  void framesTravelAtTheLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("off: each frame as the panel, as always")
        << 0 << 154 << QList<int>{205, 102, 160} << QList<int>{205, 102, 160};
    // 0.512, 1.024, 1.536, 2.048, 2.56, 3.072: whole steps at frames 2, 4, 6.
    QTest::newRow("250 us/s, three steps up") << 250 << 154 << QList<int>{157, 157, 157, 157, 157, 157, 157, 157}
                                              << QList<int>{154, 155, 155, 156, 156, 157, 157, 157};
    // 4.096 a frame: 4 steps, and a fifth at frame 11 (45.056); there at 13.
    QTest::newRow("2000 us/s, down to the end")
        << 2000 << 154 << QList<int>(14, 102)
        << QList<int>{150, 146, 142, 138, 134, 130, 126, 122, 118, 114, 109, 105, 102, 102};
    // Turned round after two frames: the part of a step made upwards counts
    // for nothing on the way down.
    QTest::newRow("1000 us/s, turned round during travel")
        << 1000 << 154 << QList<int>{164, 164, 150, 150, 150, 150, 150}
        << QList<int>{156, 158, 156, 154, 152, 150, 150};
    QTest::newRow("250 us/s, turned round before a whole step")
        << 250 << 154 << QList<int>{156, 150, 150, 150} << QList<int>{154, 154, 153, 153};
    // Reached at frame 2; the target moved on at frame 3 starts afresh.
    QTest::newRow("500 us/s, target moved on during travel")
        << 500 << 154 << QList<int>{156, 156, 160, 160, 160, 160, 160} << QList<int>{155, 156, 157, 158, 159, 160, 160};
    QTest::newRow("250 us/s, one step down") << 250 << 160 << QList<int>{159, 159, 159} << QList<int>{160, 159, 159};
  }

  void framesTravelAtTheLimit() {
    QFETCH(int, limit);
    QFETCH(int, start);
    QFETCH(QList<int>, targets);
    QFETCH(QList<int>, sent);
    Rig rig;
    rig.state.servoPos[0] = std::uint8_t(start);
    QCOMPARE(rig.tick(), Servo1(0, start));  // no limit yet: there at once
    rig.link.SetSpeedLimit(limit);
    for (qsizetype k = 0; k < targets.size(); ++k) {
      rig.state.servoPos[0] = std::uint8_t(targets[k]);
      QCOMPARE(rig.tick(), Servo1(0, sent[k]));
    }
  }

  // 250 us/s is 0.512 steps a frame, one step every 1.953125 frames: after
  // n frames exactly floor(0.512 n) steps, with nothing lost on the way.
  void slowestLimitKeepsItsPaceOverTheWholeRange() {
    Rig rig;
    rig.state.servoPos[0] = 102;
    rig.tick();
    rig.link.SetSpeedLimit(250);
    rig.state.servoPos[0] = 205;
    QMap<int, int> at;
    int previous = 102;
    for (int frame = 1; frame <= 203; ++frame) {
      const int sent = rig.tick().mid(3, 2).toInt(nullptr, 16);
      QVERIFY2(sent - previous <= 1, qPrintable(QStringLiteral("frame %1 moved %2").arg(frame).arg(sent - previous)));
      previous = sent;
      at[frame] = sent;
    }
    QCOMPARE(at[1], 102);    // 0.512
    QCOMPARE(at[2], 103);    // 1.024
    QCOMPARE(at[64], 134);   // 32.768
    QCOMPARE(at[124], 165);  // 63.488
    QCOMPARE(at[125], 166);  // 64.000: a whole number of steps, exactly
    QCOMPARE(at[201], 204);  // 102.912
    QCOMPARE(at[202], 205);  // 103.424: there
    QCOMPARE(at[203], 205);
  }

  // The outputs switch in the next frame while a servo is still on its way.
  void outputsAreNeverDelayed() {
    Rig rig;
    rig.link.SetSpeedLimit(250);
    rig.state.servoPos[0] = 164;
    rig.state.ctrlBits = 0x81;
    QCOMPARE(rig.tick(), Servo1(0x81, 154));
    rig.state.ctrlBits = 0x02;
    QCOMPARE(rig.tick(), Servo1(0x02, 155));
  }

  // The limit back to Off: the frames are the panel's own again at once.
  void offAgainSendsThePanelsPositions() {
    Rig rig;
    rig.link.SetSpeedLimit(500);
    rig.state.servoPos[0] = 170;
    QCOMPARE(rig.tick(), Servo1(0, 155));
    rig.link.SetSpeedLimit(0);
    QCOMPARE(rig.tick(), Servo1(0, 170));
  }

  // A frame with the outputs off and the servos where they are, then every
  // servo to the centre; a tick after the centred frame, the disconnect.
  void parkEndsCentredThenDisconnects_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<int>>("positions");  // servo 1..8
    QTest::addColumn<QByteArrayList>("frames");
    // Off parks at 1000 us/s, 2.048 steps a frame.
    QTest::newRow("off: at 1000 us/s") << 0 << 0x81 << QList<int>{164, 154, 154, 154, 154, 154, 154, 150}
                                       << QByteArrayList{"00 a4 9a 9a 9a 9a 9a 9a 96", "00 a2 9a 9a 9a 9a 9a 9a 98",
                                                         "00 a0 9a 9a 9a 9a 9a 9a 9a", "00 9e 9a 9a 9a 9a 9a 9a 9a",
                                                         "00 9c 9a 9a 9a 9a 9a 9a 9a", "00 9a 9a 9a 9a 9a 9a 9a 9a"};
    QTest::newRow("250 us/s") << 250 << 0x00 << QList<int>{154, 154, 156, 154, 154, 154, 154, 154}
                              << QByteArrayList{"00 9a 9a 9c 9a 9a 9a 9a 9a", "00 9a 9a 9c 9a 9a 9a 9a 9a",
                                                "00 9a 9a 9b 9a 9a 9a 9a 9a", "00 9a 9a 9b 9a 9a 9a 9a 9a",
                                                "00 9a 9a 9a 9a 9a 9a 9a 9a"};
    QTest::newRow("centred already") << 2000 << 0x04 << QList<int>{154, 154, 154, 154, 154, 154, 154, 154}
                                     << QByteArrayList{"00 9a 9a 9a 9a 9a 9a 9a 9a"};
  }

  void parkEndsCentredThenDisconnects() {
    QFETCH(int, limit);
    QFETCH(int, bits);
    QFETCH(QList<int>, positions);
    QFETCH(QByteArrayList, frames);
    Rig rig;
    rig.state.ctrlBits = std::uint8_t(bits);
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      rig.state.servoPos[i] = std::uint8_t(positions[i]);
    }
    rig.tick();  // where the servos stand
    rig.link.SetSpeedLimit(limit);
    int parked = 0;
    rig.link.Park([&] { ++parked; });
    QVERIFY(rig.link.parking());
    for (const QByteArray& frame : frames) {
      QCOMPARE(rig.tick(), frame);
      QVERIFY(rig.view.connected);
    }
    QCOMPARE(parked, 0);
    rig.link.Tick();
    QVERIFY(!rig.view.connected);
    QVERIFY(!rig.port.portOpen());
    QVERIFY(!rig.link.transmitTimer()->isActive());
    QVERIFY(!rig.link.parking());
    QCOMPARE(parked, 1);
    QCOMPARE(rig.ptys[0]->readAvailable(), QByteArray());
    // The panel's values are the user's: the park left them alone.
    QCOMPARE(rig.state.ctrlBits, bits);
    QCOMPARE(rig.state.servoPos[0], positions[0]);
  }

  // Cancelled, the servos follow the panel again from where they stood.
  void cancelledParkFollowsThePanelAgain() {
    Rig rig;
    rig.state.ctrlBits = 0x01;
    rig.state.servoPos[0] = 164;
    rig.tick();
    rig.link.SetSpeedLimit(1000);
    int parked = 0;
    rig.link.Park([&] { ++parked; });
    QCOMPARE(rig.tick(), Servo1(0x00, 164));
    QCOMPARE(rig.tick(), Servo1(0x00, 162));
    rig.link.CancelPark();
    QCOMPARE(rig.tick(), Servo1(0x01, 164));
    for (int k = 0; k < 10; ++k) {
      QCOMPARE(rig.tick(), Servo1(0x01, 164));
    }
    QVERIFY(rig.view.connected);
    QCOMPARE(parked, 0);
  }

  // Servo 2 stands at 161 when Play is pressed: the first travel starts
  // from there, seven steps to the centre: 1.4, 2.8, 4.2, 5.6 and 7 steps
  // at 20, 40, 60, 80 and 100 ms, to the nearest step. A: servo 1 at 164, output 1; B: servo 1 at 144, output 2;
  // each 100 ms of travel (five frames), then 60 ms of hold (three).
  void twoPosesPlayOnTheFrameGrid_data() {
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<QList<int>>("started");  // the step started before each frame, or -1
    const QByteArrayList once{"01 9c a0 9a 9a 9a 9a 9a 9a", "01 9e 9e 9a 9a 9a 9a 9a 9a", "01 a0 9d 9a 9a 9a 9a 9a 9a",
                              "01 a2 9b 9a 9a 9a 9a 9a 9a", "01 a4 9a 9a 9a 9a 9a 9a 9a",  // A reached at 100 ms
                              "01 a4 9a 9a 9a 9a 9a 9a 9a", "01 a4 9a 9a 9a 9a 9a 9a 9a",  // held
                              "02 a4 9a 9a 9a 9a 9a 9a 9a",  // 160 ms: B starts, outputs first
                              "02 a0 9a 9a 9a 9a 9a 9a 9a", "02 9c 9a 9a 9a 9a 9a 9a 9a", "02 98 9a 9a 9a 9a 9a 9a 9a",
                              "02 94 9a 9a 9a 9a 9a 9a 9a", "02 90 9a 9a 9a 9a 9a 9a 9a",  // B reached at 260 ms
                              "02 90 9a 9a 9a 9a 9a 9a 9a", "02 90 9a 9a 9a 9a 9a 9a 9a"};
    const QList<int> steps{-1, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1};
    QTest::newRow("once") << false << once + QByteArrayList{"02 90 9a 9a 9a 9a 9a 9a 9a", "02 90 9a 9a 9a 9a 9a 9a 9a"}
                          << steps + QList<int>{-1, -1};
    // At 320 ms A again, from B.
    QTest::newRow("loop") << true << once + QByteArrayList{"01 90 9a 9a 9a 9a 9a 9a 9a", "01 94 9a 9a 9a 9a 9a 9a 9a",
                                                           "01 98 9a 9a 9a 9a 9a 9a 9a", "01 9c 9a 9a 9a 9a 9a 9a 9a",
                                                           "01 a0 9a 9a 9a 9a 9a 9a 9a", "01 a4 9a 9a 9a 9a 9a 9a 9a"}
                          << steps + QList<int>{0, -1, -1, -1, -1, -1};
  }

  void twoPosesPlayOnTheFrameGrid() {
    QFETCH(bool, loop);
    QFETCH(QByteArrayList, frames);
    QFETCH(QList<int>, started);
    Stage stage;
    stage.panel.userMoveSlider(1, 161);
    QList<int> steps;
    int finished = 0;
    stage.player.onStepStarted = [&](int index, bool late) {
      QVERIFY(!late);
      steps << index;
    };
    stage.player.onFinished = [&] { ++finished; };
    stage.player.Play({PoseOf(0x01, 164, 100, 60), PoseOf(0x02, 144, 100, 60)}, loop);
    QCOMPARE(steps, QList<int>{0});
    QCOMPARE(stage.panel.toggles[0], true);  // outputs as the travel starts
    for (qsizetype k = 0; k < frames.size(); ++k) {
      steps.clear();
      QCOMPARE(stage.tick(), frames[k]);
      QCOMPARE(steps, started[k] < 0 ? QList<int>{} : QList<int>{started[k]});
      stage.verifyInStep();
    }
    QCOMPARE(stage.player.playing(), loop);
    QCOMPARE(finished, loop ? 0 : 1);
  }

  // Stopped two frames into a travel: the sliders keep what was reached,
  // and so do the frames.
  void stopInTheMiddleOfATravelStaysThere() {
    Stage stage;
    stage.player.Play({PoseOf(0x01, 164, 100, 60)}, true);
    QCOMPARE(stage.tick(), "01 9c 9a 9a 9a 9a 9a 9a 9a");
    QCOMPARE(stage.tick(), "01 9e 9a 9a 9a 9a 9a 9a 9a");
    stage.player.Stop();
    for (int k = 0; k < 5; ++k) {
      QCOMPARE(stage.tick(), "01 9e 9a 9a 9a 9a 9a 9a 9a");
    }
    QCOMPARE(stage.panel.sliders[0], 158);
    QVERIFY(!stage.player.playing());
  }

  // No travel: the pose at once, with its outputs, as its step starts; a
  // last step that takes no time at all still shows.
  void zeroTravelJumpsAsTheStepStarts() {
    Stage stage;
    QList<int> steps;
    stage.player.onStepStarted = [&](int index, bool) { steps << index; };
    stage.player.Play({PoseOf(0x04, 170, 0, 40), PoseOf(0x08, 150, 0, 0)}, false);
    QCOMPARE(stage.panel.sliders[0], 170);  // before any frame
    QCOMPARE(stage.tick(), "04 aa 9a 9a 9a 9a 9a 9a 9a");
    QCOMPARE(stage.tick(), "08 96 9a 9a 9a 9a 9a 9a 9a");  // 40 ms: B, over as it starts
    QCOMPARE(steps, (QList<int>{0, 1}));
    QVERIFY(!stage.player.playing());
    QCOMPARE(stage.tick(), "08 96 9a 9a 9a 9a 9a 9a 9a");
  }

  // Ten steps, 97.65625 us, in 100 ms: 977 us/s. At 1000 us/s the servo
  // keeps up (2.048 steps a frame); at 250 us/s (0.512) the step is late,
  // the sliders still get there in five frames and the servo follows, there
  // at frame 20 (10.24 steps).
  void speedLimitMakesAStepLate_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("late");
    QTest::addColumn<QList<int>>("sent");  // servo 1 in frames 1 to 20
    QTest::newRow("1000 us/s: on time") << 1000 << false
                                        << QList<int>{156, 158, 160, 162, 164, 164, 164, 164, 164, 164,
                                                      164, 164, 164, 164, 164, 164, 164, 164, 164, 164};
    QTest::newRow("250 us/s: late") << 250 << true << QList<int>{154, 155, 155, 156, 156, 157, 157, 158, 158, 159,
                                                                 159, 160, 160, 161, 161, 162, 162, 163, 163, 164};
  }

  void speedLimitMakesAStepLate() {
    QFETCH(int, limit);
    QFETCH(bool, late);
    QFETCH(QList<int>, sent);
    Stage stage;
    stage.link().SetSpeedLimit(limit);
    stage.player.SetLimit(limit);
    QList<bool> lateness;
    stage.player.onStepStarted = [&](int, bool isLate) { lateness << isLate; };
    stage.player.Play({PoseOf(0x00, 164, 100, 0)}, false);
    QCOMPARE(lateness, QList<bool>{late});
    const QList<int> sliders{156, 158, 160, 162, 164};
    for (qsizetype k = 0; k < sent.size(); ++k) {
      QCOMPARE(stage.tick(), Servo1(0, sent[k]));
      QCOMPARE(stage.panel.sliders[0], sliders[std::min<qsizetype>(k, 4)]);
    }
    QVERIFY(!stage.player.playing());
  }

  void parkNeedsAConnection() {
    Rig rig;
    rig.link.ToggleConnection();
    int parked = 0;
    rig.link.Park([&] { ++parked; });
    QVERIFY(!rig.link.parking());
    QCOMPARE(parked, 0);
  }
};

QTEST_GUILESS_MAIN(TestMotionFrames)
#include "tst_motionframes.moc"
