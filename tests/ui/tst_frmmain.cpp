/*
 * Drives the main window as a user would, with clicks, drags, keys and menu mnemonics, and checks
 * that widgets, panel state, serial bytes and message boxes agree. A test builds its own Window,
 * usually shows and activates it so that focus and menus work, acts on it, and then compares.
 * Where a port is needed, a pseudo-terminal stands behind it and the test reads the frames at the
 * other end. Frames have nine bytes: the output bits first, then one position for each of servos 1
 * to 8. The expected numbers start from the centre position, 154 or 0x9a, which the readouts show
 * as 1504.
 */
#include "AccessibilityEvents.h"
#include "FrameBytes.h"
#include "Luminance.h"
#include "TestWindow.h"

#include "core/ControllerFrame.h"
#include "core/PulseText.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

using namespace quintrel;

namespace {

// Where the button comes up after a press on a servo number.
enum class Release { OverIt, RightOfIt, OnTheSlider, OffAndBack };

// The tooltip on the screen, if one is.
QWidget* ShownTip() {
  // QTipLabel is a private class of Qt, so it can't be named in a cast and is matched by its class
  // name. Qt may keep a hidden label around for a while, hence the check for visibility.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) {
      return widget;
    }
  }
  return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first supplies the
// rows for its namesake. No fixture is shared between slots or rows. QCOMPARE and QVERIFY return
// from the slot on failure, so cleaning up rests on the destructors of the locals.
class TestFrmMain : public QObject {
  Q_OBJECT

private slots:
  // Checks the state before the window is shown, then the focus once it is active, then Recall
  // with nothing stored by the user.
  void startsDisconnectedCenteredAndOff() {
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w.timer()->isActive());
    QVERIFY(!w.form->serialPort().portOpen());
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QVERIFY(!w.toggle(i)->isChecked());
      QCOMPARE(w.slider(i)->value(), SERVO_CENTER);
      // The leading space belongs to the text, so a comparison without it fails.
      QCOMPARE(w.readout(i)->text(), QStringLiteral(" 1504"));
      QCOMPARE(w.state().servoPos[i], SERVO_CENTER);
      QCOMPARE(w.state().storedServoPos[i], SERVO_CENTER);
    }
    QCOMPARE(w.state().ctrlBits, 0);

    QVERIFY(w.showAndActivate());
    QCOMPARE(QApplication::focusWidget(), w.get<QPushButton>("cmdReset"));
    // No Store came before this, so Recall brings back the initial stored set. That set is the
    // centre position for all servos with all outputs off, which is why nothing may move here.
    Click(w.get<QPushButton>("cmdRecall"));
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.slider(i)->value(), SERVO_CENTER);
      QVERIFY(!w.toggle(i)->isChecked());
    }
    QCOMPARE(w.state().ctrlBits, 0);
  }

  void probeSetsThePortItems_data() {
    // One entry for each port, COM1 first. In the first row COM1 is missing and COM4 is held by
    // someone else, so only COM2 and COM3 are enabled, and the mark goes to the lower of the two.
    QTest::addColumn<Behind4>("behind");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<int>("checked");  // 0: none
    // The probe's cases are the link's; these prove the items show them.
    QTest::newRow("COM2 and COM3") << Behind4{Behind::Missing, Behind::Free, Behind::Free, Behind::Held}
                                   << QList<bool>{false, true, true, false} << 2;
    QTest::newRow("none") << Behind4{Behind::Missing, Behind::Held, Behind::Missing, Behind::Missing}
                          << QList<bool>{false, false, false, false} << 0;
  }

  void probeSetsThePortItems() {
    REQUIRE_PTY();
    QFETCH(Behind4, behind);
    QFETCH(QList<bool>, enabled);
    QFETCH(int, checked);
    Window w(behind);
    // Port items count from 1 and the lists from 0, hence n - 1 below. With checked at 0 no n
    // matches, so the loop then proves that no item is marked.
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(w.portItem(n)->text(), QStringLiteral("COM%1").arg(n));
      QCOMPARE(w.portItem(n)->isEnabled(), enabled[n - 1]);
      QCOMPARE(w.portItem(n)->isChecked(), n == checked);
      // The tooltip names the device even where the item is disabled: a held port still shows its
      // pseudo-terminal path, a missing one the path that doesn't exist.
      QVERIFY(
          w.portItem(n)->toolTip().contains(behind[n - 1] == Behind::Missing ? "/dev/quintrel-missing" : "/dev/pts/"));
    }
    QVERIFY(w.showAndActivate());  // start-up ran to its end
  }

  void clickingAPortItemMovesTheMark() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    // The menu must be on the screen before the click, because the click is aimed at the place
    // where the menu has laid out the item.
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.portItem(2)).center());
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(w.portItem(n)->isChecked(), n == 2);
    }
    QCOMPARE(w.form->serialPort().commPort(), 2);
    QVERIFY(!w.form->serialPort().portOpen());
    // Choosing an item only selects the port and opens nothing. Connecting afterwards shows that
    // the selection counts: the frame must arrive at the second pseudo-terminal, index 1.
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[1]->read(9).size(), 9);
  }

  void toggleClicksSetTheirBits_data() {
    // Clicks hold toggle indexes from 0, bits the resulting ctrlBits. Index 1 is the output
    // labelled 2 and sets 1 << 1, which is 2.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("bits");
    // The bits themselves are the model's; this proves a click reaches them.
    QTest::newRow("output 2") << QList<int>{1} << 2;
  }

  void toggleClicksSetTheirBits() {
    QFETCH(QList<int>, clicks);
    QFETCH(int, bits);
    Window w;
    QVERIFY(w.showAndActivate());
    for (const int i : clicks) {
      Click(w.toggle(i));
    }
    QCOMPARE(w.state().ctrlBits, bits);
    // Goes over the toggles that were not clicked as well, so a click that also switched a
    // neighbour would fail here.
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.toggle(i)->isChecked(), bool(bits & (1 << i)));
    }
  }

  // Moves the thumb in six steps with the button held and checks state and readout after each one,
  // so an update that came only on release would fail. The last checks make sure that the release
  // itself changes nothing more.
  void thumbDragIsFollowedWhileItMoves() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(2);
    const QRect thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    QPoint at = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    int previous = bar->sliderPosition();
    for (int step = 0; step < 6; ++step) {
      // Widget coordinates grow downwards, so subtracting moves the mouse up. The steps add up to
      // 72 pixels from the middle of the thumb.
      at.ry() -= 12;  // upwards: longer pulses
      QTest::mouseMove(bar, at);
      QVERIFY2(bar->sliderPosition() > previous, "the thumb did not follow the mouse upwards");
      previous = bar->sliderPosition();
      QCOMPARE(w.state().servoPos[2], previous);
      QCOMPARE(w.readout(2)->text(), QString::fromStdString(PulseText(previous)));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(bar->value(), previous);
    QCOMPARE(w.state().servoPos[2], previous);
    QCOMPARE(w.readout(2)->text(), QString::fromStdString(PulseText(previous)));
    // The neighbouring servo was never touched, so its readout must still show the centre.
    QCOMPARE(w.readout(1)->text(), QStringLiteral(" 1504"));
  }

  void servoNumberCentresThroughTheSlider() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(4);
    bar->setFocus();
    // A page step is 5 and a single step 1, so the position goes from 154 by 5 * 5 + 1 to 180.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(bar, Qt::Key_PageUp);
    }
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(w.state().servoPos[4], 180);
    // Created after the key presses so that it counts only what the clicks on the number cause.
    QSignalSpy changes(bar, &QScrollBar::valueChanged);
    Click(w.servoNumber(4));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(bar->value(), SERVO_CENTER);
    QCOMPARE(w.state().servoPos[4], SERVO_CENTER);
    QCOMPARE(w.readout(4)->text(), QStringLiteral(" 1504"));
    // The slider is already at the centre. It emits valueChanged only for a real change, so the
    // count stays at 1.
    Click(w.servoNumber(4));
    QCOMPARE(changes.count(), 1);
  }

  // A press on a servo number centres the servo only when the button comes
  // up over the number again, as with a push button: the press and the
  // release go to the window, which hands the release to the number.
  void servoNumberCentresOnlyWhenReleasedOverIt_data() {
    // The value is the expected position after the release: the centre if the servo was centred,
    // or 205, where the End key had put it, if the press came to nothing.
    QTest::addColumn<Release>("path");
    QTest::addColumn<int>("value");
    QTest::newRow("released over it") << Release::OverIt << SERVO_CENTER;
    QTest::newRow("released just past its right edge") << Release::RightOfIt << 205;
    QTest::newRow("released over its slider") << Release::OnTheSlider << 205;
    QTest::newRow("dragged off and back, released over it") << Release::OffAndBack << SERVO_CENTER;
  }

  // Starts from the top of the range so that centring is plain to see, presses on the number,
  // follows the path of the row and compares before and after the release.
  void servoNumberCentresOnlyWhenReleasedOverIt() {
    QFETCH(Release, path);
    QFETCH(int, value);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(3);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(bar->value(), 205);
    QLabel* number = w.servoNumber(3);
    // Events sent to the native window take Qt's own route to the widgets, including which widget
    // receives the release after a press. Events sent straight to the label would skip that. The
    // handle is there because the window has been shown.
    QWindow* window = w.form->windowHandle();
    const auto inWindow = [&](const QWidget* widget, QPoint at) { return widget->mapTo(w.form.get(), at); };
    const QPoint centre = inWindow(number, number->rect().center());
    // A widget covers x from 0 to width - 1, so x = width is the first column outside its right
    // edge.
    const QPoint right = inWindow(number, QPoint(number->width(), number->height() / 2));
    const QPoint slider = inWindow(bar, bar->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
    QPoint release = centre;
    if (path == Release::RightOfIt) {
      release = right;
    } else if (path == Release::OnTheSlider) {
      release = slider;
    } else if (path == Release::OffAndBack) {
      // Both moves happen with the button down: away to the slider, then back to the number. The
      // release point stays at the centre, so the move below is skipped.
      QTest::mouseMove(window, slider);
      QTest::mouseMove(window, centre);
    }
    // The mouse travels to the release point before the button comes up, as in a real drag.
    if (release != centre) {
      QTest::mouseMove(window, release);
    }
    QCOMPARE(bar->value(), 205);  // nothing happens on the press
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(bar->value(), value);
    QCOMPARE(w.state().servoPos[3], value);
    QCOMPARE(w.readout(3)->text(), value == SERVO_CENTER ? QStringLiteral(" 1504") : QStringLiteral(" 2002"));
  }

  // Sets one output and one servo, stores them, resets and recalls. Reset must leave the stored
  // set alone, or Recall would have nothing to bring back.
  void storeResetRecallByMouse() {
    Window w;
    QVERIFY(w.showAndActivate());
    Click(w.toggle(3));
    QScrollBar* bar = w.slider(0);
    bar->setFocus();
    // Eight page steps of 5 and four single steps take the position from 154 down by 44 to 110.
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(bar, Qt::Key_PageDown);
    }
    QTest::keyClick(bar, Qt::Key_Down);
    QTest::keyClick(bar, Qt::Key_Down);
    QTest::keyClick(bar, Qt::Key_Down);
    QTest::keyClick(bar, Qt::Key_Down);
    QCOMPARE(w.state().servoPos[0], 110);
    Click(w.get<QPushButton>("cmdStore"));
    Click(w.get<QPushButton>("cmdReset"));
    QCOMPARE(w.state().ctrlBits, 0);
    QCOMPARE(bar->value(), SERVO_CENTER);
    QVERIFY(!w.toggle(3)->isChecked());
    Click(w.get<QPushButton>("cmdRecall"));
    // Toggle 3 is bit 3, and 1 << 3 is 8.
    QCOMPARE(w.state().ctrlBits, 8);
    QCOMPARE(w.state().servoPos[0], 110);
    QCOMPARE(bar->value(), 110);
    QVERIFY(w.toggle(3)->isChecked());
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1074"));
  }

  void clicksOnLabelsAndHeadingsDoNothing() {
    Window w;
    QVERIFY(w.showAndActivate());
    // Switches an output on so that the panel differs from its start. A label that cleared the
    // outputs would then be noticed.
    Click(w.toggle(0));
    // A copy, not a reference: it has to keep the old values while the clicks below act on the
    // live state.
    const PanelState before = w.state();
    for (const char* name : {"Label1", "Label10", "lblPos(3)"}) {
      Click(w.get<QLabel>(name));
    }
    QCOMPARE(w.state().ctrlBits, before.ctrlBits);
    QVERIFY(w.state().servoPos == before.servoPos);
  }

  // Follows one connection from menu to wire and back. A servo moved before connecting must be in
  // the first frame, and changes made while connected must reach a later one.
  void connectByKeyboardSendsFrames() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(7);
    QTest::keyClick(bar, Qt::Key_Up);  // 155, before connecting
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_C));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel [Connected]"));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Disconnect"));
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QVERIFY(!w.portItem(n)->isEnabled());
    }
    // The first byte holds the outputs, all off. Servo 8 comes last with 155, which is 0x9b, and
    // the others are at 154, 0x9a.
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("00 9a 9a 9a 9a 9a 9a 9a 9b"));
    // Nothing changed since the frame before, so a second identical one shows that frames are
    // repeated and not sent on changes alone.
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("00 9a 9a 9a 9a 9a 9a 9a 9b"));

    // Subtracting (-2, 2) gives a point 2 pixels to the right of the thumb's corner and 2 above
    // it, on the track. A click there moves one page: 155 + 5 = 160, or 0xa0.
    Click(bar, Part(bar, QStyle::SC_ScrollBarSlider).topLeft() - QPoint(-2, 2));  // track above: 160
    Click(w.toggle(0));
    const QByteArray expected = FrameBytes(w.state());
    QCOMPARE(expected.toHex(' '), QByteArray("01 9a 9a 9a 9a 9a 9a 9a a0"));
    // Frames from before the two clicks may still be waiting to be read. Each try takes nine
    // bytes, one whole frame, so the reading stays aligned until the new state turns up.
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9) == expected; }));

    // The item now reads &Disconnect, so its mnemonic is D where it was C for connecting.
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_D));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QVERIFY(!w.timer()->isActive());
    QVERIFY(!w.form->serialPort().portOpen());
  }

  void failedConnectShowsOneWarningAndChangesNothing() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    // The port is taken only after start-up, so the probe had found it free and marked COM1. Taken
    // earlier, it would have been disabled and another port chosen.
    w.holders[0] = std::make_unique<PortHolder>(w.ptys[0]->slavePath());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.boxes.seen.size(), 1);
    const SeenBox box = w.boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(box.text, QStringLiteral("Error: Could not connect."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, 1);
    // Only the beginning is compared, up to the device name that introduces the reason. The reason
    // itself is left open.
    QVERIFY2(box.informative.startsWith("COM1, " + w.ptys[0]->slavePath() + ", could not be opened.\n\n" +
                                        w.ptys[0]->slavePath() + ": "),
             qPrintable(box.informative));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QVERIFY(w.portItem(n)->isEnabled());
    }
    QVERIFY(w.portItem(1)->isChecked());
    QVERIFY(!w.timer()->isActive());
  }

  // The warning names the port an item stands for where its name is
  // another, and no reason repeats a port's name.
  void failedConnectNamesThePort_data() {
    // The common part covers COM1 to COM3, which have no device in this table. The line for COM4
    // is added for each row because it depends on the device: for COM7 it reads "COM4: COM7: No
    // such file or directory.", while for COM4 itself the name stands only once.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("informative");
    const QString none = QStringLiteral(
        "\n\nNo port could be opened at start-up, so the last one tried was tried again:\n"
        "COM1: No serial device stands behind COM1.\nCOM2: No serial device stands behind COM2.\n"
        "COM3: No serial device stands behind COM3.\n");
    QTest::newRow("its own name") << "COM4"
                                  << "COM4 could not be opened.\n\nCOM4: No such file or directory." + none +
                                         "COM4: No such file or directory.";
    QTest::newRow("another name") << "COM7"
                                  << "COM4, which is COM7, could not be opened.\n\nCOM7: No such file or directory." +
                                         none + "COM4: COM7: No such file or directory.";
    QTest::newRow("a device's path") << "/dev/quintrel-missing-4"
                                     << "COM4, /dev/quintrel-missing-4, could not be opened.\n\n"
                                        "/dev/quintrel-missing-4: No such file or directory." +
                                            none + "COM4: /dev/quintrel-missing-4: No such file or directory.";
  }

  void failedConnectNamesThePort() {
    QFETCH(QString, device);
    QFETCH(QString, informative);
#ifdef Q_OS_WIN
    // There a missing device is one no port stands for, and the no-port
    // advice is given instead.
    QSKIP("a missing device is not a failed open on Windows");
#endif
    // Only the fourth entry has a device, and that one doesn't exist. No port can be opened at
    // start-up, and COM4 is the last one tried. No pseudo-terminal is needed for this.
    Window w(PortTable{PortEntry{}, PortEntry{}, PortEntry{}, PortEntry{device, {}}});
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].informative, informative);
  }

  // Without any serial device, at start-up or once the last has gone, the
  // warning says what to do.
  void connectWithoutAnyPortSaysWhatToDo_data() {
    QTest::addColumn<bool>("plugged");
    QTest::newRow("none at start-up") << false;
    QTest::newRow("none left") << true;
  }

  void connectWithoutAnyPortSaysWhatToDo() {
    QFETCH(bool, plugged);
    REQUIRE_PTY();
    Pty adapter;
    // The lister given to the window reads this variable by reference, so assigning to it changes
    // what the window finds next time. It is declared before the window and therefore outlives it.
    PortTable listed;
    if (plugged) listed[0] = {adapter.slavePath(), {}};
    Window w([&listed] { return listed; });
    QVERIFY(w.showAndActivate());
    // Emptying the table is not noticed by itself; devicesChanged() tells the window to look
    // again. In the row without an adapter the table was empty from the start, and this changes
    // nothing.
    listed = {};
    w.form->devicesChanged();
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Error: Could not connect."));
    QCOMPARE(w.boxes.seen[0].informative,
             QStringLiteral("No serial port was found. Plug in the board's USB serial adapter; Quintrel finds it "
                            "when it arrives."));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
  }

  void lostLineShowsOneWarning() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    // A whole frame has arrived, so the connection is known to work before it is cut.
    QCOMPARE(w.ptys[0]->read(9).size(), 9);
    // Closing the master end hangs up the line, and the window's end then reports an input/output
    // error. The window notices this from the event loop, which is why the next check waits.
    w.ptys[0]->closeMaster();
    QTRY_COMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Error: Connection lost."));
    QCOMPARE(
        w.boxes.seen[0].informative,
        w.ptys[0]->slavePath() +
            QStringLiteral(": Input/output error.\n\nCheck the cable and the adapter, then choose Connect again."));
    QCOMPARE(w.boxes.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w.form->serialPort().portOpen());
  }

  // Reconnect Automatically: once the same adapter is back, on another
  // node, it is connected again and the warning closes by itself.
  void reconnectClosesTheLostConnectionWarning() {
    REQUIRE_PTY();
    auto adapter = std::make_unique<Pty>();
    // The identity stays the same for both pseudo-terminals in this test. The path differs, so the
    // identity is what ties the second one to the lost connection.
    const DeviceIdentity ft232{QStringLiteral("FT4XK2"), 0x0403, 0x6001, QStringLiteral("1-1")};
    PortTable listed;
    listed[0] = {adapter->slavePath(), QStringLiteral("FT232R USB UART"), ft232};
    Window w([&listed] { return listed; });
    QVERIFY(w.showAndActivate());
    // Reconnecting is off until it is chosen; the mnemonic A below switches it on.
    QVERIFY(!w.action("mnuPortReconnect")->isChecked());
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_A));
    QVERIFY(w.action("mnuPortReconnect")->isChecked());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(adapter->read(9).size(), 9);
    // Runs while the warning is on the screen and has to be set before the line is cut. It first
    // announces an empty table and then the adapter on a new node, so the window sees a departure
    // and an arrival as two changes. The captures are references, so the read at the end of the
    // test goes to the new adapter.
    w.boxes.whileUp = [&] {
      listed = {};
      w.form->devicesChanged();
      adapter = std::make_unique<Pty>();
      listed[0] = {adapter->slavePath(), QStringLiteral("FT232R USB UART"), ft232};
      w.form->devicesChanged();
    };
    adapter->closeMaster();
    QTRY_COMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Error: Connection lost."));
    // The box went away without being answered, so it was closed by the reconnection and not by a
    // button.
    QVERIFY(!w.boxes.seen[0].answered);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel [Connected]"));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Disconnect"));
    QCOMPARE(adapter->read(9).size(), 9);
  }

  void exitWhileConnected_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("File > Exit by keyboard") << true;
    QTest::newRow("close button") << false;
  }

  // Leaves by either route while frames are being sent. The port must be closed and the timer
  // stopped without a warning, since closing on purpose is not a lost connection.
  void exitWhileConnected() {
    REQUIRE_PTY();
    QFETCH(bool, byKeyboard);
    Window w;
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[0]->read(9).size(), 9);
    if (byKeyboard) {
      QVERIFY(w.menuKeys(Qt::Key_F, "mnuFile", Qt::Key_X));
    } else {
      QVERIFY(w.form->close());
    }
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.form->serialPort().portOpen());
    QVERIFY(!w.timer()->isActive());
    QVERIFY(w.boxes.seen.isEmpty());
    // Takes out what was sent before the window closed. Events are then processed once more, and
    // anything found after that would have been sent after closing.
    w.ptys[0]->readAvailable();
    QCoreApplication::processEvents();
    QCOMPARE(w.ptys[0]->readAvailable(), QByteArray());
  }

  void tabCyclesInLayoutOrder() {
    Window w;
    QVERIFY(w.showAndActivate());
    // The list begins and ends with cmdReset to prove that the order is a closed circle. With
    // eight channels it holds 1 + 8 + 8 + 3 = 20 names, reached by 19 presses of Tab.
    QStringList expected{"cmdReset"};
    for (int i = 0; i < CHANNEL_COUNT; ++i) expected << QStringLiteral("fScrServo(%1)").arg(i);
    for (int i = 0; i < CHANNEL_COUNT; ++i) expected << QStringLiteral("chkCtrlBit(%1)").arg(i);
    expected << "cmdStore"
             << "cmdRecall"
             << "cmdReset";
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int step = 1; step < expected.size(); ++step) {
      // The key goes to whichever widget has the focus at that moment, since each Tab moves it on.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
    // The focus is back on cmdReset, so one step backwards must lead to cmdRecall.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdRecall"));
  }

  void enterAndEscapePressNoButton() {
    Window w;
    QVERIFY(w.showAndActivate());
    QPushButton* store = w.get<QPushButton>("cmdStore");
    QPushButton* recall = w.get<QPushButton>("cmdRecall");
    QPushButton* reset = w.get<QPushButton>("cmdReset");
    QSignalSpy stores(store, &QPushButton::clicked);
    QSignalSpy recalls(recall, &QPushButton::clicked);
    QSignalSpy resets(reset, &QPushButton::clicked);
    // A slider and a toggle stand for the two kinds of control that might pass these keys on to a
    // button. The toggle is a push button itself and must not be switched by them either.
    for (QWidget* target : {static_cast<QWidget*>(w.slider(1)), static_cast<QWidget*>(w.toggle(1))}) {
      target->setFocus();
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(target, key);
      }
    }
    QCOMPARE(stores.count() + recalls.count() + resets.count(), 0);
    QVERIFY(!w.toggle(1)->isChecked());
    // A default or auto-default button can be pressed by Enter in a dialog, so both properties
    // have to be off.
    for (QPushButton* button : {store, recall, reset}) {
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
  }

  // Connecting and disconnecting change only the title, so the window also
  // tells assistive technologies that its name changed, and alerts them.
  void connectingIsAnnounced() {
    REQUIRE_PTY();
    // Created before the window so that it is already listening when the window comes up.
    AccessibilityEvents events;
    Window w;
    QVERIFY(w.showAndActivate());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.form.get());
    // The same action connects in the first round and disconnects in the second. Clearing the
    // events in between keeps those of the first round from satisfying the second.
    for (const QString& title : {QStringLiteral("Quintrel [Connected]"), QStringLiteral("Quintrel ")}) {
      events.clear();
      w.action("mnuPortConnect")->trigger();
      QCOMPARE(window->text(QAccessible::Name), title);
      QVERIFY(events.contains(w.form.get(), QAccessible::NameChanged));
      QVERIFY(events.contains(w.form.get(), QAccessible::Alert));
    }
  }

  // Pressed and released outputs differ by at least 3 : 1 in their face.
  void aPressedOutputStandsOut() {
    Window w;
    QVERIFY(w.showAndActivate());
    QPushButton* toggle = w.toggle(5);
    // The face beside the caption, across its middle row.
    const QImage before = toggle->grab().toImage();
    Click(toggle);
    QVERIFY(toggle->isChecked());
    const QImage after = toggle->grab().toImage();
    double ratio = 0;
    // Starts 3 pixels in to leave out the border and stops short of the caption in the middle. A
    // button 40 pixels wide is sampled from x = 3 to x = 14, and the largest contrast found is the
    // one that counts.
    for (int x = 3; x < toggle->width() / 2 - 5; ++x) {
      const int y = toggle->height() / 2;
      ratio = std::max(ratio, Contrast(before.pixel(x, y), after.pixel(x, y)));
    }
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  void portItemShowsItsDeviceFromTheKeyboard() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QWidget* tip = nullptr;
    // The assignment is part of the condition, which is tried again until it holds, so tip ends up
    // as the label that was finally found.
    QTRY_VERIFY((tip = ShownTip()) != nullptr);
    const QString reads = QAccessible::queryAccessibleInterface(tip)->text(QAccessible::Name);
    // Depending on whether opening the menu has already highlighted an item, the Down key lands on
    // the first or the second. Either is accepted, as long as the tip matches the highlighted one.
    QCOMPARE(reads, w.portItem(menu->activeAction() == w.portItem(1) ? 1 : 2)->toolTip());
    QVERIFY(reads.contains(w.ptys[0]->slavePath()) || reads.contains(w.ptys[1]->slavePath()));
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  // A device's description reads as it is, never as markup, and a long one
  // is wrapped within the screen; a screen reader hears the same words.
  void portItemTipReadsLiterallyWithinTheScreen_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("byMouse");  // hovered, or else highlighted from the keyboard
    QTest::newRow("enabled, from the keyboard") << false << false;
    QTest::newRow("enabled, hovered") << false << true;
    QTest::newRow("disabled while connected, from the keyboard") << true << false;
  }

  void portItemTipReadsLiterallyWithinTheScreen() {
    REQUIRE_PTY();
    QFETCH(bool, connected);
    QFETCH(bool, byMouse);
    Pty pty;
    // Holds tags, an entity and a bare ampersand, each of which would read differently if taken as
    // rich text. The loop adds 480 characters that can be wrapped at spaces, and the 200 letters
    // after it can only be wrapped inside a word.
    QString description = QStringLiteral("<b>Board</b> &amp; & <i>Co</i> ");
    for (int i = 0; i < 40; ++i) {
      description += QStringLiteral("long words, ");
    }
    description += QString(200, u'W');
    Window w(PortTable{PortEntry{pty.slavePath(), description}, {}, {}, {}});
    QVERIFY(w.showAndActivate());
    if (connected) {
      w.action("mnuPortConnect")->trigger();
      QVERIFY(w.form->serialPort().portOpen());
    }
    // While connected the item is disabled, and its tip also says how to get it back.
    const QString expected = pty.slavePath() + ": " + description +
                             (connected ? QStringLiteral("; disconnect to choose a port") : QString());

    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    const QPoint onItem = menu->actionGeometry(w.portItem(1)).center();
    if (byMouse) {
      QTest::mouseMove(menu, onItem);
    } else {
      QTest::keyClick(menu, Qt::Key_Down);
      // If the menu opened with the first item already highlighted, Down has gone past it, and Up
      // returns to it.
      if (menu->activeAction() != w.portItem(1)) {
        QTest::keyClick(menu, Qt::Key_Up);
      }
    }
    QTRY_COMPARE(menu->activeAction(), w.portItem(1));
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = ShownTip()) != nullptr);
    if (byMouse) {
      // The mouse at rest: what the toolkit then sends, now rather than after its delay.
      QHelpEvent rest(QEvent::ToolTip, onItem, menu->mapToGlobal(onItem));
      QApplication::sendEvent(menu, &rest);
      // Looked up again because the event may have put up another label than the one found before.
      QVERIFY((tip = ShownTip()) != nullptr);
    }
    const QString reads = QAccessible::queryAccessibleInterface(tip)->text(QAccessible::Name);
    // Wrapping may only add line breaks, never replace a space or drop a character. With the
    // breaks taken out, the text must therefore equal the original.
    QCOMPARE(QString(reads).remove(u'\n'), expected);
    const QRect screen = tip->screen()->geometry();
    QVERIFY2(tip->frameGeometry().left() >= screen.left() && tip->frameGeometry().right() <= screen.right(),
             qPrintable(QStringLiteral("tip %1 px wide at x %2, screen %3 px wide")
                            .arg(tip->frameGeometry().width())
                            .arg(tip->frameGeometry().x())
                            .arg(screen.width())));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.portItem(1))->text(QAccessible::Description), expected);
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  void textsTooltipsAndNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Store") << "cmdStore"
                           << "Store"
                           << "Store current settings";
    QTest::newRow("Recall") << "cmdRecall"
                            << "Recall"
                            << "Recall stored settings";
    QTest::newRow("Reset All") << "cmdReset"
                               << "Reset All"
                               << "Center servos and clear outputs";
    QTest::newRow("Control Outputs") << "Label10"
                                     << "Control Outputs"
                                     << "";
    QTest::newRow("Servos") << "Label1"
                            << "Servos"
                            << "";
    QTest::newRow("File") << "mnuFile"
                          << "&File"
                          << "";
    QTest::newRow("Exit") << "mnuFileExit"
                          << "E&xit"
                          << "";
    QTest::newRow("Port") << "mnuPort"
                          << "&Port"
                          << "";
    // Object names count channels from 0 and the captions from 1: chkCtrlBit(0) shows "1". Sliders
    // have no text, so theirs is left empty and is not compared.
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      const QString number = QString::number(i + 1);
      QTest::addRow("output %d", i + 1) << QStringLiteral("chkCtrlBit(%1)").arg(i) << number << "";
      QTest::addRow("servo number %d", i + 1) << QStringLiteral("lblServo(%1)").arg(i) << number << "";
      QTest::addRow("readout %d", i + 1) << QStringLiteral("lblPos(%1)").arg(i) << " 1504"
                                         << "";
      QTest::addRow("slider %d", i + 1) << QStringLiteral("fScrServo(%1)").arg(i) << ""
                                        << "";
    }
  }

  void textsTooltipsAndNames() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    Window w;
    // Searched as a plain QObject because the names belong to widgets, menus and actions alike.
    QObject* object = w.form->findChild<QObject*>(name);
    QVERIFY2(object != nullptr, qPrintable(name));
    // A QMenu keeps its caption in title and has no text property, so it needs a branch of its
    // own.
    if (auto* menu = qobject_cast<QMenu*>(object)) {
      QCOMPARE(menu->title(), text);
    } else if (!text.isEmpty()) {
      QCOMPARE(object->property("text").toString(), text);
    }
    // A QAction without a tooltip of its own returns one made from its text, so comparing it with
    // an empty string would fail.
    if (qobject_cast<QAction*>(object) == nullptr) {  // the File menu shows no tooltips
      QCOMPARE(object->property("toolTip").toString(), toolTip);
    }
  }

  void accessibleNamesIconAndSeparator() {
    Window w;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      const QString number = QString::number(i + 1);
      QVERIFY(w.toggle(i)->isCheckable());
      QCOMPARE(w.toggle(i)->accessibleName(), QStringLiteral("Output %1").arg(number));
      QCOMPARE(w.slider(i)->accessibleName(), QStringLiteral("Servo %1").arg(number));
    }
    QVERIFY(w.action("mnuPortSep1")->isSeparator());
    // The Port menu ends in Connect, then reconnecting behind a separator of its own.
    const QList<QAction*> port = w.get<QMenu>("mnuPort")->actions();
    // Indexes count from 0, so 5, 6 and 7 are the last three entries of the eight. A new entry in
    // this menu shifts them and has to be reflected here.
    QCOMPARE(port.size(), 8);
    QCOMPARE(port[5], w.action("mnuPortConnect"));
    QVERIFY(port[6]->isSeparator());
    QCOMPARE(port[7]->text(), QStringLiteral("Reconnect &Automatically"));
    QVERIFY(port[7]->isCheckable());
    QVERIFY(!port[7]->isChecked());
    QVERIFY(!w.form->windowIcon().isNull());
    // value(0) gives an invalid size if the icon has none, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(w.form->windowIcon().availableSizes().value(0), QSize(32, 32));
  }

  void connectAppliesTheLineSettings() {
    REQUIRE_PTY();
#ifdef Q_OS_UNIX
    Window w;
    QVERIFY(w.showAndActivate());
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_C));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel [Connected]"));
    // "38400,N,8,1" as far as a pseudo-terminal keeps it: speed and stop
    // bits; it forces eight data bits and no parity whatever is asked.
    termios line{};
    // Line settings belong to the terminal and not to one descriptor, so what the window set
    // through its own can be read back through this one.
    QCOMPARE(::tcgetattr(w.ptys[0]->slaveFd(), &line), 0);
    QCOMPARE(::cfgetospeed(&line), speed_t(B38400));
    QCOMPARE(::cfgetispeed(&line), speed_t(B38400));
    // With CSTOPB set there would be two stop bits; clear means one.
    QVERIFY(!(line.c_cflag & CSTOPB));
#endif
  }

  // Outputs switched other than by a click: by an assistive technology's
  // toggle action, or from code. Each reaches ctrlBits and the next frame.
  void togglesSwitchedWithoutAClickReachTheFrame() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    // Takes the path of a screen reader: no mouse or key event is involved, only the action that
    // the toggle's accessible interface offers.
    QAccessibleInterface* output3 = QAccessible::queryAccessibleInterface(w.toggle(2));
    QVERIFY(output3 != nullptr && output3->actionInterface() != nullptr);
    output3->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(w.toggle(2)->isChecked());
    // setChecked() emits toggled but not clicked, so a window that listened only for clicks would
    // miss this.
    w.toggle(7)->setChecked(true);
    // Toggle 2 gives 0x04 and toggle 7 gives 0x80, together 0x84, which is also the first byte of
    // the frame awaited below.
    QCOMPARE(w.state().ctrlBits, 0x84);
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9).toHex(' ') == "84 9a 9a 9a 9a 9a 9a 9a 9a"; }));
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
// The generated moc code is included after it because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
