/*
 * Checks how pose lists are read from and written to JSON files: which texts are refused and with
 * what message, what is accepted at the limits, and what a save leaves on disk. Small builders
 * assemble the file text, so that one piece can be spoilt and the expected line number counted
 * from the layout. OpenInto opens a file into a list and turns a problem into its message, with an
 * empty string for success. Lists are compared field by field with Same, written files byte by
 * byte. Two of the tests of saving rely on Unix calls and are skipped elsewhere.
 */
#include "core/PoseList.h"
#include "ui/Messages.h"
#include "ui/PoseFile.h"

#include <QtTest>

#include <optional>

#ifdef Q_OS_UNIX
#include "AsAnotherUser.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace quintrel;

namespace {

using Positions = std::array<std::uint8_t, CHANNEL_COUNT>;

// One pose of a file, in the layout the panel writes.
QByteArray PoseText(const QByteArray& name, const QByteArray& positions = "154, 154, 154, 154, 154, 154, 154, 154",
                    const QByteArray& outputs = "false, false, false, false, false, false, false, false",
                    const QByteArray& travel = "1000", const QByteArray& hold = "500") {
  // The arguments go in as raw JSON, so a caller supplies the quotes of a name itself and can just
  // as well pass a number or a string left open. A pose takes seven lines: brace, name, positions,
  // outputs, travel, hold, brace. The line numbers in the expected messages are counted from this.
  return "    {\n      \"name\": " + name + ",\n      \"positions\": [" + positions + "],\n      \"outputs\": [" +
         outputs + "],\n      \"travelMs\": " + travel + ",\n      \"holdMs\": " + hold + "\n    }";
}

QByteArray FileText(const QByteArrayList& poses) {
  return "{\n  \"version\": 1,\n  \"poses\": [\n" + poses.join(",\n") + "\n  ]\n}\n";
}

// Takes a piece of several bytes, so that a character beyond ASCII can be repeated whole: 65 times
// the two bytes C3 A9 is 130 bytes but 65 characters.
QByteArray Repeated(const QByteArray& piece, int times) {
  QByteArray text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The times are plain milliseconds, and bit 0 of bits is the first output of the file, bit 7 the
// eighth.
Pose MakePose(const std::string& name, const Positions& positions, std::uint8_t bits, int travel, int hold) {
  Pose pose;
  pose.name = name;
  pose.servoPos = positions;
  pose.ctrlBits = bits;
  pose.travel = std::chrono::milliseconds(travel);
  pose.hold = std::chrono::milliseconds(hold);
  return pose;
}

// With both ends given, std::equal also compares the lengths: a list that lost or gained a pose is
// not the same.
bool Same(const std::vector<Pose>& a, const std::vector<Pose>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Pose& x, const Pose& y) {
    return x.name == y.name && x.servoPos == y.servoPos && x.ctrlBits == y.ctrlBits && x.travel == y.travel &&
           x.hold == y.hold;
  });
}

// The list a user has open when they open a file.
PoseList CurrentList() {
  // Built anew at each call, so a test can open a file into one copy and compare it with another
  // that nothing has touched.
  PoseList list;
  list.Add("Home", Positions{154, 154, 154, 154, 154, 154, 154, 154}, 0);
  list.Add("Wave", Positions{102, 205, 154, 154, 154, 154, 154, 154}, 0x81);
  return list;
}

// A file that cannot be opened gives a text that no expected content equals; an empty result would
// look like an empty file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// Opened without the Text flag, so line ends are not translated and the file holds exactly the
// bytes given, which the tests at the size limit depend on.
bool WriteAll(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// What opening the file into the list says: nothing where it worked.
QString OpenInto(const QString& path, PoseList& list) {
  const std::optional<PoseFileProblem> problem = OpenPoseFile(path, list);
  return problem ? Messages::PoseFileRefused(*problem) : QString();
}

}  // namespace

// Qt Test runs a slot that has a partner ending in _data once for each row of it, and each run
// makes its own temporary folder.
class TestPoseFile : public QObject {
  Q_OBJECT

private slots:
  // Each bad file is refused with what is wrong and where; the list that
  // was open stays as it was.
  void badFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray good = PoseText("\"Home\"");
    QTest::newRow("empty file") << QByteArray() << "Line 1: this is not JSON (illegal value).";
    QTest::newRow("a comma missing") << QByteArray("{\n  \"version\": 1\n  \"poses\": []\n}\n")
                                     << "Line 3: this is not JSON (unterminated object).";
    QTest::newRow("a string not closed") << FileText({PoseText("\"Home")})
                                         << "Line 6: this is not JSON (unterminated object).";
    QTest::newRow("a list") << QByteArray("\n[1, 2]\n") << "Line 2: a poses file is one JSON object, in braces.";
    QTest::newRow("no version") << QByteArray("{\n  \"poses\": []\n}\n") << "Line 1: the file has no \"version\".";
    QTest::newRow("version as text") << QByteArray("{\n  \"poses\": [],\n  \"version\": \"1\"\n}\n")
                                     << "Line 3: \"version\" should be a whole number.";
    // The entry in poses is wrong too, but the version is what gets reported: a file of another
    // version is not judged by the rules of version 1.
    QTest::newRow("version 2") << QByteArray("{\n  \"version\": 2,\n  \"poses\": [\"anything\"]\n}\n")
                               << "Line 2: the file is of version 2; this Quintrel reads version 1.";
    QTest::newRow("version 1.5") << QByteArray("{\n  \"version\": 1.5,\n  \"poses\": []\n}\n")
                                 << "Line 2: \"version\" should be a whole number.";
    QTest::newRow("no poses") << QByteArray("{\n  \"version\": 1\n}\n") << "Line 1: the file has no \"poses\".";
    QTest::newRow("poses in braces") << QByteArray("{\n  \"version\": 1,\n  \"poses\":\n    {}\n}\n")
                                     << "Line 4: \"poses\" should be a list, in brackets.";
    QTest::newRow("a pose that is a number")
        << FileText({good, "    7"}) << "Line 11: pose 2 should be an object, in braces.";
    // A missing key has no line of its own, so the line where the pose's brace opens is given.
    QTest::newRow("no travel time") << FileText({good, PoseText("\"Wave\"").replace("\"travelMs\"", "\"travel\"")})
                                    << "Line 11: pose 2 has no \"travelMs\".";
    QTest::newRow("a name that is a number")
        << FileText({PoseText("5")}) << "Line 5: the name of pose 1 should be text, in quotes.";
    QTest::newRow("an empty name") << FileText({good, PoseText("\"\"")}) << "Line 12: pose 2 has an empty name.";
    QTest::newRow("a name of 65 characters") << FileText({PoseText('"' + Repeated("\xC3\xA9", 65) + '"')})
                                             << "Line 5: the name of pose 1 is 65 characters long; at most 64 fit.";
    QTest::newRow("a position above 205")
        << FileText({good, PoseText("\"Wave\"", "154, 154,\n 210, 154, 154, 154, 154, 154")})
        << "Line 14: servo 3 of pose 2 is at 210, outside 102 to 205.";
    QTest::newRow("a position below 102") << FileText({PoseText("\"Low\"", "101, 154, 154, 154, 154, 154, 154, 154")})
                                          << "Line 6: servo 1 of pose 1 is at 101, outside 102 to 205.";
    QTest::newRow("a position between steps")
        << FileText({PoseText("\"Half\"", "154, 154, 154, 154, 154, 154, 154, 154.5")})
        << "Line 6: the positions of pose 1 should be 8 whole numbers, in brackets.";
    QTest::newRow("seven positions") << FileText({PoseText("\"Short\"", "154, 154, 154, 154, 154, 154, 154")})
                                     << "Line 6: the positions of pose 1 should be 8 whole numbers, in brackets.";
    QTest::newRow("an output as a number")
        << FileText({good, PoseText("\"On\"", "154, 154, 154, 154, 154, 154, 154, 154",
                                    "true, false, false, false,\n false, false, false, 1")})
        << "Line 15: the outputs of pose 2 should be 8 values true or false, in brackets.";
    QTest::newRow("a travel time below 0")
        << FileText({PoseText("\"Back\"", "154, 154, 154, 154, 154, 154, 154, 154",
                              "false, false, false, false, false, false, false, false", "-1")})
        << "Line 8: the travel time of pose 1 should be a whole number of milliseconds from 0 to 600000.";
    QTest::newRow("a hold time of 600001")
        << FileText({PoseText("\"Long\"", "154, 154, 154, 154, 154, 154, 154, 154",
                              "false, false, false, false, false, false, false, false", "0", "600001")})
        << "Line 9: the hold time of pose 1 should be a whole number of milliseconds from 0 to 600000.";
    // Each pose takes seven lines after three of the file's own: pose 1001
    // begins on line 3 + 7 * 1000 + 1.
    QByteArrayList many;
    for (int i = 0; i < 1001; ++i) many << good;
    QTest::newRow("1001 poses") << FileText(many) << "Line 7004: the file has 1001 poses; a list holds at most 1000.";
    // The JSON text is 27 bytes long and valid, and spaces after it are allowed. Filled up to
    // 1048577 bytes, it can be refused for its size alone.
    QTest::newRow("one byte over 1 MB") << "{\"version\": 1, \"poses\": []}" + QByteArray(1048576 - 27 + 1, ' ')
                                        << "The file is larger than 1 MB.";
    // Where a key repeats, the last one counts.
    QTest::newRow("a key given twice")
        << FileText({PoseText("\"Twice\"").replace("\"holdMs\": 500", "\"holdMs\": 500,\n      \"holdMs\": -5")})
        << "Line 10: the hold time of pose 1 should be a whole number of milliseconds from 0 to 600000.";
    // A key may be written with escapes; the line is still found.
    QTest::newRow("an escaped key") << QByteArray(
                                           "{\"version\": 1,\n\"\\u0070oses\": [{\"name\": \"A\", \"positions\": "
                                           "[154, 154, 154, 154, 154, 154, 154, 154],\n\"outputs\": [false, false, "
                                           "false, false, false, false, false, false], \"travelMs\": 0,\n\"holdMs\": "
                                           "true}]}")
                                    << "Line 4: the hold time of pose 1 should be a whole number of milliseconds "
                                       "from 0 to 600000.";
  }

  void badFilesAreRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bad.quintrel-poses.json"));
    QVERIFY(WriteAll(path, text));
    PoseList list = CurrentList();
    QCOMPARE(OpenInto(path, list), message);
    // Compared with a fresh copy: a reader that filled the list while still checking would leave
    // the good first pose of some rows behind.
    QVERIFY(Same(list.poses(), CurrentList().poses()));
  }

  void aMissingFileIsRefused() {
    PoseList list = CurrentList();
    // The reason is the system's own.
#ifdef Q_OS_WIN
    const QString reason = QStringLiteral("Path not found.");
#else
    const QString reason = QStringLiteral("No such file or directory");
#endif
    // No line is named here, since there is no text to point into.
    QCOMPARE(OpenInto(QStringLiteral("/nonexistent/a.json"), list),
             QStringLiteral("The file could not be read. The system says: ") + reason);
    QVERIFY(Same(list.poses(), CurrentList().poses()));
  }

  // At every limit the file is read, and what else is there is passed over.
  void filesAtTheLimitsAreRead() {
    // Both ends of each range occur: a name of 64 characters, positions 102 and 205, times 0 and
    // 600000. The replace acts on the second pose only and gives it a key the format does not
    // know.
    QByteArray text = FileText({PoseText('"' + Repeated("\xC3\xA9", 64) + '"', "102, 205, 154, 154, 154, 154, 154, 103",
                                         "true, false, false, false, false, false, false, true", "0", "600000"),
                                PoseText("\"Say \\\"hi\\\"\"", "154, 154, 154, 154, 154, 154, 154, 154",
                                         "false, true, false, false, false, false, false, false", "600000", "0")
                                    .replace("\"holdMs\"", "\"colour\": \"red\", \"holdMs\"")});
    // Line breaks after the closing brace are still valid JSON, so they bring the file to exactly
    // the largest size, one byte less than the refused one.
    text += QByteArray(1048576 - text.size(), '\n');
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("limits.quintrel-poses.json"));
    QVERIFY(WriteAll(path, text));
    QCOMPARE(QFileInfo(path).size(), 1048576);
    PoseList list = CurrentList();
    QCOMPARE(OpenInto(path, list), QString());
    // The first and eighth outputs are true in pose 1, which is 0x01 + 0x80 = 0x81; in pose 2 only
    // the second is, which is 0x02.
    const std::vector<Pose> expected{
        MakePose(Repeated("\xC3\xA9", 64).toStdString(), {102, 205, 154, 154, 154, 154, 154, 103}, 0x81, 0, 600000),
        MakePose("Say \"hi\"", {154, 154, 154, 154, 154, 154, 154, 154}, 0x02, 600000, 0)};
    QVERIFY(Same(list.poses(), expected));
  }

  // Written as a person reads it, and read back the same.
  void aListGoesThereAndBack() {
    // 0x85 is 0x80 + 0x04 + 0x01, so outputs 1, 3 and 8 are written as true. The name holds a
    // quote and a backslash, which must be escaped, and an arrow, which is written as its plain
    // UTF-8 bytes.
    const std::vector<Pose> poses{
        MakePose("Home", {154, 154, 154, 154, 154, 154, 154, 154}, 0, 1000, 500),
        MakePose("Wave \"up\"\\ \xE2\x86\x91", {102, 205, 110, 120, 130, 140, 150, 160}, 0x85, 0, 60)};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("walk.quintrel-poses.json"));
    QCOMPARE(WritePoseFile(path, poses), QString());
    QCOMPARE(ReadAll(path), QByteArray("{\n"
                                       "  \"version\": 1,\n"
                                       "  \"poses\": [\n"
                                       "    {\n"
                                       "      \"name\": \"Home\",\n"
                                       "      \"positions\": [154, 154, 154, 154, 154, 154, 154, 154],\n"
                                       "      \"outputs\": [false, false, false, false, false, false, false, false],\n"
                                       "      \"travelMs\": 1000,\n"
                                       "      \"holdMs\": 500\n"
                                       "    },\n"
                                       "    {\n"
                                       "      \"name\": \"Wave \\\"up\\\"\\\\ \xE2\x86\x91\",\n"
                                       "      \"positions\": [102, 205, 110, 120, 130, 140, 150, 160],\n"
                                       "      \"outputs\": [true, false, true, false, false, false, false, true],\n"
                                       "      \"travelMs\": 0,\n"
                                       "      \"holdMs\": 60\n"
                                       "    }\n"
                                       "  ]\n"
                                       "}\n"));
    PoseList list;
    QCOMPARE(OpenInto(path, list), QString());
    QVERIFY(Same(list.poses(), poses));

    QCOMPARE(WritePoseFile(path, {}), QString());
    QCOMPARE(ReadAll(path), QByteArray("{\n  \"version\": 1,\n  \"poses\": []\n}\n"));
    // The list still holds the two poses read before, so this also shows that opening a file
    // replaces them instead of adding to them.
    QCOMPARE(OpenInto(path, list), QString());
    QVERIFY(list.empty());
  }

  // The largest list a user can make fits a file that opens again.
  void theLargestListOpensAgain() {
    // This character takes four bytes in UTF-8 and two units in a QString, so 64 of them are 128
    // units: the limit on names has to count characters. In the layout above, the file comes to
    // 464036 bytes, under half the size limit.
    std::vector<Pose> poses(1000, MakePose(Repeated("\xF0\x9D\x84\x9E", 64).toStdString(),
                                           {205, 205, 205, 205, 205, 205, 205, 205}, 0xff, 600000, 600000));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.quintrel-poses.json"));
    QCOMPARE(WritePoseFile(path, poses), QString());
    PoseList list;
    QCOMPARE(OpenInto(path, list), QString());
    QCOMPARE(list.size(), std::size_t(1000));
  }

  // Saving writes a new file and renames it over the old one: where that
  // fails, the old file is whole and nothing else is left in the folder.
  void aFailedSaveLeavesTheOldFileWhole_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("the disk refuses more bytes") << false;
    QTest::newRow("a read-only folder") << true;
  }

  void aFailedSaveLeavesTheOldFileWhole() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit and folder modes");
#else
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const QString path = folder.filePath(QStringLiteral("walk.quintrel-poses.json"));
    const std::vector<Pose> old{MakePose("Home", {154, 154, 154, 154, 154, 154, 154, 154}, 0, 1000, 500)};
    QCOMPARE(WritePoseFile(path, old), QString());
    const QByteArray oldText = ReadAll(path);
    QCOMPARE(oldText.size(), 251);
    // At 213 bytes a pose, these make a file of 21536 bytes, well beyond the 4096 allowed below,
    // while the old file has 251.
    const std::vector<Pose> longer(100, old.front());

    QString reason;
    if (readOnlyFolder) {
      // Only the folder stands in the way.
      QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
      // The folder can still be listed and entered, but no file can be created or renamed in it.
      // The old file stays writable, so a save that wrote straight into it would succeed and be
      // noticed.
      QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0555) == 0);
      // The superuser writes anywhere: it saves as nobody.
      std::optional<AsAnotherUser> nobody;
      // For an ordinary user the optional stays empty, as the folder's mode already holds that
      // user back.
      if (::geteuid() == 0) {
        nobody.emplace(65534);
        if (!nobody->acting()) QSKIP("the superuser here cannot act as another user");
      }
      reason = WritePoseFile(path, longer);
      // Ended before the mode is set back, because user 65534 does not own the folder and could
      // not change it. The folder must be writable again for QTemporaryDir to remove what is in
      // it.
      nobody.reset();
      QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    } else {
      // Within this block, old means the process's limits and hides the poses of the same name.
      rlimit old{};
      QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
      rlimit small = old;
      // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
      // limit again without privileges.
      small.rlim_cur = 4096;
      // By default this signal ends the process when a write passes the limit. Ignored, it lets
      // the write fail with an error that the save can report, so it has to be set before the
      // limit is.
      const auto previous = std::signal(SIGXFSZ, SIG_IGN);
      QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
      reason = WritePoseFile(path, longer);
      // The limit holds for every file the process writes, so it is lifted right after the save
      // and before the signal gets its old handling back. The result is checked only after that,
      // since a failed check leaves the function at once.
      QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);
      std::signal(SIGXFSZ, previous);
    }
    QVERIFY(!reason.isEmpty());
    // The wording depends on the system, so it is logged, not compared.
    qInfo("refused: %s", qPrintable(reason));
    QCOMPARE(ReadAll(path), oldText);
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would not be
    // missed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"walk.quintrel-poses.json"});
#endif
  }

  // A save that works puts a new file in the old one's place, never writes
  // into the old one.
  void aSaveReplacesTheFile() {
#ifndef Q_OS_UNIX
    QSKIP("compares inode numbers");
#else
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("walk.quintrel-poses.json"));
    const std::vector<Pose> poses{MakePose("Home", {154, 154, 154, 154, 154, 154, 154, 154}, 0, 1000, 500)};
    QCOMPARE(WritePoseFile(path, poses), QString());
    // The word struct is needed, as a function of the same name hides the type.
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
    QCOMPARE(WritePoseFile(path, std::vector<Pose>(3, poses.front())), QString());
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    // While a new file is written beside the old one, both exist and cannot share an inode number.
    // An equal number would mean that the old file was written into.
    QVERIFY(before.st_ino != after.st_ino);
    PoseList list;
    QCOMPARE(OpenInto(path, list), QString());
    QCOMPARE(list.size(), std::size_t(3));
#endif
  }
};

QTEST_GUILESS_MAIN(TestPoseFile)
#include "tst_posefile.moc"
