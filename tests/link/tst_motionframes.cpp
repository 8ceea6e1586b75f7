#include "FakeLinkView.h"
#include "TestPorts.h"

#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"

#include <QtTest>

using namespace quintrel;

namespace {

// The link as the window holds it, connected to COM1 with its timer
// stopped: each frame goes out when the test ticks.
struct Rig : TestPorts {
  Rig() : TestPorts(ALL_FREE) {
    state.servoPos.fill(SERVO_CENTER);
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
  PanelState state;
  FakeLinkView view;
  ControllerLink link{port, state, view};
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
