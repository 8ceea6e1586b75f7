/*
 * Checks that ParseLineSettings turns a text of four comma-separated fields (baud, parity, data
 * bits, stop bits) into a LineSettings, and that malformed text raises a SerialPortError naming
 * the field at fault. Each test runs once per row of the table that its _data slot fills, so a new
 * case is a new row. No port is opened.
 */
#include "link/LineSettings.h"
#include "link/SerialPortError.h"

#include <QtTest>

using quintrel::LineSettings;
using quintrel::ParseLineSettings;
using quintrel::SerialPortError;

class TestLineSettings : public QObject {
  Q_OBJECT

private slots:
  void parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("stop");
    QTest::newRow("the panel's") << "38400,N,8,1" << 38400 << int(QSerialPort::NoParity) << 8
                                 << int(QSerialPort::OneStop);
    QTest::newRow("even, 7, two stops") << "9600,E,7,2" << 9600 << int(QSerialPort::EvenParity) << 7
                                        << int(QSerialPort::TwoStop);
    // Qt numbers OneAndHalfStop 3, not 1.5, so the stop bits have to be looked up from their text
    // and cannot be a number cast to the enumerator.
    QTest::newRow("odd, lower case, 1.5")
        << "115200,o,5,1.5" << 115200 << int(QSerialPort::OddParity) << 5 << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("mark") << "300,M,6,1" << 300 << int(QSerialPort::MarkParity) << 6 << int(QSerialPort::OneStop);
    QTest::newRow("space, blanks around")
        << " 1200 , S , 8 , 2 " << 1200 << int(QSerialPort::SpaceParity) << 8 << int(QSerialPort::TwoStop);
  }

  void parses() {
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, data);
    QFETCH(int, stop);
    const LineSettings settings = ParseLineSettings(text);
    QCOMPARE(settings.baudRate, baud);
    QCOMPARE(int(settings.parity), parity);
    QCOMPARE(int(settings.dataBits), data);
    QCOMPARE(int(settings.stopBits), stop);
  }

  void rejectsMalformed_data() {
    using Fault = quintrel::PortFailure::SettingsFault;
    QTest::addColumn<QString>("text");
    // From the baud rows on, each row spoils a single field and keeps the others valid, so the
    // expected fault does not depend on the order in which fields are checked.
    QTest::addColumn<Fault>("fault");
    QTest::newRow("empty") << "" << Fault::FieldCount;
    QTest::newRow("baud alone") << "38400" << Fault::FieldCount;
    QTest::newRow("three fields") << "38400,N,8" << Fault::FieldCount;
    QTest::newRow("five fields") << "38400,N,8,1,0" << Fault::FieldCount;
    QTest::newRow("baud not a number") << "fast,N,8,1" << Fault::Baud;
    QTest::newRow("baud zero") << "0,N,8,1" << Fault::Baud;
    QTest::newRow("baud negative") << "-9600,N,8,1" << Fault::Baud;
    QTest::newRow("parity unknown") << "38400,X,8,1" << Fault::Parity;
    // Two commas in a row still make four fields, the second empty: the fault is Parity, where
    // dropping empty fields would give FieldCount.
    QTest::newRow("parity missing") << "38400,,8,1" << Fault::Parity;
    QTest::newRow("parity spelt out") << "38400,None,8,1" << Fault::Parity;
    QTest::newRow("nine data bits") << "38400,N,9,1" << Fault::DataBits;
    QTest::newRow("four data bits") << "38400,N,4,1" << Fault::DataBits;
    QTest::newRow("three stop bits") << "38400,N,8,3" << Fault::StopBits;
    // Equal to 1 as a number, yet refused: the spelling counts.
    QTest::newRow("stop 1.0") << "38400,N,8,1.0" << Fault::StopBits;
  }

  void rejectsMalformed() {
    QFETCH(QString, text);
    QFETCH(quintrel::PortFailure::SettingsFault, fault);
    try {
      ParseLineSettings(text);
      QFAIL("malformed settings were accepted");
    } catch (const SerialPortError& error) {
      QCOMPARE(error.cause(), SerialPortError::Cause::BadSettings);
      // The error carries the text exactly as it was passed in.
      QCOMPARE(error.failure().settings, text);
      QCOMPARE(error.failure().settingsFault, fault);
    }
  }
};

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
