/*
 * Feeds hand-written port lists to the two functions that fill the port table and compares the
 * result slot by slot. ChoosePorts gets candidates already cut down to path, description and a USB
 * flag, so its rows check the order and the limit of four. MakePortTable gets the fuller listing
 * and a naming, so its rows also check which entries count, which name is shown and where a
 * description comes from. QtTest calls a slot ending in _data first, then the slot of the same
 * name once for each row added there.
 */
#include "link/PortTable.h"

#include <QtTest>

using quintrel::ChoosePorts;
using quintrel::ListedPort;
using quintrel::PortCandidate;
using quintrel::PortNaming;
using quintrel::PortTable;

// Test data columns are stored by metatype, so both vector types are declared here, ahead of the
// first addColumn that uses them.
Q_DECLARE_METATYPE(std::vector<PortCandidate>)
Q_DECLARE_METATYPE(std::vector<ListedPort>)

class TestPortTable : public QObject {
  Q_OBJECT

private slots:
  void choosesComPorts_data() {
    QTest::addColumn<std::vector<PortCandidate>>("listed");
    // One expected path for each table slot, empty where the ports run out. The test indexes this
    // list without checking its length, so a new row needs all four entries.
    QTest::addColumn<QStringList>("com");

    QTest::newRow("nothing listed") << std::vector<PortCandidate>{} << QStringList{"", "", "", ""};
    QTest::newRow("one adapter") << std::vector<PortCandidate>{{"/dev/ttyUSB0", "FT232R", true}}
                                 << QStringList{"/dev/ttyUSB0", "", "", ""};
    QTest::newRow("USB before on-board UARTs") << std::vector<PortCandidate>{{"/dev/ttyS0", "", false},
                                                                             {"/dev/ttyS1", "", false},
                                                                             {"/dev/ttyACM0", "Arduino", true}}
                                               << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1", ""};
    // Digits compare as numbers within each group: ttyUSB9 before ttyUSB10, ttyS2 before ttyS10.
    // Plain text order would turn both pairs round, since '1' sorts before '2' and '9'.
    QTest::newRow("natural order, not text order")
        << std::vector<PortCandidate>{{"/dev/ttyS10", "", false},
                                      {"/dev/ttyS2", "", false},
                                      {"/dev/ttyUSB10", "", true},
                                      {"/dev/ttyUSB9", "", true}}
        << QStringList{"/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS10"};
    // Sorting comes before cutting: the two USB ports, listed third and fifth, still take the
    // first slots, and ttyS2 and ttyS3 fall off the end.
    QTest::newRow("more than four: the first four win")
        << std::vector<PortCandidate>{{"/dev/ttyS3", "", false}, {"/dev/ttyS0", "", false},  {"/dev/ttyUSB1", "", true},
                                      {"/dev/ttyS1", "", false}, {"/dev/ttyUSB0", "", true}, {"/dev/ttyS2", "", false}}
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyS1"};
    // 002 counts as 2 and so comes before 10. Taking the longer run of digits for the larger
    // number would put ttyX10 first.
    QTest::newRow("leading zeros count for nothing")
        << std::vector<PortCandidate>{{"/dev/ttyX10", "", false}, {"/dev/ttyX002", "", false}}
        << QStringList{"/dev/ttyX002", "/dev/ttyX10", "", ""};
  }

  void choosesComPorts() {
    QFETCH(std::vector<PortCandidate>, listed);
    QFETCH(QStringList, com);
    const PortTable table = ChoosePorts(listed);
    for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
      // Qt compares a null and an empty string as equal, so an unused slot may hold either.
      QCOMPARE(table[n].devicePath, com[n]);
    }
  }

  void keepsEachDescriptionWithItsDevice() {
    // The USB port is listed second but lands in slot 0, so a description left behind in listing
    // order would show up here.
    const PortTable table = ChoosePorts({{"/dev/ttyS0", "16550A", false}, {"/dev/ttyUSB0", "CP2102", true}});
    QCOMPARE(table[0].description, QStringLiteral("CP2102"));
    QCOMPARE(table[1].description, QStringLiteral("16550A"));
  }

  // What each kind of system lists, as the system's own list gives it.
  void makesTheTableFromTheSystemsList_data() {
    // The enum travels as an int column; the test casts it back to PortNaming.
    QTest::addColumn<int>("naming");
    QTest::addColumn<std::vector<ListedPort>>("listed");
    QTest::addColumn<QStringList>("com");
    QTest::addColumn<QStringList>("descriptions");
    // The maker stands in only for an empty description: ttyACM0 shows its maker, ttyUSB0 keeps
    // its own text although it has a maker too, and ttyS0, with neither, stays empty.
    QTest::newRow("Linux: full device paths, USB first, maker where no description")
        << int(PortNaming::Linux)
        << std::vector<ListedPort>{{"ttyS0", "/dev/ttyS0", "", "", false},
                                   {"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", true},
                                   {"ttyACM0", "/dev/ttyACM0", "", "Arduino (www.arduino.cc)", true}}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0", ""}
        << QStringList{"Arduino (www.arduino.cc)", "FT232R USB UART", "", ""};
    // The tty. entry is dropped although it is on USB and has a cu. twin. Of the four left,
    // usbmodem2 precedes usbmodem10 by number, usbserial follows by name, and the Bluetooth port
    // comes last as the one not on USB.
    QTest::newRow("macOS: call-out devices only, USB first")
        << int(PortNaming::MacOS)
        << std::vector<ListedPort>{{"tty.usbserial-1410", "/dev/tty.usbserial-1410", "FT232R", "", true},
                                   {"cu.Bluetooth-Incoming-Port", "/dev/cu.Bluetooth-Incoming-Port", "", "", false},
                                   {"cu.usbserial-1410", "/dev/cu.usbserial-1410", "FT232R", "", true},
                                   {"cu.usbmodem10", "/dev/cu.usbmodem10", "", "", true},
                                   {"cu.usbmodem2", "/dev/cu.usbmodem2", "", "", true}}
        << QStringList{"/dev/cu.usbmodem2", "/dev/cu.usbmodem10", "/dev/cu.usbserial-1410",
                       "/dev/cu.Bluetooth-Incoming-Port"}
        << QStringList{"", "", "FT232R", ""};
    QTest::newRow("Windows: a missing COMn stands for the next listed port")
        << int(PortNaming::Windows)
        << std::vector<ListedPort>{{"COM7", "\\\\.\\COM7", "Bluetooth link", "", false},
                                   {"COM3", "\\\\.\\COM3", "USB-SERIAL CH340", "wch.cn", true}}
        << QStringList{"COM7", "COM2", "COM3", "COM4"} << QStringList{"Bluetooth link", "", "USB-SERIAL CH340", ""};
  }

  // Windows numbers adapters as they are plugged in; each of the four items
  // reaches its own COMn, else the next listed port no item shows yet: USB
  // adapters first, then by number. Items left over keep their own name.
  void reachesEveryWindowsComNumber_data() {
    QTest::addColumn<std::vector<ListedPort>>("listed");
    QTest::addColumn<QStringList>("com");
    QTest::addColumn<QStringList>("descriptions");
    // COM1 holds its own slot although COM7 is on USB: the USB preference orders just the ports
    // that fill gaps.
    QTest::newRow("COM1 + COM7") << std::vector<ListedPort>{{"COM7", "\\\\.\\COM7", "USB-SERIAL CH340", "wch.cn", true},
                                                            {"COM1", "\\\\.\\COM1", "Communications Port",
                                                             "(Standard port types)", false}}
                                 << QStringList{"COM1", "COM7", "COM3", "COM4"}
                                 << QStringList{"Communications Port", "USB-SERIAL CH340", "", ""};
    // The number itself does not matter for a gap: COM12 goes to the first free slot, with its
    // maker as the description.
    QTest::newRow("only COM12") << std::vector<ListedPort>{{"COM12", "\\\\.\\COM12", "", "FTDI", true}}
                                << QStringList{"COM12", "COM2", "COM3", "COM4"} << QStringList{"FTDI", "", "", ""};
    // COM3 stays third. The others, sorted by number as 5, 10, 11, 20, fill slots one, two and
    // four, which leaves COM20 out.
    QTest::newRow("COM3 + COM5 + COM10 + COM11 + COM20")
        << std::vector<ListedPort>{{"COM20", "\\\\.\\COM20", "", "", false},
                                   {"COM11", "\\\\.\\COM11", "", "", false},
                                   {"COM3", "\\\\.\\COM3", "", "", false},
                                   {"COM10", "\\\\.\\COM10", "", "", false},
                                   {"COM5", "\\\\.\\COM5", "", "", false}}
        << QStringList{"COM5", "COM10", "COM3", "COM11"} << QStringList{"", "", "", ""};
    // Same ports, but the gaps now fill in the order 11, 20, 5, 10, USB first. COM10 is left out
    // this time, and COM3 still holds the third slot.
    QTest::newRow("COM3 + COM5 + COM10 + COM11 + COM20, COM20 and COM11 on USB")
        << std::vector<ListedPort>{{"COM20", "\\\\.\\COM20", "USB Serial Port", "FTDI", true},
                                   {"COM11", "\\\\.\\COM11", "USB-SERIAL CH340", "wch.cn", true},
                                   {"COM3", "\\\\.\\COM3", "Communications Port", "", false},
                                   {"COM10", "\\\\.\\COM10", "", "", false},
                                   {"COM5", "\\\\.\\COM5", "Intel(R) Active Management Technology - SOL", "", false}}
        << QStringList{"COM11", "COM20", "COM3", "COM5"}
        << QStringList{"USB-SERIAL CH340", "USB Serial Port", "Communications Port",
                       "Intel(R) Active Management Technology - SOL"};
    // Unlike the Linux naming, where a slot without a port is empty, each slot here keeps its COMn
    // name.
    QTest::newRow("none") << std::vector<ListedPort>{} << QStringList{"COM1", "COM2", "COM3", "COM4"}
                          << QStringList{"", "", "", ""};
  }

  void reachesEveryWindowsComNumber() {
    QFETCH(std::vector<ListedPort>, listed);
    QFETCH(QStringList, com);
    QFETCH(QStringList, descriptions);
    // The naming is an argument, so the Windows rules are checked on whatever system runs the
    // test.
    const PortTable table = quintrel::MakePortTable(PortNaming::Windows, listed);
    for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
      QCOMPARE(table[n].devicePath, com[n]);
      QCOMPARE(table[n].description, descriptions[n]);
    }
  }

  void makesTheTableFromTheSystemsList() {
    QFETCH(int, naming);
    QFETCH(std::vector<ListedPort>, listed);
    QFETCH(QStringList, com);
    QFETCH(QStringList, descriptions);
    const PortTable table = quintrel::MakePortTable(PortNaming(naming), listed);
    for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
      QCOMPARE(table[n].devicePath, com[n]);
      QCOMPARE(table[n].description, descriptions[n]);
    }
  }
};

// Runs the tests under a QCoreApplication, with no display needed. The class is defined in this
// source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPortTable)
#include "tst_porttable.moc"
