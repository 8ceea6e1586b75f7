#include "link/PortTable.h"
#include "link/SerialPortError.h"

#include <QtTest>

using quintrel::ChoosePorts;
using quintrel::PortCandidate;
using quintrel::PortTable;
using quintrel::SerialPortError;

Q_DECLARE_METATYPE(std::vector<PortCandidate>)

class TestPortTable : public QObject {
  Q_OBJECT

private slots:
  void choosesComPorts_data() {
    QTest::addColumn<std::vector<PortCandidate>>("listed");
    QTest::addColumn<QStringList>("com");

    QTest::newRow("nothing listed") << std::vector<PortCandidate>{} << QStringList{"", "", "", ""};
    QTest::newRow("one adapter") << std::vector<PortCandidate>{{"/dev/ttyUSB0", "FT232R", true}}
                                 << QStringList{"/dev/ttyUSB0", "", "", ""};
    QTest::newRow("USB before on-board UARTs")
        << std::vector<PortCandidate>{{"/dev/ttyS0", "", false}, {"/dev/ttyS1", "", false}, {"/dev/ttyACM0", "Arduino", true}}
        << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1", ""};
    QTest::newRow("natural order, not text order")
        << std::vector<PortCandidate>{{"/dev/ttyS10", "", false}, {"/dev/ttyS2", "", false},
                                      {"/dev/ttyUSB10", "", true}, {"/dev/ttyUSB9", "", true}}
        << QStringList{"/dev/ttyUSB9", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS10"};
    QTest::newRow("more than four: the first four win")
        << std::vector<PortCandidate>{{"/dev/ttyS3", "", false}, {"/dev/ttyS0", "", false}, {"/dev/ttyUSB1", "", true},
                                      {"/dev/ttyS1", "", false}, {"/dev/ttyUSB0", "", true}, {"/dev/ttyS2", "", false}}
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyS1"};
    QTest::newRow("leading zeros")
        << std::vector<PortCandidate>{{"/dev/ttyX010", "", false}, {"/dev/ttyX9", "", false}}
        << QStringList{"/dev/ttyX9", "/dev/ttyX010", "", ""};
  }

  void choosesComPorts() {
    QFETCH(std::vector<PortCandidate>, listed);
    QFETCH(QStringList, com);
    const PortTable table = ChoosePorts(listed);
    for (int n = 0; n < quintrel::PORT_COUNT; ++n) {
      QCOMPARE(table[n].devicePath, com[n]);
    }
  }

  void keepsEachDescriptionWithItsDevice() {
    const PortTable table = ChoosePorts({{"/dev/ttyS0", "16550A", false}, {"/dev/ttyUSB0", "CP2102", true}});
    QCOMPARE(table[0].description, QStringLiteral("CP2102"));
    QCOMPARE(table[1].description, QStringLiteral("16550A"));
  }

  void describesOpenFailures_data() {
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("permission, group known")
        << int(SerialPortError::Cause::PermissionDenied) << "/dev/ttyUSB0" << "Permission denied" << "dialout"
        << QStringList{"/dev/ttyUSB0", "Permission denied", "\"dialout\"", "usermod -aG dialout"};
    QTest::newRow("permission, group unknown")
        << int(SerialPortError::Cause::PermissionDenied) << "/dev/ttyACM0" << "Permission denied" << ""
        << QStringList{"/dev/ttyACM0", "Permission denied", "access"};
    QTest::newRow("in use") << int(SerialPortError::Cause::InUse) << "/dev/ttyUSB1"
                            << "Permission error while locking the device" << ""
                            << QStringList{"/dev/ttyUSB1", "locking", "Another program"};
    QTest::newRow("gone") << int(SerialPortError::Cause::Other) << "/dev/ttyUSB2" << "No such file or directory" << ""
                          << QStringList{"/dev/ttyUSB2", "No such file or directory"};
    QTest::newRow("no device") << int(SerialPortError::Cause::NoDevice) << ""
                               << "No serial device stands behind COM3." << "" << QStringList{"COM3"};
  }

  void describesOpenFailures() {
    QFETCH(int, cause);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QString, group);
    QFETCH(QStringList, mentions);
    const QString text =
        quintrel::DescribeOpenFailure(SerialPortError(SerialPortError::Cause(cause), path, reason, group));
    for (const QString& mention : mentions) {
      QVERIFY2(text.contains(mention), qPrintable(text));
    }
  }
};

QTEST_GUILESS_MAIN(TestPortTable)
#include "tst_porttable.moc"
