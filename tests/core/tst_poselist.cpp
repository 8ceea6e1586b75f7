/*
 * Checks the list of poses, the count of characters in a text and the applying of a pose to the
 * panel. The list tests drive PoseList alone, by index. The last test joins a PanelModel to a
 * FakePanelView: the model sets the view's controls, each change calls back into the model, and
 * the view counts those calls, so the test sees both the final state and how many notifications
 * led to it.
 */
#include "FakePanelView.h"

#include "core/PanelModel.h"
#include "core/PoseList.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace quintrel;

namespace {

using Positions = std::array<std::uint8_t, CHANNEL_COUNT>;

std::string PoseName(int number) { return "Pose " + std::to_string(number); }

// The names in list order.
QStringList Names(const PoseList& list) {
  QStringList names;
  for (const Pose& pose : list.poses()) names << QString::fromStdString(pose.name);
  return names;
}

}  // namespace

class TestPoseList : public QObject {
  Q_OBJECT

private slots:
  // The default name takes the first number no pose carries, also where
  // poses were renamed or removed in between.
  void defaultNameTakesTheFirstFreeNumber_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("next");
    QTest::newRow("empty list") << QStringList{} << 1;
    QTest::newRow("two in order") << QStringList{"Pose 1", "Pose 2"} << 3;
    // Counting the poses would give 3, a name already taken.
    QTest::newRow("a gap") << QStringList{"Pose 1", "Pose 3"} << 2;
    QTest::newRow("renamed") << QStringList{"Wave", "Pose 2"} << 1;
    // Names count as equal only when they match exactly: a trailing space, a small letter or a
    // leading zero leaves number 1 free.
    QTest::newRow("near misses") << QStringList{"Pose 1 ", "pose 1", "Pose 01"} << 1;
  }
  void defaultNameTakesTheFirstFreeNumber() {
    QFETCH(QStringList, names);
    QFETCH(int, next);
    PoseList list;
    for (const QString& name : names) list.Add(name.toStdString(), {}, 0);
    QCOMPARE(list.FirstFreeNumber(PoseName), next);
  }

  // Add keeps the values and the usual times, at the end; rename, remove and
  // the moves act on the one pose named.
  void editsActOnTheirPose() {
    PoseList list;
    QCOMPARE(list.Add("A", Positions{102, 110, 120, 130, 140, 150, 160, 205}, 0x81), std::size_t(0));
    QCOMPARE(list.Add("B", {}, 2), std::size_t(1));
    QCOMPARE(list.Add("C", {}, 4), std::size_t(2));
    QCOMPARE(list.at(0).servoPos, (Positions{102, 110, 120, 130, 140, 150, 160, 205}));
    QCOMPARE(list.at(0).ctrlBits, std::uint8_t(0x81));
    QCOMPARE(list.at(0).travel, std::chrono::milliseconds(1000));
    QCOMPARE(list.at(0).hold, std::chrono::milliseconds(500));

    // A move past either end returns false and leaves the order as it was, which the names below
    // confirm.
    QVERIFY(!list.MoveUp(0));
    QVERIFY(!list.MoveDown(2));
    QVERIFY(list.MoveDown(0));
    QCOMPARE(Names(list), (QStringList{"B", "A", "C"}));
    QVERIFY(list.MoveUp(2));
    QCOMPARE(Names(list), (QStringList{"B", "C", "A"}));
    // A went from index 0 to 1 and then, as C moved up, to 2; its bits came along with its name.
    QCOMPARE(list.at(2).ctrlBits, std::uint8_t(0x81));

    list.Rename(1, "Wave");
    list.SetTravel(1, std::chrono::milliseconds(0));
    list.SetHold(1, std::chrono::milliseconds(60));
    QCOMPARE(Names(list), (QStringList{"B", "Wave", "A"}));
    QCOMPARE(list.at(1).travel, std::chrono::milliseconds(0));
    QCOMPARE(list.at(1).hold, std::chrono::milliseconds(60));
    QCOMPARE(list.at(1).ctrlBits, std::uint8_t(4));

    list.Remove(0);
    QCOMPARE(Names(list), (QStringList{"Wave", "A"}));
    QVERIFY(!list.full());
  }

  void fullAtAThousand() {
    PoseList list;
    for (int i = 0; i < 999; ++i) list.Add(PoseName(i + 1), {}, 0);
    QVERIFY(!list.full());
    list.Add("last", {}, 0);
    QVERIFY(list.full());
  }

  // Characters, not bytes: "é" is two bytes, "𝄞" four.
  void charactersAreCounted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ASCII") << "Pose 1" << 6;
    QTest::newRow("accents") << "Début" << 5;
    // Four UTF-8 bytes, a space and an x: 6 bytes or 4 QString units, yet 3 characters, so neither
    // size will do.
    QTest::newRow("beyond 16 bits") << QString::fromUtf8("\xF0\x9D\x84\x9E x") << 3;
  }
  void charactersAreCounted() {
    QFETCH(QString, text);
    QFETCH(int, characters);
    QCOMPARE(CharacterCount(text.toStdString()), std::size_t(characters));
  }

  // A pose is applied as Recall applies the snapshot: each control that
  // changes raises its notification, the state follows, the snapshot stays.
  void applyingSetsTheControlsAsRecallDoes() {
    FakePanelView view;
    PanelModel model{view};
    // Must come before the first change of a control, as the view's setters call the model through
    // this pointer.
    view.attach(model);
    model.ResetAll();
    model.Store();
    // ResetAll moved the sliders from 0 to 154 and so raised notifications of its own; only those
    // of ApplyPose are to be counted.
    view.toggleClicks = view.sliderNotifications = 0;

    Pose pose;
    // Only indexes 2, 4 and 7 differ from 154, hence three slider notifications; the two bits set
    // below make two toggle clicks.
    pose.servoPos = {154, 154, 180, 154, 102, 154, 154, 205};
    pose.ctrlBits = 0x09;  // outputs 1 and 4
    model.ApplyPose(pose);
    QCOMPARE(view.toggleClicks, 2);
    QCOMPARE(view.sliderNotifications, 3);
    QCOMPARE(model.state().ctrlBits, std::uint8_t(9));
    QCOMPARE(model.state().servoPos, (Positions{154, 154, 180, 154, 102, 154, 154, 205}));
    QCOMPARE(view.readouts[2], std::string(" 1758"));
    QCOMPARE(view.readouts[4], std::string(" 996"));
    QCOMPARE(view.readouts[7], std::string(" 2002"));
    std::string why;
    QVERIFY2(view.inStep(&why), why.c_str());
    QCOMPARE(model.state().storedCtrlBits, std::uint8_t(0));
    QCOMPARE(model.state().storedServoPos, (Positions{154, 154, 154, 154, 154, 154, 154, 154}));

    // Every control already has its value, so applying the pose again raises nothing.
    model.ApplyPose(pose);
    QCOMPARE(view.toggleClicks, 2);
    QCOMPARE(view.sliderNotifications, 3);
  }
};

QTEST_APPLESS_MAIN(TestPoseList)
#include "tst_poselist.moc"
