#include "NotificationsShown.h"
#include "TestWindow.h"

#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

using namespace quintrel;

namespace {

// COM1 on a pseudo-terminal where wanted; nothing stands behind the others.
struct Panel : Window {
  explicit Panel(bool com1Free)
      : Window({com1Free ? Behind::Free : Behind::Nothing, Behind::Nothing, Behind::Nothing, Behind::Nothing}) {}
};

}  // namespace

// What a screen reader is told about the panel: the sliders' names and
// values, the port menu's disabled items, and the news of connecting.
class TestScreenReader : public QObject {
  Q_OBJECT

private slots:
  // A screen reader speaks a control's label in place of its name: nothing
  // labels a slider, so each is heard as its servo, with the unit and the
  // centring key after the value.
  void eachSliderIsHeardAsItsServo() {
    Panel panel(false);
    QVERIFY(panel.showAndActivate());
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      auto* bar = panel.get<QScrollBar>(QStringLiteral("fScrServo(%1)").arg(i));
      QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(bar);
      const QString servo = QStringLiteral("Servo %1").arg(i + 1);
      QCOMPARE(slider->text(QAccessible::Name), servo);
      QVERIFY(slider->relations(QAccessible::Label).isEmpty());
      const QString description = slider->text(QAccessible::Description);
      QVERIFY2(description.startsWith(u"microseconds"), qPrintable(description));
      QVERIFY2(description.contains(QStringLiteral("C centres %1").arg(servo)), qPrintable(description));
      QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("1504 microseconds"));
      bar->setFocus();
      QTest::keyClick(bar, Qt::Key_Up);
      QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("1514 microseconds"));
      QTest::keyClick(bar, Qt::Key_End);
      QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("2002 microseconds"));
      QTest::keyClick(bar, Qt::Key_C);
      QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("1504 microseconds"));
    }
  }

  void disabledPortItemsAreReachedButNotTriggered_data() {
    QTest::addColumn<bool>("com1Free");
    QTest::newRow("COM1 free") << true;
    QTest::newRow("no port free") << false;
  }

  // The arrow keys stop on every port item, so that a screen reader speaks
  // each and why it is disabled; a disabled one still does nothing.
  void disabledPortItemsAreReachedButNotTriggered() {
    QFETCH(bool, com1Free);
    if (com1Free) {
      REQUIRE_PTY();
    }
    Panel panel(com1Free);
    QVERIFY(panel.showAndActivate());
    auto* menu = panel.get<QMenu>(QStringLiteral("mnuPort"));
    QTest::keyClick(panel.form.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->activeAction(), panel.portItem(1));
    QCOMPARE(panel.portItem(1)->isEnabled(), com1Free);
    for (int n = 2; n <= PORT_COUNT; ++n) {
      QTest::keyClick(menu, Qt::Key_Down);
      QAction* item = panel.portItem(n);
      QCOMPARE(menu->activeAction(), item);
      QVERIFY(!item->isEnabled());
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(item);
      QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("COM%1").arg(n));
      QCOMPARE(spoken->text(QAccessible::Description), QStringLiteral("No serial device stands behind COM%1.").arg(n));
      QVERIFY(spoken->state().disabled);
      QVERIFY(spoken->state().focused);
      QVERIFY(!spoken->state().checkable);
      QVERIFY(spoken->actionInterface()->actionNames().isEmpty());
      QTest::keyClick(menu, Qt::Key_Return);
      QVERIFY(menu->isVisible());
      QVERIFY(!item->isChecked());
    }
    QCOMPARE(panel.portItem(1)->isChecked(), com1Free);
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), panel.get<QAction>(QStringLiteral("mnuPortConnect")));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
  }

  // While connected every port item is disabled; those that could be
  // chosen otherwise say that disconnecting comes first.
  void portItemsSayWhyTheyAreDisabledWhileConnected() {
    REQUIRE_PTY();
    Panel panel(true);
    QVERIFY(panel.showAndActivate());
    QAccessibleInterface* com1 = QAccessible::queryAccessibleInterface(panel.portItem(1));
    QAccessibleInterface* com2 = QAccessible::queryAccessibleInterface(panel.portItem(2));
    const QString device = panel.ptys[0]->slavePath() + ": pseudo-terminal 1";
    QCOMPARE(com1->text(QAccessible::Description), device);
    QAction* connect = panel.get<QAction>(QStringLiteral("mnuPortConnect"));
    connect->trigger();
    QVERIFY(!panel.portItem(1)->isEnabled());
    QCOMPARE(com1->text(QAccessible::Description), device + "; disconnect to choose a port");
    QCOMPARE(com2->text(QAccessible::Description), QStringLiteral("No serial device stands behind COM2."));
    auto* menu = panel.get<QMenu>(QStringLiteral("mnuPort"));
    QTest::keyClick(panel.form.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->activeAction(), panel.portItem(1));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    connect->trigger();
    QCOMPARE(com1->text(QAccessible::Description), device);
    QCOMPARE(com2->text(QAccessible::Description), QStringLiteral("No serial device stands behind COM2."));
  }

  // Connecting shows only in the title, which a screen reader does not
  // speak when it changes: a notification says it, where the focus is.
  void connectingAndDisconnectingAreAnnounced() {
    REQUIRE_PTY();
    // A screen reader hears a notification when it is shown.
    NotificationsShown shown;
    Panel panel(true);
    QVERIFY(panel.showAndActivate());
    QCOMPARE(shown.said, QStringList());
    auto* output = panel.get<QPushButton>(QStringLiteral("chkCtrlBit(2)"));
    output->setFocus();
    QAction* connect = panel.get<QAction>(QStringLiteral("mnuPortConnect"));
    const QString connected = "Connected to COM1, " + panel.ptys[0]->slavePath();
    for (const QString& news : {connected, QStringLiteral("Disconnected"), connected}) {
      connect->trigger();
      QCOMPARE(shown.said, QStringList{news});
      shown.said.clear();
      QCOMPARE(QApplication::focusWidget(), output);
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
    QCOMPARE(panel.form->windowTitle(), QStringLiteral("Quintrel [Connected]"));
  }

  // A device plugged in is told once, with the item it made usable; its
  // tooltip and description name it.
  void anArrivalIsAnnouncedOnce() {
    REQUIRE_PTY();
    NotificationsShown shown;
    Pty adapter;
    quintrel::PortTable listed;
    Window w([&listed] { return listed; });
    QVERIFY(w.showAndActivate());
    QVERIFY(!w.portItem(1)->isEnabled());
    listed[0] = {adapter.slavePath(), QStringLiteral("FT232R USB UART")};
    w.form->devicesChanged();
    QCOMPARE(shown.said, QStringList{"COM1 available: " + adapter.slavePath()});
    QVERIFY(w.portItem(1)->isEnabled());
    QVERIFY(w.portItem(1)->isChecked());
    QCOMPARE(w.portItem(1)->toolTip(), adapter.slavePath() + ": FT232R USB UART");
    QAccessibleInterface* com1 = QAccessible::queryAccessibleInterface(w.portItem(1));
    QVERIFY(com1 != nullptr);
    QCOMPARE(com1->text(QAccessible::Description), adapter.slavePath() + ": FT232R USB UART");
    w.form->devicesChanged();
    QCOMPARE(shown.said.size(), 1);
  }

  // Recall says what it changed: each channel, or one phrase where several
  // changed and all eight now agree. Keys are "control:key" pressed on it;
  // Store comes between the two lists.
  void recallSaysWhatChanged_data() {
    QTest::addColumn<QStringList>("beforeStore");
    QTest::addColumn<QStringList>("afterStore");
    QTest::addColumn<QString>("news");
    QTest::newRow("nothing") << QStringList{} << QStringList{"fScrServo(0):Up", "fScrServo(0):Down"}
                             << "Recalled: nothing changed";
    // 155 is 1513.67 microseconds; 154 is 1503.9.
    QTest::newRow("two servos") << QStringList{"fScrServo(2):Up"}
                                << QStringList{"fScrServo(2):Down", "fScrServo(2):Down", "fScrServo(4):Up"}
                                << "Recalled: Servo 3 1514, Servo 5 1504";
    QTest::newRow("all servos agree") << QStringList{}
                                      << QStringList{"fScrServo(0):Up", "fScrServo(1):Up", "fScrServo(7):Down"}
                                      << "Recalled: all servos 1504";
    QTest::newRow("all outputs agree") << QStringList{} << QStringList{"chkCtrlBit(1):Space", "chkCtrlBit(6):Space"}
                                       << "Recalled: all outputs off";
    QTest::newRow("servo and outputs") << QStringList{"chkCtrlBit(0):Space", "fScrServo(7):PgUp"}
                                       << QStringList{"chkCtrlBit(0):Space", "chkCtrlBit(3):Space", "fScrServo(7):Up"}
                                       << "Recalled: Servo 8 1553, Output 1 on, Output 4 off";
  }

  void recallSaysWhatChanged() {
    QFETCH(QStringList, beforeStore);
    QFETCH(QStringList, afterStore);
    QFETCH(QString, news);
    NotificationsShown shown;
    Panel panel(false);
    QVERIFY(panel.showAndActivate());
    const QMap<QString, Qt::Key> keys{
        {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"PgUp", Qt::Key_PageUp}, {"Space", Qt::Key_Space}};
    const auto press = [&](const QStringList& presses) {
      for (const QString& press : presses) {
        auto* control = panel.get<QWidget>(press.section(u':', 0, 0));
        control->setFocus();
        QTest::keyClick(control, keys[press.section(u':', 1)]);
      }
    };
    press(beforeStore);
    press({"cmdStore:Space"});
    press(afterStore);
    shown.said.clear();
    press({"cmdRecall:Space"});
    QCOMPARE(shown.said, QStringList{news});
  }

  // Store and Reset All say what they did, whatever they changed.
  void storeAndResetAreAnnounced() {
    NotificationsShown shown;
    Panel panel(false);
    QVERIFY(panel.showAndActivate());
    auto* output = panel.get<QPushButton>(QStringLiteral("chkCtrlBit(0)"));
    output->setFocus();
    QTest::keyClick(output, Qt::Key_Space);
    for (const auto& [button, said] :
         {std::pair{"cmdStore", "Stored"}, std::pair{"cmdReset", "Reset: all servos 1504, all outputs off"},
          std::pair{"cmdReset", "Reset: all servos 1504, all outputs off"}}) {
      shown.said.clear();
      auto* push = panel.get<QPushButton>(QLatin1String(button));
      push->setFocus();
      QTest::keyClick(push, Qt::Key_Space);
      QCOMPARE(shown.said, QStringList{QLatin1String(said)});
    }
    QVERIFY(!output->isChecked());
  }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
