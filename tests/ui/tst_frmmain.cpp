#include "FrameBytes.h"
#include "MenuKeys.h"
#include "PortHolder.h"
#include "Pty.h"

#include "core/ControllerFrame.h"
#include "core/PulseText.h"
#include "ui/Layout.h"
#include "ui/ServoSlider.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

using namespace quintrel;

namespace {

enum class Behind { Free, Missing, Held };
using Behind4 = std::array<Behind, PORT_COUNT>;
constexpr Behind4 ALL_FREE{Behind::Free, Behind::Free, Behind::Free, Behind::Free};

// A message box seen while it was up, then answered with OK.
struct SeenBox {
  QString title;
  QString text;
  QString informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// Watches for modal message boxes while a test acts, records each and
// presses its OK button by keyboard, as a user would.
class BoxWatcher : public QObject {
public:
  BoxWatcher() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box == last_) {
        return;
      }
      last_ = box;
      seen.push_back({box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                      int(box->buttons().size())});
      QTest::keyClick(box, Qt::Key_Enter);
    });
    timer_.start();
  }
  QList<SeenBox> seen;

private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};

// The real window on ptys and missing paths.
struct Window {
  explicit Window(Behind4 behind = ALL_FREE) {
    PortTable table;
    for (int n = 0; n < PORT_COUNT; ++n) {
      if (behind[n] == Behind::Missing) {
        table[n] = {QStringLiteral("/dev/quintrel-missing-%1").arg(n + 1), {}};
        continue;
      }
      if constexpr (!Pty::available()) {
        // Tests that need a far end skip here; the rest see a missing port.
        table[n] = {QStringLiteral("/dev/quintrel-missing-%1").arg(n + 1), {}};
        continue;
      }
      ptys[n] = std::make_unique<Pty>();
      table[n] = {ptys[n]->slavePath(), QStringLiteral("pseudo-terminal %1").arg(n + 1)};
      if (behind[n] == Behind::Held) {
        holders[n] = std::make_unique<PortHolder>(table[n].devicePath);
      }
    }
    form = std::make_unique<frmMain>(table);
  }

  bool showAndActivate() {
    form->show();
    QApplication::setActiveWindow(form.get());
    return QTest::qWaitForWindowActive(form.get());
  }

  bool menuKeys(Qt::Key menuKey, const QString& menuName, Qt::Key itemKey) {
    return MenuKeys(*form, menuKey, menuName, itemKey);
  }

  template <typename T>
  T* get(const QString& name) const {
    T* child = form->findChild<T*>(name);
    if (child == nullptr) {
      qFatal("no %s", qPrintable(name));
    }
    return child;
  }
  QScrollBar* slider(int i) const { return get<QScrollBar>(QStringLiteral("fScrServo(%1)").arg(i)); }
  QPushButton* toggle(int i) const { return get<QPushButton>(QStringLiteral("chkCtrlBit(%1)").arg(i)); }
  QLabel* readout(int i) const { return get<QLabel>(QStringLiteral("lblPos(%1)").arg(i)); }
  QLabel* servoNumber(int i) const { return get<QLabel>(QStringLiteral("lblServo(%1)").arg(i)); }
  QAction* action(const QString& name) const { return get<QAction>(name); }
  QAction* portItem(int n) const { return action(QStringLiteral("mnuPortCom%1").arg(n)); }
  const PanelState& state() const { return form->panel().state(); }
  TransmitTimer* timer() const { return form->link().transmitTimer(); }

  std::array<std::unique_ptr<Pty>, PORT_COUNT> ptys;
  std::array<std::unique_ptr<PortHolder>, PORT_COUNT> holders;
  std::unique_ptr<frmMain> form;
  // Every window is watched: a box nobody expected is answered and shows in
  // the test's checks, instead of waiting for a click that never comes.
  BoxWatcher boxes;
};

QRect Part(QScrollBar* bar, QStyle::SubControl part) {
  auto* slider = qobject_cast<ServoSlider*>(bar);
  if (slider == nullptr) {
    qFatal("%s is not a servo slider", qPrintable(bar->objectName()));
  }
  return slider->visualRect(part);
}

void Click(QWidget* widget, QPoint at = {}) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

}  // namespace

Q_DECLARE_METATYPE(Behind4)

class TestFrmMain : public QObject {
  Q_OBJECT

private slots:
  void startsDisconnectedCenteredAndOff() {
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w.timer()->isActive());
    QVERIFY(!w.form->serialPort().portOpen());
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QVERIFY(!w.toggle(i)->isChecked());
      QCOMPARE(w.slider(i)->value(), SERVO_CENTER);
      QCOMPARE(w.readout(i)->text(), QStringLiteral(" 1504"));
      QCOMPARE(w.state().servoPos[i], SERVO_CENTER);
      QCOMPARE(w.state().storedServoPos[i], SERVO_CENTER);
    }
    QCOMPARE(w.state().ctrlBits, 0);

    QVERIFY(w.showAndActivate());
    QCOMPARE(QApplication::focusWidget(), w.get<QPushButton>("cmdReset"));
    Click(w.get<QPushButton>("cmdRecall"));
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.slider(i)->value(), SERVO_CENTER);
      QVERIFY(!w.toggle(i)->isChecked());
    }
    QCOMPARE(w.state().ctrlBits, 0);
  }

  void probeSetsThePortItems_data() {
    QTest::addColumn<Behind4>("behind");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<int>("checked");  // 0: none
    QTest::newRow("all free") << ALL_FREE << QList<bool>{true, true, true, true} << 1;
    QTest::newRow("COM2 and COM3") << Behind4{Behind::Missing, Behind::Free, Behind::Free, Behind::Held}
                                   << QList<bool>{false, true, true, false} << 2;
    QTest::newRow("only COM4") << Behind4{Behind::Held, Behind::Missing, Behind::Held, Behind::Free}
                               << QList<bool>{false, false, false, true} << 4;
    QTest::newRow("none") << Behind4{Behind::Missing, Behind::Held, Behind::Missing, Behind::Missing}
                          << QList<bool>{false, false, false, false} << 0;
  }

  void probeSetsThePortItems() {
    REQUIRE_PTY();
    QFETCH(Behind4, behind);
    QFETCH(QList<bool>, enabled);
    QFETCH(int, checked);
    Window w(behind);
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(w.portItem(n)->text(), QStringLiteral("COM%1").arg(n));
      QCOMPARE(w.portItem(n)->isEnabled(), enabled[n - 1]);
      QCOMPARE(w.portItem(n)->isChecked(), n == checked);
      QVERIFY(w.portItem(n)->toolTip().contains(behind[n - 1] == Behind::Missing ? "/dev/quintrel-missing"
                                                                                  : "/dev/pts/"));
    }
    QVERIFY(w.showAndActivate());  // start-up ran to its end
  }

  void clickingAPortItemMovesTheMark() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = w.get<QMenu>("mnuPort");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.portItem(2)).center());
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(w.portItem(n)->isChecked(), n == 2);
    }
    QCOMPARE(w.form->serialPort().commPort(), 2);
    QVERIFY(!w.form->serialPort().portOpen());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[1]->read(9).size(), 9);
  }

  void toggleClicksSetTheirBits_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("bits");
    QTest::newRow("output 2") << QList<int>{1} << 2;
    QTest::newRow("outputs 1 and 8") << QList<int>{0, 7} << 129;
    QTest::newRow("all eight") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 255;
    QTest::newRow("on and off again") << QList<int>{4, 4} << 0;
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
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.toggle(i)->isChecked(), bool(bits & (1 << i)));
    }
  }

  void thumbDragIsFollowedWhileItMoves() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(2);
    const QRect thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    QPoint at = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    int previous = bar->sliderPosition();
    for (int step = 0; step < 6; ++step) {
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
    QCOMPARE(w.readout(1)->text(), QStringLiteral(" 1504"));
  }

  void arrowsTrackAndKeysStep_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("delta");
    QTest::newRow("top arrow") << "top arrow" << 1;
    QTest::newRow("bottom arrow") << "bottom arrow" << -1;
    QTest::newRow("track above the thumb") << "track above" << 5;
    QTest::newRow("track below the thumb") << "track below" << -5;
    QTest::newRow("Up") << "Up" << 1;
    QTest::newRow("Down") << "Down" << -1;
    QTest::newRow("Page Up") << "PageUp" << 5;
    QTest::newRow("Page Down") << "PageDown" << -5;
    QTest::newRow("Home") << "Home" << SERVO_MIN - SERVO_CENTER;
    QTest::newRow("End") << "End" << SERVO_MAX - SERVO_CENTER;
  }

  void arrowsTrackAndKeysStep() {
    QFETCH(QString, how);
    QFETCH(int, delta);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(5);
    const QRect thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    // The arrow buttons as the user sees them, whichever part each one is.
    QRect top = Part(bar, QStyle::SC_ScrollBarSubLine);
    QRect bottom = Part(bar, QStyle::SC_ScrollBarAddLine);
    if (top.y() > bottom.y()) {
      std::swap(top, bottom);
    }
    QVERIFY(top.bottom() < thumb.top() && thumb.bottom() < bottom.top());
    const QMap<QString, QPoint> spots{
        {"top arrow", top.center()},
        {"bottom arrow", bottom.center()},
        {"track above", QPoint(thumb.center().x(), (top.bottom() + thumb.top()) / 2)},
        {"track below", QPoint(thumb.center().x(), (thumb.bottom() + bottom.top()) / 2)},
    };
    const QMap<QString, Qt::Key> keys{{"Up", Qt::Key_Up},         {"Down", Qt::Key_Down}, {"PageUp", Qt::Key_PageUp},
                                      {"PageDown", Qt::Key_PageDown}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
    if (spots.contains(how)) {
      Click(bar, spots[how]);
    } else {
      bar->setFocus();
      QTest::keyClick(bar, keys[how]);
    }
    const int expected = SERVO_CENTER + delta;
    QCOMPARE(bar->value(), expected);
    QCOMPARE(w.state().servoPos[5], expected);
    QCOMPARE(w.readout(5)->text(), QString::fromStdString(PulseText(expected)));
  }

  void servoNumberCentresThroughTheSlider() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(4);
    bar->setFocus();
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(bar, Qt::Key_PageUp);
    }
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(w.state().servoPos[4], 180);
    QSignalSpy changes(bar, &QScrollBar::valueChanged);
    Click(w.servoNumber(4));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(bar->value(), SERVO_CENTER);
    QCOMPARE(w.state().servoPos[4], SERVO_CENTER);
    QCOMPARE(w.readout(4)->text(), QStringLiteral(" 1504"));
    Click(w.servoNumber(4));
    QCOMPARE(changes.count(), 1);
  }

  void storeResetRecallByMouse() {
    Window w;
    QVERIFY(w.showAndActivate());
    Click(w.toggle(3));
    QScrollBar* bar = w.slider(0);
    bar->setFocus();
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
    QCOMPARE(w.state().ctrlBits, 8);
    QCOMPARE(w.state().servoPos[0], 110);
    QCOMPARE(bar->value(), 110);
    QVERIFY(w.toggle(3)->isChecked());
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 1074"));
  }

  void clicksOnLabelsAndHeadingsDoNothing() {
    Window w;
    QVERIFY(w.showAndActivate());
    Click(w.toggle(0));
    const PanelState before = w.state();
    for (const char* name : {"Label1", "Label10", "lblPos(3)"}) {
      Click(w.get<QLabel>(name));
    }
    QCOMPARE(w.state().ctrlBits, before.ctrlBits);
    QVERIFY(w.state().servoPos == before.servoPos);
  }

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
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("00 9a 9a 9a 9a 9a 9a 9a 9b"));
    QCOMPARE(w.ptys[0]->read(9).toHex(' '), QByteArray("00 9a 9a 9a 9a 9a 9a 9a 9b"));

    Click(bar, Part(bar, QStyle::SC_ScrollBarSlider).topLeft() - QPoint(-2, 2));  // track above: 160
    Click(w.toggle(0));
    const QByteArray expected = FrameBytes(w.state());
    QCOMPARE(expected.toHex(' '), QByteArray("01 9a 9a 9a 9a 9a 9a 9a a0"));
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9) == expected; }));

    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_D));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QVERIFY(!w.timer()->isActive());
    QVERIFY(!w.form->serialPort().portOpen());
  }

  void failedConnectShowsOneWarningAndChangesNothing() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.holders[0] = std::make_unique<PortHolder>(w.ptys[0]->slavePath());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.boxes.seen.size(), 1);
    const SeenBox box = w.boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(box.text, QStringLiteral("Error: Could not connect."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, 1);
    QVERIFY(box.informative.contains(w.ptys[0]->slavePath()));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QVERIFY(w.portItem(n)->isEnabled());
    }
    QVERIFY(w.portItem(1)->isChecked());
    QVERIFY(!w.timer()->isActive());
  }

  void lostLineShowsOneWarning() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    QCOMPARE(w.ptys[0]->read(9).size(), 9);
    w.ptys[0]->closeMaster();
    QTRY_COMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].title, QStringLiteral("Quintrel Demo"));
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Error: Connection lost."));
    QCOMPARE(w.boxes.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Quintrel "));
    QCOMPARE(w.action("mnuPortConnect")->text(), QStringLiteral("&Connect"));
    QVERIFY(!w.form->serialPort().portOpen());
  }

  void exitWhileConnected_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("File > Exit by keyboard") << true;
    QTest::newRow("close button") << false;
  }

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
    w.ptys[0]->readAvailable();
    QCoreApplication::processEvents();
    QCOMPARE(w.ptys[0]->readAvailable(), QByteArray());
  }

  void geometryFollowsTheLayoutAt96Dpi() {
    Window w;
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.form->logicalDpiX(), 96);
    QCOMPARE(w.form->logicalDpiY(), 96);
    QWidget* client = w.form->centralWidget();
    QCOMPARE(client->size(), QSize(337, 417));
    QCOMPARE(client->y(), w.form->menuBar()->height());
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());
    const Qt::WindowFlags flags = w.form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // The layout table at 15 twips a pixel.
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      QCOMPARE(w.toggle(i)->geometry(), QRect(16 + 40 * i, 48, 25, 25));
      QCOMPARE(w.readout(i)->geometry(), QRect(8 + 40 * i, 136, 33, 17));
      QCOMPARE(w.slider(i)->geometry(), QRect(16 + 40 * i, 152, 25, 177));
      QCOMPARE(w.servoNumber(i)->geometry(), QRect(16 + 40 * i, 336, 25, 17));
    }
    QCOMPARE(w.get<QPushButton>("cmdStore")->geometry(), QRect(16, 376, 81, 25));
    QCOMPARE(w.get<QPushButton>("cmdRecall")->geometry(), QRect(104, 376, 81, 25));
    QCOMPARE(w.get<QPushButton>("cmdReset")->geometry(), QRect(240, 376, 81, 25));
    // Headings may be widened to fit their text, never narrowed or moved.
    const QRect heading10 = w.get<QLabel>("Label10")->geometry();
    QCOMPARE(QRect(heading10.topLeft(), QSize(81, heading10.height())), QRect(16, 16, 81, 17));
    QVERIFY(heading10.width() >= 81);
    const QRect heading1 = w.get<QLabel>("Label1")->geometry();
    QCOMPARE(QRect(heading1.topLeft(), QSize(81, heading1.height())), QRect(16, 104, 81, 25));
    QVERIFY(heading1.width() >= 81);
  }

  void separatorsAreEtchedAndShowThroughHeadings_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("under Control Outputs, across its heading") << 32;
    QTest::newRow("under Servos, across its heading") << 120;
    QTest::newRow("above the push buttons") << 360;
  }

  void separatorsAreEtchedAndShowThroughHeadings() {
    QFETCH(int, row);
    Window w;
    QVERIFY(w.showAndActivate());
    const QImage image = w.form->centralWidget()->grab().toImage();
    const QPalette palette = w.form->palette();
    for (const int x : {16, 40, 160, 319}) {
      QCOMPARE(image.pixel(x, row), palette.color(QPalette::Dark).rgb());
      QCOMPARE(image.pixel(x, row + 1), palette.color(QPalette::Light).rgb());
    }
    QVERIFY(image.pixel(15, row) != palette.color(QPalette::Dark).rgb());
    QVERIFY(image.pixel(320, row) != palette.color(QPalette::Dark).rgb());
  }

  void tabCyclesInLayoutOrder() {
    Window w;
    QVERIFY(w.showAndActivate());
    QStringList expected{"cmdReset"};
    for (int i = 0; i < CHANNEL_COUNT; ++i) expected << QStringLiteral("fScrServo(%1)").arg(i);
    for (int i = 0; i < CHANNEL_COUNT; ++i) expected << QStringLiteral("chkCtrlBit(%1)").arg(i);
    expected << "cmdStore" << "cmdRecall" << "cmdReset";
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int step = 1; step < expected.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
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
    for (QWidget* target : {static_cast<QWidget*>(w.slider(1)), static_cast<QWidget*>(w.toggle(1))}) {
      target->setFocus();
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(target, key);
      }
    }
    QCOMPARE(stores.count() + recalls.count() + resets.count(), 0);
    QVERIFY(!w.toggle(1)->isChecked());
    for (QPushButton* button : {store, recall, reset}) {
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
  }

  // No text of the window is cut at the desktop fonts people use; where the
  // font needs more room the whole fixed layout grows with it.
  void everyTextFitsAtDesktopFontSizes_data() {
    QTest::addColumn<int>("points");
    for (const int points : {8, 9, 10, 11, 12, 14, 16}) {
      QTest::addRow("%d pt", points) << points;
    }
  }

  void everyTextFitsAtDesktopFontSizes() {
    QFETCH(int, points);
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont(desktop.family(), points));
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    Window w;
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());
    QWidget* client = w.form->centralWidget();
    const qreal dpiScale = w.form->logicalDpiX() / 96.0;
    QVERIFY(client->width() >= 337 * dpiScale && client->height() >= 417 * dpiScale);
    // Where the text must fit: its widget, less a button's frame.
    const auto fits = [](QWidget* widget, const QString& text, int frame) {
      const QFontMetricsF metrics(widget->font());
      return metrics.horizontalAdvance(text) <= widget->width() - 2 * frame &&
             metrics.height() <= widget->height() - 2 * frame;
    };
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      w.slider(i)->setValue(SERVO_MAX);  // " 2002", the widest readout
      QVERIFY2(fits(w.readout(i), w.readout(i)->text().trimmed(), 0), qPrintable(w.readout(i)->objectName()));
      QVERIFY2(fits(w.servoNumber(i), w.servoNumber(i)->text(), 0), qPrintable(w.servoNumber(i)->objectName()));
      QVERIFY2(fits(w.toggle(i), w.toggle(i)->text(), 2), qPrintable(w.toggle(i)->objectName()));
    }
    for (const char* name : {"cmdStore", "cmdRecall", "cmdReset"}) {
      auto* button = w.get<QPushButton>(name);
      QVERIFY2(fits(button, button->text(), 2), name);
    }
    // A heading's text ends above the separator line under it.
    for (const auto& [heading, line] : {std::pair{"Label10", "Line2"}, std::pair{"Label1", "Line1"}}) {
      auto* label = w.get<QLabel>(heading);
      const QFontMetricsF metrics(label->font());
      QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), heading);
      QVERIFY2(label->y() + metrics.height() <= w.get<QWidget>(line)->y(), heading);
    }
  }

  // A screen reader hears the pulse width the readout shows, not the
  // position, and can set it; readout and number name their slider.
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

    QList<QAccessibleInterface*> labels;
    for (const auto& [label, relation] : slider->relations(QAccessible::Label)) labels << label;
    QVERIFY(labels.contains(QAccessible::queryAccessibleInterface(w.readout(0))));
    QVERIFY(labels.contains(QAccessible::queryAccessibleInterface(w.servoNumber(0))));
  }

  // Centring one servo without a mouse: the servo number's press action,
  // and the C key on a focused slider.
  void centringWithoutAMouse() {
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

    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp);
    QCOMPARE(w.state().servoPos[4], SERVO_CENTER + 5);
    QTest::keyClick(bar, Qt::Key_C);
    QCOMPARE(bar->value(), SERVO_CENTER);
    QCOMPARE(w.readout(4)->text(), QStringLiteral(" 1504"));
  }

  // Connecting and disconnecting change only the title, so the window also
  // tells assistive technologies that its name changed, and alerts them.
  void connectingIsAnnounced() {
    REQUIRE_PTY();
    static QList<QPair<QObject*, QAccessible::Event>> events;
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) { events.append({event->object(), event->type()}); });
    const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    Window w;
    QVERIFY(w.showAndActivate());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.form.get());
    for (const QString& title : {QStringLiteral("Quintrel [Connected]"), QStringLiteral("Quintrel ")}) {
      events.clear();
      w.action("mnuPortConnect")->trigger();
      QCOMPARE(window->text(QAccessible::Name), title);
      if (QAccessible::isActive()) {
        QVERIFY(events.contains({w.form.get(), QAccessible::NameChanged}));
        QVERIFY(events.contains({w.form.get(), QAccessible::Alert}));
      }
    }
    if (!QAccessible::isActive()) {
      QSKIP("this platform has no accessibility bridge, so the events themselves are not seen here");
    }
  }

  void focusOnASliderIsVisible_data() {
    QTest::addColumn<QString>("styleName");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
  }

  void focusOnASliderIsVisible() {
    QFETCH(QString, styleName);
    std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style != nullptr);
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(2);
    bar->setStyle(style.get());
    const QImage unfocused = bar->grab().toImage();
    QTest::keyClick(w.get<QPushButton>("cmdReset"), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bar);
    QVERIFY(bar->grab().toImage() != unfocused);
    bar->setStyle(nullptr);
  }

  // Pressed and released outputs differ by at least 3 : 1 in their face.
  void aPressedOutputStandsOut() {
    Window w;
    QVERIFY(w.showAndActivate());
    QPushButton* toggle = w.toggle(5);
    const auto luminance = [](QRgb rgb) {
      const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    // The face beside the caption, across its middle row.
    const QImage before = toggle->grab().toImage();
    Click(toggle);
    QVERIFY(toggle->isChecked());
    const QImage after = toggle->grab().toImage();
    double ratio = 0;
    for (int x = 3; x < toggle->width() / 2 - 5; ++x) {
      const double released = luminance(before.pixel(x, toggle->height() / 2));
      const double pressed = luminance(after.pixel(x, toggle->height() / 2));
      ratio = std::max(ratio, (std::max(released, pressed) + 0.05) / (std::min(released, pressed) + 0.05));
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
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), w.portItem(menu->activeAction() == w.portItem(1) ? 1 : 2)->toolTip());
    QVERIFY(QToolTip::text().contains(w.ptys[0]->slavePath()) || QToolTip::text().contains(w.ptys[1]->slavePath()));
    QTest::keyClick(menu, Qt::Key_Escape);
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
    QCOMPARE(com1->text(QAccessible::Description), w.ptys[0]->slavePath() + " (pseudo-terminal 1)");
    QAccessibleInterface* com2 = menu->child(1);
    QVERIFY(com2->state().disabled);
    QVERIFY2(com2->text(QAccessible::Description).contains("another program holds the port"),
             qPrintable(com2->text(QAccessible::Description)));
    QVERIFY(menu->child(2)->text(QAccessible::Description).contains("/dev/quintrel-missing-3"));
    menu->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w.portItem(4)->isChecked());
    QCOMPARE(w.form->serialPort().commPort(), 4);
  }

  // The thumb stands out as the style draws it: lit from above, its light
  // edge at the top and its shadow at the bottom, not inside out.
  void thumbKeepsTheStylesLightAndShadow_data() {
    QTest::addColumn<QString>("styleName");
    QTest::newRow("Windows") << "Windows";
  }

  void thumbKeepsTheStylesLightAndShadow() {
    QFETCH(QString, styleName);
    std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style != nullptr);
    Window w;
    QVERIFY(w.showAndActivate());
    auto* bar = qobject_cast<ServoSlider*>(w.slider(1));
    bar->setStyle(style.get());
    const QImage picture = bar->grab().toImage();
    const QRect thumb = bar->visualRect(QStyle::SC_ScrollBarSlider);
    const int x = thumb.center().x();
    const int top = qGray(picture.pixel(x, thumb.top() + 1));
    const int bottom = qGray(picture.pixel(x, thumb.bottom() - 1));
    QVERIFY2(top > bottom, qPrintable(QStringLiteral("top %1, bottom %2").arg(top).arg(bottom)));
    bar->setStyle(nullptr);
  }

  void textsTooltipsAndNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Store") << "cmdStore" << "Store" << "Store current settings";
    QTest::newRow("Recall") << "cmdRecall" << "Recall" << "Recall stored settings";
    QTest::newRow("Reset All") << "cmdReset" << "Reset All" << "Center servos and clear outputs";
    QTest::newRow("Control Outputs") << "Label10" << "Control Outputs" << "";
    QTest::newRow("Servos") << "Label1" << "Servos" << "";
    QTest::newRow("File") << "mnuFile" << "&File" << "";
    QTest::newRow("Exit") << "mnuFileExit" << "E&xit" << "";
    QTest::newRow("Port") << "mnuPort" << "&Port" << "";
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      const QString number = QString::number(i + 1);
      QTest::addRow("output %d", i + 1) << QStringLiteral("chkCtrlBit(%1)").arg(i) << number << "";
      QTest::addRow("servo number %d", i + 1) << QStringLiteral("lblServo(%1)").arg(i) << number << "";
      QTest::addRow("readout %d", i + 1) << QStringLiteral("lblPos(%1)").arg(i) << " 1504" << "";
      QTest::addRow("slider %d", i + 1) << QStringLiteral("fScrServo(%1)").arg(i) << "" << "";
    }
  }

  void textsTooltipsAndNames() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    Window w;
    QObject* object = w.form->findChild<QObject*>(name);
    QVERIFY2(object != nullptr, qPrintable(name));
    if (auto* menu = qobject_cast<QMenu*>(object)) {
      QCOMPARE(menu->title(), text);
    } else if (!text.isEmpty()) {
      QCOMPARE(object->property("text").toString(), text);
    }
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
    QVERIFY(!w.form->windowIcon().isNull());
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
    QCOMPARE(::tcgetattr(w.ptys[0]->slaveFd(), &line), 0);
    QCOMPARE(::cfgetospeed(&line), speed_t(B38400));
    QCOMPARE(::cfgetispeed(&line), speed_t(B38400));
    QVERIFY(!(line.c_cflag & CSTOPB));
#endif
  }

  // Where the thumb is drawn, found in the picture: the rows that change
  // when the value moves from the centre to one end and not to the other.
  void thumbIsDrawnHighForTheLongerPulse() {
    Window w;
    QVERIFY(w.showAndActivate());
    QScrollBar* bar = w.slider(3);
    const auto picture = [&](int value) {
      bar->setValue(value);
      return bar->grab().toImage();
    };
    const QImage centre = picture(SERVO_CENTER);
    const QImage high = picture(SERVO_MAX);
    const QImage low = picture(SERVO_MIN);
    const auto rowDiffers = [](const QImage& a, const QImage& b, int y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) return true;
      }
      return false;
    };
    QList<int> highRows;
    QList<int> lowRows;
    for (int y = 0; y < centre.height(); ++y) {
      const bool byHigh = rowDiffers(high, centre, y);
      const bool byLow = rowDiffers(low, centre, y);
      if (byHigh && !byLow) highRows << y;
      if (byLow && !byHigh) lowRows << y;
    }
    QVERIFY(!highRows.isEmpty() && !lowRows.isEmpty());
    QVERIFY2(highRows.last() < bar->height() / 3, "the thumb of the longest pulse is not drawn at the top");
    QVERIFY2(lowRows.first() > 2 * bar->height() / 3, "the thumb of the shortest pulse is not drawn at the bottom");

    // A click on the thumb as drawn grabs it; it does not page.
    for (const auto& [value, rows] : {std::pair{SERVO_MAX, highRows}, std::pair{SERVO_MIN, lowRows}}) {
      bar->setValue(value);
      Click(bar, QPoint(bar->width() / 2, (rows.first() + rows.last()) / 2));
      QCOMPARE(bar->value(), value);
    }
  }

  // Outputs switched other than by a click: by an assistive technology's
  // toggle action, or from code. Each reaches ctrlBits and the next frame.
  void togglesSwitchedWithoutAClickReachTheFrame() {
    REQUIRE_PTY();
    Window w;
    QVERIFY(w.showAndActivate());
    w.action("mnuPortConnect")->trigger();
    QAccessibleInterface* output3 = QAccessible::queryAccessibleInterface(w.toggle(2));
    QVERIFY(output3 != nullptr && output3->actionInterface() != nullptr);
    output3->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(w.toggle(2)->isChecked());
    w.toggle(7)->setChecked(true);
    QCOMPARE(w.state().ctrlBits, 0x84);
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9).toHex(' ') == "84 9a 9a 9a 9a 9a 9a 9a 9a"; }));
  }
};

QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
