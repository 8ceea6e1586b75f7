/*
 * Compares the sentences that Messages builds from hand-made port records, character for
 * character, with texts written out here. Each test is a pair: Qt Test runs the _data function
 * first to fill a table, then runs the test itself once per row, fetching the columns by name. No
 * port is opened and no lock file is read, so the results do not depend on the machine's devices.
 * The short probe wording checked in the first pair comes back inside the start-up list of the
 * second, so changing one sentence can break rows in both.
 */
#include "link/PortFailure.h"
#include "ui/Messages.h"

#include <QtTest>

using namespace quintrel;
using Reason = PortFailure::Reason;
using NoClaim = PortFailure::NoClaim;

namespace {

// Used both as the devicePath given to Messages and, spelled out again, in the expected texts;
// changing it here alone makes those rows fail.
const QString PTS = QStringLiteral("/dev/pts/3");
// The device's path below /dev with its slash turned into an underscore, since a file name cannot
// hold a slash: pts/3 gives LCK..pts_3.
const QString LOCK = QStringLiteral("/var/lock/LCK..pts_3");
// Opens with a blank line because it follows the first sentence as a paragraph of its own. Only
// the connect warning carries it; the probe's text stays a single line.
const QString IN_USE = QStringLiteral("\n\nAnother program holds the port; close it and try again.");
// Follows the advice to remove a lock file, again only in the connect warning.
const QString STRAY =
    QStringLiteral("\n\nThe lock file is left as it is, and the port is not opened while it is there.");
// Goes with the failures where no lock file could be made, as opposed to one that is already
// there.
const QString NO_LOCK = QStringLiteral(
    "\n\nSerial programs mark a port in use with a lock file, and without one the port is not opened. Free some "
    "space in the lock folder or make it writable, then try again.");

// Only the item's number is set. With no device path to show, the sentence has to name the item
// itself: port 2 reads COM2.
PortFailure NoDevice(int port) { return {.reason = Reason::NoDevice, .port = port}; }

// The kind of file found is the one thing that varies, so the rows built from this differ only in
// the words in parentheses.
PortFailure NoClaimOf(NoClaim what) {
  return {.reason = Reason::LockFileNoClaim, .devicePath = PTS, .lockFile = LOCK, .noClaim = what};
}

}  // namespace

// What the user reads about a port that could not be opened, formed from
// what the link found.
class TestMessages : public QObject {
  Q_OBJECT

private slots:
  // Rows stream their values in the order of the columns below, and each value must have its
  // column's type. String literals are accepted for the QString columns, as Qt Test stores them as
  // QString.
  void portFailuresInWords_data() {
    QTest::addColumn<PortFailure>("failure");
    QTest::addColumn<QString>("open");   // in the failed connect's warning
    QTest::addColumn<QString>("probe");  // on the port item the probe disabled
    // Both texts are the same here: there is nothing to advise beyond the fact itself.
    QTest::newRow("nothing behind the item") << NoDevice(2) << "No serial device stands behind COM2."
                                             << "No serial device stands behind COM2.";
    // With ownerGroup set the advice is to join that group, although the owner is known too. The
    // group's name appears twice, in the sentence and in the usermod command, and both come out as
    // dialout.
    QTest::newRow("permission, the group may use it")
        << PortFailure{.reason = Reason::PermissionDenied,
                       .devicePath = "/dev/ttyUSB0",
                       .systemMessage = "Permission denied",
                       .ownerGroup = "dialout",
                       .owner = "root"}
        << "/dev/ttyUSB0: Permission denied.\n\nThe device belongs to the group \"dialout\". Add your user to that "
           "group (sudo usermod -aG dialout $USER), then log out and back in."
        << "/dev/ttyUSB0: no permission; join the group \"dialout\" (sudo usermod -aG dialout $USER) and log in "
           "again.";
    // Leaving ownerGroup empty while owner is set selects the udev advice. The rule matches the
    // bare device name, so /dev/ttyUSB0 must appear in it as KERNEL=="ttyUSB0". The warning spells
    // out the file and the steps; the probe keeps only the rule.
    QTest::newRow("permission, only the owner may")
        << PortFailure{.reason = Reason::PermissionDenied,
                       .devicePath = "/dev/ttyUSB0",
                       .systemMessage = "Permission denied",
                       .owner = "root"}
        << "/dev/ttyUSB0: Permission denied.\n\nOnly root may use the device: no group may read and write it, so "
           "joining a group does not help. A udev rule can hand it to a group, e.g. a file "
           "/etc/udev/rules.d/50-serial.rules with the line\nKERNEL==\"ttyUSB0\", GROUP=\"dialout\", "
           "MODE=\"0660\"\nthen run sudo udevadm trigger, join that group (sudo usermod -aG dialout $USER) and log "
           "out and back in."
        << "/dev/ttyUSB0: only root may use the device; a udev rule can hand it to a group (KERNEL==\"ttyUSB0\", "
           "GROUP=\"dialout\", MODE=\"0660\").";
    // With neither owner nor group known, no command is offered, only the access that is needed.
    QTest::newRow("permission, owner and group unknown")
        << PortFailure{.reason = Reason::PermissionDenied,
                       .devicePath = "/dev/ttyACM0",
                       .systemMessage = "Permission denied"}
        << "/dev/ttyACM0: Permission denied.\n\nYour user needs read and write access to the device."
        << "/dev/ttyACM0: no permission to use the device.";
    // This system message has no full stop, so one is added before the next paragraph. The probe's
    // text drops the message and says only that the port is held. The + binds tighter than <<, so
    // IN_USE is joined to the warning and does not become a value of its own.
    QTest::newRow("held, in the serial library's words")
        << PortFailure{.reason = Reason::HeldBySystem,
                       .devicePath = "/dev/ttyUSB1",
                       .systemMessage = "Permission error while locking the device"}
        << "/dev/ttyUSB1: Permission error while locking the device." + IN_USE
        << "/dev/ttyUSB1: another program holds the port.";
    // Windows words its reasons as sentences: one full stop, not two.
    QTest::newRow("held, in Windows' words")
        << PortFailure{.reason = Reason::HeldBySystem, .devicePath = "COM1", .systemMessage = "Access denied."}
        << "COM1: Access denied." + IN_USE << "COM1: another program holds the port.";
    // No systemMessage is set for this reason; the words come from the reason alone. The probe
    // does not tell the ways of holding a port apart, so its text is the same as for the rows
    // around it.
    QTest::newRow("flock()") << PortFailure{.reason = Reason::Flocked, .devicePath = PTS}
                             << "/dev/pts/3: another program has it locked." + IN_USE
                             << "/dev/pts/3: another program holds the port.";
    QTest::newRow("open exclusively") << PortFailure{.reason = Reason::OpenExclusively, .devicePath = PTS}
                                      << "/dev/pts/3: another program has it open exclusively." + IN_USE
                                      << "/dev/pts/3: another program holds the port.";
    // The process number shows in the warning only: pid 4242 gives "locked by process 4242", while
    // the probe leaves it out.
    QTest::newRow("locked by a live program")
        << PortFailure{.reason = Reason::LockedByProcess, .devicePath = PTS, .pid = 4242}
        << "/dev/pts/3: the device is locked by process 4242." + IN_USE
        << "/dev/pts/3: another program holds the port.";
    // A lock file that cannot be read counts as a port in use, so the warning ends in IN_USE and
    // not in STRAY. The system message stands in parentheses here and gets no full stop.
    QTest::newRow("lock file unreadable")
        << PortFailure{.reason = Reason::LockFileUnreadable,
                       .devicePath = PTS,
                       .systemMessage = "Permission denied",
                       .lockFile = LOCK}
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 cannot be read (Permission denied), so another "
           "program may hold the device." +
               IN_USE
        << "/dev/pts/3: another program holds the port.";
    // The %1 is filled once per row below. arg() returns a new string, so the pattern itself stays
    // whole for the next row.
    const QString noClaim = QStringLiteral(
        "/dev/pts/3: the lock file /var/lock/LCK..pts_3 is not a lock file another program could have made (%1): "
        "remove it.");
    // std::pair turns each literal into a const char*, so all the pairs have one type despite the
    // different lengths of their words, which the braced list needs in order to be looped over.
    for (const auto& [what, words] :
         {std::pair{NoClaim::Directory, "it is a directory"}, std::pair{NoClaim::Link, "it is a symbolic link"},
          std::pair{NoClaim::Pipe, "it is a named pipe"}, std::pair{NoClaim::Socket, "it is a socket"},
          std::pair{NoClaim::Device, "it is a device"}, std::pair{NoClaim::Empty, "it is empty"},
          std::pair{NoClaim::NoProcess, "it names no process"}}) {
      // The words also make each row's name unique. For NoClaim::Empty both texts read "... could
      // have made (it is empty): remove it.", and the warning adds STRAY after that.
      QTest::addRow("lock file no claim: %s", words)
          << NoClaimOf(what) << noClaim.arg(QLatin1String(words)) + STRAY << noClaim.arg(QLatin1String(words));
    }
    // The named process exists but does not have the device open, so the advice to remove the file
    // depends on a condition the user must check. The process name follows the number in
    // parentheses: 4242 (cat).
    QTest::newRow("lock file of a program without the device")
        << PortFailure{.reason = Reason::LockFileIdle,
                       .devicePath = PTS,
                       .lockFile = LOCK,
                       .pid = 4242,
                       .processName = "cat"}
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 names process 4242 (cat), which does not have the "
           "device open: if that program does not use the port, remove the lock file." +
               STRAY
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 names process 4242 (cat), which does not have the "
           "device open: if that program does not use the port, remove the lock file.";
    // Without a processName the parentheses go as well: "process 4242," and not "process 4242
    // (),".
    QTest::newRow("lock file of a program without the device, its name unseen")
        << PortFailure{.reason = Reason::LockFileIdle, .devicePath = PTS, .lockFile = LOCK, .pid = 4242}
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 names process 4242, which does not have the device "
           "open: if that program does not use the port, remove the lock file." +
               STRAY
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 names process 4242, which does not have the device "
           "open: if that program does not use the port, remove the lock file.";
    // The folder is known here, so lockFile is a full path and the system's reason follows a
    // colon.
    QTest::newRow("lock folder full")
        << PortFailure{.reason = Reason::LockFileNotCreated,
                       .devicePath = PTS,
                       .systemMessage = "No space left on device",
                       .lockFile = LOCK}
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 could not be created: No space left on device." + NO_LOCK
        << "/dev/pts/3: the lock file /var/lock/LCK..pts_3 could not be created: No space left on device.";
    // No folder took the file, so lockFile is a bare name; the folder and its reason go together
    // in the parentheses.
    QTest::newRow("every lock folder read-only")
        << PortFailure{.reason = Reason::NoLockFolder,
                       .devicePath = PTS,
                       .systemMessage = "Read-only file system",
                       .lockFile = "LCK..pts_3",
                       .lockFolder = "/var/lock"}
        << "/dev/pts/3: the lock file LCK..pts_3 could not be created: no lock folder may be written (/var/lock: "
           "Read-only file system)." +
               NO_LOCK
        << "/dev/pts/3: the lock file LCK..pts_3 could not be created: no lock folder may be written (/var/lock: "
           "Read-only file system).";
    // Leaving out both lockFolder and systemMessage selects "none of them is there" in place of a
    // folder and its reason.
    QTest::newRow("no lock folder there")
        << PortFailure{.reason = Reason::NoLockFolder, .devicePath = PTS, .lockFile = "LCK..pts_3"}
        << "/dev/pts/3: the lock file LCK..pts_3 could not be created: no lock folder may be written (none of them "
           "is there)." +
               NO_LOCK
        << "/dev/pts/3: the lock file LCK..pts_3 could not be created: no lock folder may be written (none of them "
           "is there).";
    QTest::newRow("device gone") << PortFailure{.reason = Reason::DeviceMissing,
                                                .devicePath = "/dev/ttyUSB2",
                                                .systemMessage = "No such file or directory"}
                                 << "/dev/ttyUSB2: No such file or directory."
                                 << "/dev/ttyUSB2: No such file or directory.";
    // A message that already ends in a full stop keeps just that one. The serialError value does
    // not show in either text.
    QTest::newRow("the serial library's own word") << PortFailure{.reason = Reason::System,
                                                                  .devicePath = "COM3",
                                                                  .systemMessage = "The parameter is incorrect.",
                                                                  .serialError = QSerialPort::OpenError}
                                                   << "COM3: The parameter is incorrect."
                                                   << "COM3: The parameter is incorrect.";
  }

  // QCOMPARE leaves the function when it fails, so a row whose warning is wrong does not get its
  // probe text checked.
  void portFailuresInWords() {
    QFETCH(PortFailure, failure);
    QFETCH(QString, open);
    QFETCH(QString, probe);
    QCOMPARE(Messages::OpenFailure(failure), open);
    QCOMPARE(Messages::PortProblem(failure), probe);
  }

  // The warning names the item, and the port it stands for where that has
  // another name; where nobody chose the port, it says why none could be.
  void failedConnectInWords_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<PortTable>("ports");
    QTest::addColumn<PortFailure>("failure");
    // Empty when the user chose the port, filled when start-up tried the ports and none opened.
    // The rows spell out the optional's type because a cell must match its column's type exactly.
    QTest::addColumn<std::optional<ProbeFailures>>("noneOpened");
    QTest::addColumn<QString>("details");
    const PortFailure flocked{.reason = Reason::Flocked, .devicePath = PTS};
    // Port numbers start at 1 while the table starts at 0, so port 1 is the first entry. A path is
    // set between commas after the item's name. The entry's description, pseudo-terminal, does not
    // appear in the warning.
    QTest::newRow("a device's path") << 1 << PortTable{PortEntry{PTS, "pseudo-terminal"}, {}, {}, {}} << flocked
                                     << std::optional<ProbeFailures>()
                                     << "COM1, /dev/pts/3, could not be opened.\n\n/dev/pts/3: another program has "
                                        "it locked.\n\nAnother program holds the port; close it and try again.";
    const PortFailure gone{
        .reason = Reason::DeviceMissing, .devicePath = "COM7", .systemMessage = "No such file or directory"};
    // Port 4 is the fourth entry. A device with a COM name of its own is joined by "which is", as
    // "COM4, COM7," would read like two ports.
    QTest::newRow("a Windows name") << 4 << PortTable{PortEntry{}, PortEntry{}, PortEntry{}, PortEntry{"COM7", {}}}
                                    << gone << std::optional<ProbeFailures>()
                                    << "COM4, which is COM7, could not be opened.\n\nCOM7: No such file or directory.";
    const PortFailure gone4{
        .reason = Reason::DeviceMissing, .devicePath = "COM4", .systemMessage = "No such file or directory"};
    // The device is called what the item is called, so it is not named a second time: "COM4 could
    // not be opened."
    QTest::newRow("the item's own name") << 4 << PortTable{PortEntry{}, PortEntry{}, PortEntry{}, PortEntry{"COM4", {}}}
                                         << gone4 << std::optional<ProbeFailures>()
                                         << "COM4 could not be opened.\n\nCOM4: No such file or directory.";
    // The list comes last, one line per item in table order, each with the probe's short words.
    // Its COM labels do not come from the failures: flocked sets no port and is labelled COM4
    // here, while held in the next row sets none either and is labelled COM1.
    QTest::newRow("none opened at start-up")
        << 4 << PortTable{PortEntry{}, PortEntry{}, PortEntry{}, PortEntry{PTS, {}}} << flocked
        << std::optional(ProbeFailures{NoDevice(1), NoDevice(2), NoDevice(3), flocked})
        << "COM4, /dev/pts/3, could not be opened.\n\n/dev/pts/3: another program has it locked.\n\nAnother "
           "program holds the port; close it and try again.\n\nNo port could be opened at start-up, so the last one "
           "tried was tried again:\nCOM1: No serial device stands behind COM1.\nCOM2: No serial device stands "
           "behind COM2.\nCOM3: No serial device stands behind COM3.\nCOM4: /dev/pts/3: another program holds the "
           "port.";
    // Where the device has the item's own name, its problem starts with it.
    const PortFailure held{.reason = Reason::HeldBySystem, .devicePath = "COM1", .systemMessage = "Access denied."};
    // The first line of the list reads "COM1: another program holds the port." and not "COM1:
    // COM1: another program". The sentences about missing devices begin with other words, so they
    // still get the label in front.
    QTest::newRow("none opened at start-up, Windows")
        << 1 << PortTable{PortEntry{"COM1", {}}, {}, {}, {}} << held
        << std::optional(ProbeFailures{held, NoDevice(2), NoDevice(3), NoDevice(4)})
        << "COM1 could not be opened.\n\nCOM1: Access denied.\n\nAnother program holds the port; close it and try "
           "again.\n\nNo port could be opened at start-up, so the last one tried was tried again:\nCOM1: another "
           "program holds the port.\nCOM2: No serial device stands behind COM2.\nCOM3: No serial device stands "
           "behind COM3.\nCOM4: No serial device stands behind COM4.";
  }

  void failedConnectInWords() {
    QFETCH(int, port);
    QFETCH(PortTable, ports);
    QFETCH(PortFailure, failure);
    QFETCH(std::optional<ProbeFailures>, noneOpened);
    QFETCH(QString, details);
    QCOMPARE(Messages::ConnectFailedDetails(port, ports, failure, noneOpened), details);
  }

  // LineFailure is filled by position, the device first and the system's reason second. The advice
  // after them is the same whatever the reason.
  void lostLineInWords_data() {
    QTest::addColumn<LineFailure>("failure");
    QTest::addColumn<QString>("details");
    QTest::newRow("hung up") << LineFailure{"/dev/ttyUSB0", "Input/output error"}
                             << "/dev/ttyUSB0: Input/output error.\n\nCheck the cable and the adapter, then choose "
                                "Connect again.";
    // The reason brings its own full stop, so none is added; the row above gets one.
    QTest::newRow("in Windows' words")
        << LineFailure{"COM3", "The device does not recognize the command."}
        << "COM3: The device does not recognize the command.\n\nCheck the cable and the adapter, then choose Connect "
           "again.";
  }

  void lostLineInWords() {
    QFETCH(LineFailure, failure);
    QFETCH(QString, details);
    QCOMPARE(Messages::ConnectionLostDetails(failure), details);
  }

  void portItemTips_data() {
    QTest::addColumn<PortEntry>("entry");
    QTest::addColumn<QString>("tip");
    // An entry without a device gets words in place of an empty tip.
    QTest::newRow("no device") << PortEntry{} << "No serial device";
    // With no description the colon is left out as well, so the tip is the bare path.
    QTest::newRow("no description") << PortEntry{"/dev/ttyUSB0", {}} << "/dev/ttyUSB0";
    QTest::newRow("described") << PortEntry{"/dev/ttyUSB0", "FT232R USB UART"} << "/dev/ttyUSB0: FT232R USB UART";
  }

  void portItemTips() {
    QFETCH(PortEntry, entry);
    QFETCH(QString, tip);
    QCOMPARE(Messages::PortTip(entry), tip);
    // The second function takes a finished tip, not an entry, and adds to its end, so it works for
    // an item without a device too: "No serial device; disconnect to choose a port".
    QCOMPARE(Messages::PortTipWhileConnected(Messages::PortTip(entry)), tip + "; disconnect to choose a port");
  }
};

// The texts need no widgets, so this main creates only a QCoreApplication and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
