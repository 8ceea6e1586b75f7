#include "ExactMicros.h"
#include "NotificationsShown.h"
#include "TestWindow.h"

#include "core/PoseList.h"
#include "ui/PoseTable.h"
#include "ui/frmPoses.h"

#include <QtTest>
#include <QtWidgets>

#include <functional>

using namespace quintrel;

namespace {

using Positions = std::array<std::uint8_t, CHANNEL_COUNT>;

// The window active, as the platform and the application see it: the
// offscreen platform gives the activation back to the window whose menu
// just closed, and shortcuts go where the platform has its focus.
bool Activate(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  return QTest::qWaitForWindowActive(window) &&
         QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// Acts on the next modal dialog of the class once it is up, in its own loop.
void WhenUp(const char* className, std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, className, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->inherits(className) || !modal->isVisible()) {
      return;
    }
    poll->stop();
    poll->deleteLater();
    QVERIFY(Activate(modal));
    act(modal);
  });
  poll->start();
}

// Types into the focused field of a dialog, over what it offers, and
// presses Enter.
void TypeAndEnter(QWidget* dialog, const QString& text) {
  QWidget* field = QApplication::focusWidget();
  QVERIFY(field != nullptr && dialog->isAncestorOf(field));
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

// Keys as a keyboard sends them: each to whatever has the focus then.
void Type(const QString& text) {
  for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

struct Panel : Window {
  Panel() : Window(quintrel::PortTable{}) {}
  // COM1 on a pseudo-terminal that plays the board.
  explicit Panel(const Behind4& behind) : Window(behind) {}

  // Servo 3 three steps up, to 157, and output 4 on, from the keyboard.
  void raiseServo3AndSwitchOutput4On() {
    slider(2)->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(slider(2), Qt::Key_Up);
    toggle(3)->setFocus();
    QTest::keyClick(toggle(3), Qt::Key_Space);
  }

  // Motion > Poses... from the keyboard.
  frmPoses* openPoses() {
    if (!menuKeys(Qt::Key_M, QStringLiteral("mnuMotion"), Qt::Key_O)) {
      return nullptr;
    }
    auto* poses = form->findChild<frmPoses*>(QStringLiteral("frmPoses"));
    if (poses == nullptr || !poses->isVisible()) {
      return nullptr;
    }
    // The offscreen platform gives the activation back to the window whose
    // menu just closed.
    return Activate(poses) ? poses : nullptr;
  }
};

template <typename T>
T* Get(QWidget* window, const QString& name) {
  T* child = window->findChild<T*>(name);
  if (child == nullptr) {
    qFatal("no %s", qPrintable(name));
  }
  return child;
}

QPushButton* Button(QWidget* poses, const char* name) { return Get<QPushButton>(poses, QLatin1String(name)); }

// Alt and the button's key, on the Poses window; back once the button,
// which shows itself pressed a moment first, has done its work.
void Press(QWidget* poses, Qt::Key key) {
  QVERIFY(Activate(poses));
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : poses, key, Qt::AltModifier);
  const QList<QPushButton*> buttons = poses->findChildren<QPushButton*>();
  QVERIFY(QTest::qWaitFor(
      [&] { return std::none_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isDown(); }); }));
}

// The list's rows as "name travel hold".
QStringList Rows(const frmPoses* poses) {
  QStringList rows;
  const PoseTable& table = poses->table();
  for (int row = 0; row < table.rowCount(); ++row) {
    rows << QStringLiteral("%1 %2 %3")
                .arg(table.data(table.index(row, PoseTable::NAME), Qt::DisplayRole).toString())
                .arg(table.data(table.index(row, PoseTable::TRAVEL), Qt::DisplayRole).toInt())
                .arg(table.data(table.index(row, PoseTable::HOLD), Qt::DisplayRole).toInt());
  }
  return rows;
}

// Add with the keyboard, taking the offered name or typing another.
void AddPose(QWidget* poses, const QString& typed = {}) {
  WhenUp("QInputDialog", [typed](QWidget* dialog) {
    if (typed.isEmpty()) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      TypeAndEnter(dialog, typed);
    }
  });
  Press(poses, Qt::Key_A);
}

}  // namespace

class TestPoses : public QObject {
  Q_OBJECT

private slots:
  // Motion > Poses... opens the window with an empty list: only Add, Stop,
  // Open and Save can be pressed.
  void theMenuOpensAnEmptyList() {
    Panel w;
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.get<QMenu>("mnuMotion")->title(), QStringLiteral("&Motion"));
    QCOMPARE(w.action("mnuMotionPoses")->text(), QStringLiteral("P&oses..."));
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    QCOMPARE(poses->windowTitle(), QStringLiteral("Poses"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lstPoses"));
    QCOMPARE(Rows(poses), QStringList());
    QStringList enabled;
    for (QPushButton* button : poses->findChildren<QPushButton*>()) {
      if (button->isEnabled()) enabled << button->objectName();
    }
    enabled.sort();
    QCOMPARE(enabled, (QStringList{"cmdAdd", "cmdOpen", "cmdSave", "cmdStop"}));
    // Escape closes it; asked again, the same window comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!poses->isVisible());
    QCOMPARE(w.openPoses(), poses);
  }

  // Add keeps the sliders' and toggles' values under the name offered or
  // typed; the name offered takes the first free number.
  void addKeepsTheCurrentValues() {
    NotificationsShown shown;
    Panel w;
    QVERIFY(w.showAndActivate());
    w.raiseServo3AndSwitchOutput4On();
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);

    QString offered;
    WhenUp("QInputDialog", [&](QWidget* dialog) {
      offered = qobject_cast<QInputDialog*>(dialog)->textValue();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    shown.said.clear();
    Press(poses, Qt::Key_A);
    QCOMPARE(offered, QStringLiteral("Pose 1"));
    QCOMPARE(Rows(poses), QStringList{"Pose 1 1000 500"});
    QCOMPARE(poses->table().list().at(0).servoPos, (Positions{154, 154, 157, 154, 154, 154, 154, 154}));
    QCOMPARE(poses->table().list().at(0).ctrlBits, std::uint8_t(8));
    QCOMPARE(shown.said, QStringList{"Pose 1 added"});

    AddPose(poses, QStringLiteral("  Wave  "));
    AddPose(poses);
    QCOMPARE(Rows(poses), (QStringList{"Pose 1 1000 500", "Wave 1000 500", "Pose 2 1000 500"}));
    // Escape adds nothing.
    WhenUp("QInputDialog", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    Press(poses, Qt::Key_A);
    QCOMPARE(poses->table().rowCount(), 3);
    // Store and Recall leave the list alone.
    Click(w.get<QPushButton>("cmdStore"));
    Click(w.get<QPushButton>("cmdRecall"));
    QCOMPARE(poses->table().rowCount(), 3);
  }

  // Apply sets the sliders and toggles to the pose as Recall does: the
  // readouts and the state follow, the snapshot stays, and it is said.
  void applySetsThePanelToThePose() {
    NotificationsShown shown;
    Panel w;
    QVERIFY(w.showAndActivate());
    w.slider(0)->setFocus();
    QTest::keyClick(w.slider(0), Qt::Key_End);
    QTest::keyClick(w.toggle(0), Qt::Key_Space);
    w.toggle(7)->setFocus();
    QTest::keyClick(w.toggle(7), Qt::Key_Space);
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);
    AddPose(poses);
    QCOMPARE(poses->table().rowCount(), 2);
    Click(w.get<QPushButton>("cmdReset"));
    QCOMPARE(w.slider(0)->value(), 154);

    // Back to the first pose with the arrow keys, then Apply.
    QVERIFY(Activate(poses));
    auto* list = Get<QTableView>(poses, QStringLiteral("lstPoses"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 0);
    shown.said.clear();
    Press(poses, Qt::Key_Y);
    QCOMPARE(w.slider(0)->value(), 205);
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" 2002"));
    QVERIFY(w.toggle(0)->isChecked());
    QVERIFY(w.toggle(7)->isChecked());
    QCOMPARE(w.state().servoPos[0], 205);
    QCOMPARE(w.state().ctrlBits, 0x81);
    QCOMPARE(w.state().storedServoPos[0], 154);
    QCOMPARE(shown.said, QStringList{"Pose 1 applied"});
  }

  // While connected, the frames carry the pose once it is applied.
  void anAppliedPoseGoesOutInTheFrames() {
    REQUIRE_PTY();
    Panel w(Behind4{Behind::Free, Behind::Nothing, Behind::Nothing, Behind::Nothing});
    QVERIFY(w.showAndActivate());
    QVERIFY(w.menuKeys(Qt::Key_P, "mnuPort", Qt::Key_C));
    w.raiseServo3AndSwitchOutput4On();
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);
    QVERIFY(Activate(w.form.get()));
    Click(w.get<QPushButton>("cmdReset"));
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9).toHex(' ') == "00 9a 9a 9a 9a 9a 9a 9a 9a"; }));
    // Output 4 is bit 3; servo 3 at 157 is 9d.
    Press(poses, Qt::Key_Y);
    QVERIFY(QTest::qWaitFor([&] { return w.ptys[0]->read(9).toHex(' ') == "08 9a 9a 9d 9a 9a 9a 9a 9a"; }));
  }

  // Rename, Remove and the moves act on the selected pose and say so; the
  // buttons that cannot act are off.
  void renameRemoveAndMove() {
    NotificationsShown shown;
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    for (int i = 0; i < 3; ++i) AddPose(poses);
    QCOMPARE(Get<QTableView>(poses, "lstPoses")->currentIndex().row(), 2);
    QVERIFY(!Button(poses, "cmdMoveDown")->isEnabled());

    shown.said.clear();
    Press(poses, Qt::Key_U);
    QCOMPARE(Rows(poses), (QStringList{"Pose 1 1000 500", "Pose 3 1000 500", "Pose 2 1000 500"}));
    Press(poses, Qt::Key_U);
    QCOMPARE(Rows(poses), (QStringList{"Pose 3 1000 500", "Pose 1 1000 500", "Pose 2 1000 500"}));
    QVERIFY(!Button(poses, "cmdMoveUp")->isEnabled());
    Press(poses, Qt::Key_D);
    QCOMPARE(Rows(poses), (QStringList{"Pose 1 1000 500", "Pose 3 1000 500", "Pose 2 1000 500"}));
    QCOMPARE(shown.said, (QStringList{"Pose 3 moved to 2 of 3", "Pose 3 moved to 1 of 3", "Pose 3 moved to 2 of 3"}));

    WhenUp("QInputDialog", [](QWidget* dialog) { TypeAndEnter(dialog, QStringLiteral("Reach")); });
    Press(poses, Qt::Key_R);
    QCOMPARE(Rows(poses), (QStringList{"Pose 1 1000 500", "Reach 1000 500", "Pose 2 1000 500"}));
    // Remove takes the selected pose; the next one is selected.
    Press(poses, Qt::Key_M);
    QCOMPARE(Rows(poses), (QStringList{"Pose 1 1000 500", "Pose 2 1000 500"}));
    QCOMPARE(Get<QTableView>(poses, "lstPoses")->currentIndex().row(), 1);
    Press(poses, Qt::Key_M);
    Press(poses, Qt::Key_M);
    QCOMPARE(Rows(poses), QStringList());
    QVERIFY(!Button(poses, "cmdRemove")->isEnabled());
    QCOMPARE(shown.said.mid(3), (QStringList{"Renamed to Reach", "Reach removed", "Pose 2 removed", "Pose 1 removed"}));
  }

  // Travel and hold are typed into their cells, within 0..600000 ms; a name
  // is edited in place too.
  void cellsAreEditedInPlace() {
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);
    QVERIFY(Activate(poses));
    auto* list = Get<QTableView>(poses, "lstPoses");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Right);
    Type(QStringLiteral("250"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Right);
    Type(QStringLiteral("6000009"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("Start"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The view takes what was typed once the key has been handled.
    QTRY_COMPARE(Rows(poses), QStringList{"Start 250 600000"});
  }

  // Save writes the list to the file named, with the suffix where none is
  // typed; Open reads it back and applies nothing.
  void saveAndOpenAgain() {
    NotificationsShown shown;
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses, QStringLiteral("Home"));
    QVERIFY(Activate(w.form.get()));
    w.slider(4)->setFocus();
    QTest::keyClick(w.slider(4), Qt::Key_Home);
    QVERIFY(Activate(poses));
    AddPose(poses, QStringLiteral("Low"));
    QTemporaryDir folder;
    const QString typed = folder.filePath(QStringLiteral("walk"));
    WhenUp("QFileDialog", [&](QWidget* dialog) { TypeAndEnter(dialog, typed); });
    shown.said.clear();
    Press(poses, Qt::Key_S);
    const QString saved = typed + QStringLiteral(".quintrel-poses.json");
    QVERIFY(QFileInfo::exists(saved));
    QCOMPARE(shown.said, QStringList{"Saved walk.quintrel-poses.json"});

    Press(poses, Qt::Key_M);
    Press(poses, Qt::Key_M);
    QCOMPARE(poses->table().rowCount(), 0);
    WhenUp("QFileDialog", [&](QWidget* dialog) { TypeAndEnter(dialog, saved); });
    shown.said.clear();
    Press(poses, Qt::Key_O);
    QCOMPARE(Rows(poses), (QStringList{"Home 1000 500", "Low 1000 500"}));
    QCOMPARE(poses->table().list().at(1).servoPos, (Positions{154, 154, 154, 154, 102, 154, 154, 154}));
    QCOMPARE(shown.said, QStringList{"Opened walk.quintrel-poses.json: 2 poses"});
    // Nothing applied: servo 5 stays where the user put it.
    QCOMPARE(w.slider(4)->value(), 102);
    Click(w.get<QPushButton>("cmdReset"));
    QCOMPARE(poses->table().rowCount(), 2);
    QCOMPARE(w.slider(4)->value(), 154);
  }

  // A bad file is refused with its problem and line; the list stays.
  void aBadFileLeavesTheList() {
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.quintrel-poses.json"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\n  \"version\": 7,\n  \"poses\": []\n}\n");
    file.close();
    WhenUp("QFileDialog", [&](QWidget* dialog) { TypeAndEnter(dialog, bad); });
    Press(poses, Qt::Key_O);
    QTRY_COMPARE(w.boxes.seen.size(), 1);
    QCOMPARE(w.boxes.seen[0].title, QStringLiteral("Poses"));
    QCOMPARE(w.boxes.seen[0].text, QStringLiteral("Could not open bad.quintrel-poses.json. The list is as it was."));
    QCOMPARE(w.boxes.seen[0].informative,
             QStringLiteral("Line 2: the file is of version 7; this Quintrel reads version 1."));
    QCOMPARE(w.boxes.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(Rows(poses), QStringList{"Pose 1 1000 500"});
  }

  // Play and Loop ask for the list as it is, Stop for a stop; the line
  // under the list follows the steps the player reports.
  void playLoopAndStopAskThePlayer() {
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);
    AddPose(poses, QStringLiteral("Wave"));
    QStringList asked;
    connect(poses, &frmPoses::playRequested, this, [&](const std::vector<Pose>& played, bool loop) {
      asked << QStringLiteral("%1 %2 from %3")
                   .arg(loop ? "loop" : "play")
                   .arg(played.size())
                   .arg(QString::fromStdString(played.front().name));
    });
    connect(poses, &frmPoses::stopRequested, this, [&] { asked << QStringLiteral("stop"); });
    Press(poses, Qt::Key_P);
    Press(poses, Qt::Key_L);
    Press(poses, Qt::Key_T);
    QCOMPARE(asked, (QStringList{"play 2 from Pose 1", "loop 2 from Pose 1", "stop"}));
    auto* line = Get<QLabel>(poses, "lblSequence");
    poses->showStepStarted(1, false);
    QCOMPARE(line->text(), QStringLiteral("Playing Wave, 2 of 2"));
    poses->showStepStarted(0, true);
    QCOMPARE(
        line->text(),
        QStringLiteral("Playing Pose 1, 1 of 2: at this speed limit it takes longer than its travel time of 1000 ms."));
    poses->showStopped();
    QCOMPARE(line->text(), QString());
  }

  // The buttons reach the main window's player: Play moves the sliders
  // from where they stand and the line says which step plays; Stop leaves
  // them where they are.
  void playAndStopMoveTheSliders() {
    Panel w;
    QVERIFY(w.showAndActivate());
    NotificationsShown news;
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    AddPose(poses);  // every servo centred
    QVERIFY(Activate(w.form.get()));
    w.slider(0)->setFocus();
    QTest::keyClick(w.slider(0), Qt::Key_End);  // 205
    Press(poses, Qt::Key_P);
    QVERIFY(w.form->isPlaying());
    QCOMPARE(Get<QLabel>(poses, "lblSequence")->text(), QStringLiteral("Playing Pose 1, 1 of 1"));
    QVERIFY(news.said.contains("Playing Pose 1 of 1"));
    QTRY_VERIFY(w.slider(0)->value() < 205);
    Press(poses, Qt::Key_T);
    QVERIFY(!w.form->isPlaying());
    QCOMPARE(Get<QLabel>(poses, "lblSequence")->text(), QString());
    QCOMPARE(news.said.last(), QStringLiteral("Stopped"));
    const int reached = w.slider(0)->value();
    QVERIFY(reached > SERVO_CENTER && reached < 205);
    QCOMPARE(w.readout(0)->text(), QStringLiteral(" %1").arg(ExactMicros(reached)));
  }

  // Tab visits the list and every button, in rows and columns as they
  // stand, and each has a name a screen reader speaks.
  void tabReachesEveryControl() {
    Panel w;
    QVERIFY(w.showAndActivate());
    frmPoses* poses = w.openPoses();
    QVERIFY(poses != nullptr);
    for (int i = 0; i < 3; ++i) AddPose(poses);
    QVERIFY(Activate(poses));
    auto* list = Get<QTableView>(poses, "lstPoses");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    const QList<std::pair<QString, QString>> order{
        {"lstPoses", "Poses"},   {"cmdAdd", "Add"},        {"cmdApply", "Apply"},        {"cmdRename", "Rename"},
        {"cmdRemove", "Remove"}, {"cmdMoveUp", "Move Up"}, {"cmdMoveDown", "Move Down"}, {"cmdPlay", "Play"},
        {"cmdLoop", "Loop"},     {"cmdStop", "Stop"},      {"cmdOpen", "Open..."},       {"cmdSave", "Save..."},
        {"lstPoses", "Poses"}};
    for (int step = 0; step < order.size(); ++step) {
      if (step > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      QCOMPARE(focus->objectName(), order[step].first);
      QCOMPARE(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name), order[step].second);
    }
  }
};

QTEST_MAIN(TestPoses)
#include "tst_poses.moc"
