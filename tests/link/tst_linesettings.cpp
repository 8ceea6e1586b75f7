/*
 * Checks that a text of baud rate, parity, data bits and stop bits becomes the matching serial
 * settings, and that malformed text is refused. Qt Test runs the function ending in _data first,
 * then calls its partner once per row, where QFETCH picks the columns by name. Accepted rows
 * compare four parsed fields; refused rows need a SerialPortError whose cause is BadSettings.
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
  // Parity and stop bits travel as int, and parses() casts the parsed enums the same way, so both
  // sides of QCOMPARE have one type.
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
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("baud alone") << "38400";
    QTest::newRow("three fields") << "38400,N,8";
    QTest::newRow("five fields") << "38400,N,8,1,0";
    QTest::newRow("baud not a number") << "fast,N,8,1";
    QTest::newRow("baud zero") << "0,N,8,1";
    QTest::newRow("baud negative") << "-9600,N,8,1";
    QTest::newRow("parity unknown") << "38400,X,8,1";
    QTest::newRow("parity missing") << "38400,,8,1";
    QTest::newRow("parity spelt out") << "38400,None,8,1";
    QTest::newRow("nine data bits") << "38400,N,9,1";
    QTest::newRow("four data bits") << "38400,N,4,1";
    QTest::newRow("three stop bits") << "38400,N,8,3";
    // 1.5 is accepted above while 1.0 is refused here, so stop bits must match a known spelling,
    // not merely a numeric value.
    QTest::newRow("stop 1.0") << "38400,N,8,1.0";
  }

  void rejectsMalformed() {
    QFETCH(QString, text);
    try {
      ParseLineSettings(text);
      // QFAIL leaves the function, so accepted text fails the row at once.
      QFAIL("malformed settings were accepted");
    } catch (const SerialPortError& error) {
      QCOMPARE(error.cause(), SerialPortError::Cause::BadSettings);
      // The reason must quote the whole text, such as -9600,N,8,1, and not just the field that
      // failed.
      QVERIFY(error.reason().contains(text));
    }
  }
};

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
