// The production port table, made from what the system lists, on made-up
// machines whose /sys and /dev stand over this machine's own in a mount
// namespace of the test's own: the listing opens a UART without hardware
// to see that nothing answers, and there it opens the tree's empty file.
#include "DeviceTree.h"

#include "link/PortTable.h"

#include <QtTest>

#include <sys/mount.h>

using Kind = TreeDevice::Kind;

namespace {

QString mountsRefused;

}  // namespace

class TestSystemPorts : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (!mountsRefused.isEmpty()) QSKIP(qPrintable(mountsRefused));
  }

  // USB adapters first, each group in natural order; a UART with no chip
  // and a console are passed over. Each USB device is known by its serial
  // number, vendor, product and the USB port it hangs on (serial|vid|pid|port).
  void tableFromTheSystemsListing_data() {
    QTest::addColumn<std::vector<TreeDevice>>("devices");
    QTest::addColumn<QStringList>("com");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("identities");
    QTest::newRow("desktop: two adapters, one UART with a chip, three without")
        << std::vector<TreeDevice>{{Kind::UartWithoutHardware, "ttyS3"},
                                   {Kind::Uart, "ttyS0"},
                                   {Kind::UartWithoutHardware, "ttyS1"},
                                   {Kind::UsbSerial, "ttyUSB10", "FT232R USB UART", "FTDI", {}, "A50285BI"},
                                   {Kind::UartWithoutHardware, "ttyS2"},
                                   {Kind::UsbSerial, "ttyUSB9", "USB Serial", "1a86"},
                                   {Kind::Console, "tty0"}}
        << QStringList{"/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyS0", ""}
        << QStringList{"USB Serial", "FT232R USB UART", "", ""}
        << QStringList{"|0403|6001|1-6", "A50285BI|0403|6001|1-4", "|0000|0000|", "|0000|0000|"};
    QTest::newRow("laptop: a board behind a USB hub that names only its maker, one UART")
        << std::vector<TreeDevice>{{Kind::Uart, "ttyS0"},
                                   {Kind::UsbModem, "ttyACM0", "", "Arduino (www.arduino.cc)", {}, {}, "1-1.3"}}
        << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "", ""} << QStringList{"Arduino (www.arduino.cc)", "", "", ""}
        << QStringList{"|0403|6001|1-1.3", "|0000|0000|", "|0000|0000|", "|0000|0000|"};
    QTest::newRow("no serial port: UARTs without chips, a console")
        << std::vector<TreeDevice>{{Kind::UartWithoutHardware, "ttyS0"},
                                   {Kind::UartWithoutHardware, "ttyS1"},
                                   {Kind::UartWithoutHardware, "ttyS2"},
                                   {Kind::UartWithoutHardware, "ttyS3"},
                                   {Kind::Console, "tty1"}}
        << QStringList{"", "", "", ""} << QStringList{"", "", "", ""}
        << QStringList{"|0000|0000|", "|0000|0000|", "|0000|0000|", "|0000|0000|"};
  }

  void tableFromTheSystemsListing() {
    QFETCH(std::vector<TreeDevice>, devices);
    QFETCH(QStringList, com);
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, identities);
    const DeviceTree tree(devices);
    QVERIFY2(tree.problem().isEmpty(), qPrintable(tree.problem()));
    const quintrel::PortTable table = quintrel::SystemPortTable();
    for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
      QCOMPARE(table[n].devicePath, com[n]);
      QCOMPARE(table[n].description, descriptions[n]);
      const quintrel::DeviceIdentity& id = table[n].identity;
      QCOMPARE(QStringList({id.serialNumber, QStringLiteral("%1").arg(id.vendor, 4, 16, QLatin1Char('0')),
                            QStringLiteral("%1").arg(id.product, 4, 16, QLatin1Char('0')), id.usbPath})
                   .join(u'|'),
               identities[n]);
    }
  }

  // On this machine's own sysfs, which udev takes, the listing that passes
  // over the consoles lists what the serial library lists (port, node,
  // texts, identity). /dev is an empty folder meanwhile: a UART the
  // listings open to see whether its chip answers is none of the machine's.
  void sameAsTheSerialLibraryOnThisMachine() {
    QVERIFY2(::mount("quintrel-no-devices", "/dev", "tmpfs", 0, "mode=755") == 0, strerror(errno));
    const std::vector<quintrel::ListedPort> quick = quintrel::ListSystemPorts();
    const std::vector<quintrel::ListedPort> library = quintrel::ListSerialLibraryPorts();
    ::umount2("/dev", MNT_DETACH);
    const auto shown = [](const std::vector<quintrel::ListedPort>& ports) {
      QStringList lines;
      for (const quintrel::ListedPort& port : ports) {
        const quintrel::DeviceIdentity& id = port.identity;
        lines << QStringList{port.portName,
                             port.systemLocation,
                             port.description,
                             port.manufacturer,
                             QString::number(port.hasVendorIdentifier),
                             id.serialNumber,
                             QString::number(id.vendor),
                             QString::number(id.product),
                             id.usbPath}
                     .join(u'|');
      }
      lines.sort();
      return lines;
    };
    QCOMPARE(shown(quick), shown(library));
  }
};

int main(int argc, char* argv[]) {
  mountsRefused = MountsRefused();
  QCoreApplication app(argc, argv);
  TestSystemPorts test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_systemports.moc"
