#include "TestWindow.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

class TestPanelAccessibility : public QObject {
  Q_OBJECT

private slots:
  // A screen reader hears the pulse width the readout shows, not the
  // position, and can set it; it keeps its own name.
  void slidersSpeakMicroseconds() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(0);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(slider->role(), QAccessible::Slider);
    QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Servo 1"));
    QAccessibleValueInterface* value = slider->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->currentValue().toInt(), 1504);
    QCOMPARE(value->minimumValue().toInt(), 996);
    QCOMPARE(value->maximumValue().toInt(), 2002);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(value->currentValue().toInt(), 1514);
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1514"));
    value->setCurrentValue(1700);  // nearest position: 174, 1699.2 us
    QCOMPARE(bar->value(), 174);
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1699"));
    QCOMPARE(w.state().servoPos[0], 174);
    value->setCurrentValue(5000);
    QCOMPARE(bar->value(), SERVO_MAX);

    // A label would be spoken in place of the name: neither the readout nor
    // the servo number labels the slider.
    QVERIFY(slider->relations(QAccessible::Label).isEmpty());
  }

  // A width a screen reader asks for lands on the nearest position the
  // slider can take, not the one below it, and never beyond the range.
  // One position is 9.765625 us: 1500 us is position 153.6, 1499 us 153.49.
  void aWidthSetByAScreenReaderLandsOnTheNearestPosition_data() {
    QTest::addColumn<double>("micros");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("readout");
    QTest::newRow("1500 us: rounded up") << 1500.0 << 154 << " 1504";
    QTest::newRow("1499 us: rounded down") << 1499.0 << 153 << " 1494";
    QTest::newRow("990 us: below the range") << 990.0 << 102 << " 996";
  }

  void aWidthSetByAScreenReaderLandsOnTheNearestPosition() {
    QFETCH(double, micros);
    QFETCH(int, position);
    QFETCH(QString, readout);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(6);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);  // away from every row's position
    QCOMPARE(bar->value(), 205);
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(bar)->valueInterface();
    QVERIFY(value != nullptr);
    value->setCurrentValue(micros);
    QCOMPARE(bar->value(), position);
    QCOMPARE(w.state().servoPos[6], position);
    QCOMPARE(w.readout(6)->text(), readout);
    QCOMPARE(value->currentValue().toInt(), readout.trimmed().toInt());
  }

  // What a screen reader reads out as the value: the width with its unit,
  // as the readout shows it, not the slider's position.
  void valueTextIsTheWidthWithItsUnit() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(0);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("1504 microseconds"));
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("1514 microseconds"));
  }

  // Centring one servo without a mouse: the servo number's press action.
  void servoNumberCanBePressed() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(4);
    bar->setValue(180);
    QAccessibleInterface* number = QAccessible::queryAccessibleInterface(w.servoNumber(4));
    QVERIFY(number->actionInterface() != nullptr);
    QVERIFY(number->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    number->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(bar->value(), SERVO_CENTER);
    QCOMPARE(w.state().servoPos[4], SERVO_CENTER);
  }

  // A screen reader finds the same in the item's description, for a port
  // with a device and for one the probe disabled.
  void portItemsDescribeTheirDevice() {
    REQUIRE_PTY();
    Window w(Behind4{Behind::Free, Behind::Held, Behind::Missing, Behind::Free});
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(w.get<QMenu>("mnuPort"));
    QAccessibleInterface* com1 = menu->child(0);
    QCOMPARE(com1->text(QAccessible::Name), QStringLiteral("COM1"));
    QCOMPARE(com1->role(), QAccessible::MenuItem);
    QVERIFY(com1->state().checked);
    QCOMPARE(com1->text(QAccessible::Description), w.ptys[0]->slavePath() + ": pseudo-terminal 1");
    QAccessibleInterface* com2 = menu->child(1);
    QVERIFY(com2->state().disabled);
    QVERIFY2(com2->text(QAccessible::Description).contains("another program holds the port"),
             qPrintable(com2->text(QAccessible::Description)));
    QVERIFY(menu->child(2)->text(QAccessible::Description).contains("/dev/quintrel-missing-3"));
    menu->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w.portItem(4)->isChecked());
    QCOMPARE(w.form->serialPort().commPort(), 4);
  }
};

QTEST_MAIN(TestPanelAccessibility)
#include "tst_panelaccessibility.moc"
