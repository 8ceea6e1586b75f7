/*
 * Encodes hand-made panel states and compares the nine bytes with the expected wire form: the live
 * output bits first, then the eight live servo positions in channel order. No window or model is
 * involved.
 */
#include "FrameBytes.h"

#include "core/ControllerFrame.h"

#include <QtTest>

using quintrel::ControllerFrame;
using quintrel::EncodeFrame;
using quintrel::PanelState;

Q_DECLARE_METATYPE(PanelState)

namespace {

// 154 is 0x9A, the byte that fills most of the expected frames below.
PanelState Centered() {
  PanelState state;
  state.servoPos.fill(154);
  return state;
}

}  // namespace

class TestControllerFrame : public QObject {
  Q_OBJECT

private slots:
  void encodesLiveValuesInOrder_data() {
    QTest::addColumn<PanelState>("state");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("after start-up") << Centered() << QByteArray::fromHex("009A9A9A9A9A9A9A9A");

    PanelState ends = Centered();
    // 0x81 sets bits 0 and 7, for outputs 1 and 8; 205 is 0xCD and 102 is 0x66.
    ends.ctrlBits = 0x81;
    ends.servoPos[0] = 205;
    ends.servoPos[7] = 102;
    QTest::newRow("outputs 1 and 8, servo ends") << ends << QByteArray::fromHex("81CD9A9A9A9A9A9A66");

    PanelState distinct;
    distinct.ctrlBits = 0xFF;
    for (int i = 0; i < 8; ++i) {
      distinct.servoPos[i] = static_cast<std::uint8_t>(0xF8 + i);
    }
    QTest::newRow("high bytes, each servo its own") << distinct << QByteArray::fromHex("FFF8F9FAFBFCFDFEFF");

    PanelState snapshotDiffers = Centered();
    // Only the stored fields differ from the first row, so the expected bytes are the same as
    // there.
    snapshotDiffers.storedCtrlBits = 0x55;
    snapshotDiffers.storedServoPos.fill(110);
    QTest::newRow("snapshot never sent") << snapshotDiffers << QByteArray::fromHex("009A9A9A9A9A9A9A9A");
  }

  void encodesLiveValuesInOrder() {
    QFETCH(PanelState, state);
    QFETCH(QByteArray, wire);
    QCOMPARE(FrameBytes(EncodeFrame(state)).toHex(' '), wire.toHex(' '));
  }
};

QTEST_GUILESS_MAIN(TestControllerFrame)
#include "tst_controllerframe.moc"
