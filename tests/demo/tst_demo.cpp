/*
 * Drives the panel and the virtual board together in one process, using real key presses and mouse
 * clicks. An action on the panel changes the frame it sends; the board decodes that frame into
 * labels, bars and lamps, which the test reads back. Frames arrive through the event loop, so
 * effects on the board are polled with QTRY macros, while the panel's own state is checked at
 * once. A second test closes one window at a time and expects the demo to finish.
 */
#include "MenuKeys.h"

#include "board/BoardWindow.h"
#include "board/Lamp.h"
#include "demo/Demo.h"
#include "ui/ServoSlider.h"
#include "ui/frmMain.h"

#include <QAccessible>
#include <QtTest>
#include <QtWidgets>

#include <sstream>

using namespace quintrel;

class TestDemo : public QObject {
  Q_OBJECT

private slots:
  void theBoardFollowsThePanel() {
    // Declared before the demo that is given its address, so it is destroyed after it.
    std::ostringstream log;
    Demo demo(PortTable{}, &log);  // no system ports in a test
    demo.show();
    frmMain& panel = demo.panel();
    BoardWindow& board = demo.board();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(board.windowTitle(), QStringLiteral("Virtual board"));
    QVERIFY(!board.signalPresent());

    QVERIFY(MenuKeys(panel, Qt::Key_P, "mnuPort", Qt::Key_C));
    QTRY_VERIFY(board.signalPresent());
    QCOMPARE(board.findChild<QLabel*>("status")->text(), QStringLiteral("Receiving"));
    // Waits until a frame exists, since the next line reads through the optional.
    QTRY_VERIFY(board.lastFrame().has_value());
    // Byte 0 carries the output bits and the servo positions follow, so servo index 2 is at byte
    // 3.
    QCOMPARE(board.lastFrame()->at(3), 154);

    auto* slider = panel.findChild<ServoSlider*>("fScrServo(2)");
    const QRect thumb = slider->visualRect(QStyle::SC_ScrollBarSlider);
    // A click three pixels above the thumb lands in the groove and moves a page, from 154 to 159.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(thumb.center().x(), thumb.top() - 3));
    QCOMPARE(slider->value(), 159);
    QTRY_COMPARE(board.lastFrame()->at(3), 159);
    // 159 * 625/64 is 1552.73, shown rounded as 1553.
    QCOMPARE(board.findChild<QLabel*>("pulse(2)")->text(), QStringLiteral("1553"));

    QTest::mouseClick(panel.findChild<QPushButton*>("chkCtrlBit(5)"), Qt::LeftButton);
    // Output index 5 is bit 5 of byte 0: 1 << 5 is 0x20.
    QTRY_COMPARE(board.lastFrame()->at(0), 0x20);
    QVERIFY(board.findChild<Lamp*>("lamp(5)")->isOn());
    QVERIFY(!board.findChild<Lamp*>("lamp(4)")->isOn());
    QCOMPARE(board.framingErrors(), 0);

    // What a screen reader finds on the board: bars named with the pulse
    // width they show, which is also their value, and lamps named with
    // whether they are on.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(board.findChild<QWidget*>("bar(2)"));
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Servo 3 pulse width 1553 microseconds"));
    QCOMPARE(bar->valueInterface()->currentValue().toInt(), 1553);
    // Checks one lit and one dark lamp, so a state that is stuck either way fails. Spoken numbers
    // start at one: lamp(5) is "Output 6 on".
    for (const auto& [index, on] : {std::pair{5, true}, std::pair{4, false}}) {
      QAccessibleInterface* lamp =
          QAccessible::queryAccessibleInterface(board.findChild<Lamp*>(QStringLiteral("lamp(%1)").arg(index)));
      QCOMPARE(lamp->text(QAccessible::Name), QStringLiteral("Output %1 %2").arg(index + 1).arg(on ? "on" : "off"));
      QCOMPARE(lamp->role(), QAccessible::Indicator);
      QVERIFY(lamp->state().checkable);
      // The state flag is a bit-field; the cast gives QCOMPARE a plain bool to match the other
      // side.
      QCOMPARE(bool(lamp->state().checked), on);
      QCOMPARE(lamp->text(QAccessible::Value), on ? QStringLiteral("on") : QStringLiteral("off"));
    }

    QVERIFY(MenuKeys(panel, Qt::Key_P, "mnuPort", Qt::Key_D));
    QTRY_VERIFY(!board.signalPresent());
    QCOMPARE(board.findChild<QLabel*>("status")->text(), QStringLiteral("No signal"));

    // One line per change, not per frame.
    QCOMPARE(QString::fromStdString(log.str()), QStringLiteral("frame 00 9A 9A 9A 9A 9A 9A 9A 9A\n"
                                                               "frame 00 9A 9A 9F 9A 9A 9A 9A 9A\n"
                                                               "frame 20 9A 9A 9F 9A 9A 9A 9A 9A\n"));
  }

  void closingEitherWindowEndsTheDemo_data() {
    QTest::addColumn<bool>("closeBoard");
    QTest::newRow("the board") << true;
    QTest::newRow("the panel") << false;
  }

  void closingEitherWindowEndsTheDemo() {
    QFETCH(bool, closeBoard);
    Demo demo(PortTable{});
    demo.show();
    // The spy must be connected before the window closes, or a signal sent during close() would be
    // missed.
    QSignalSpy finished(&demo, &Demo::finished);
    if (closeBoard) {
      demo.board().close();
    } else {
      demo.panel().close();
    }
    QTRY_COMPARE(finished.count(), 1);
  }
};

// Widgets need a full QApplication, which this macro creates because QtWidgets is included.
QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
