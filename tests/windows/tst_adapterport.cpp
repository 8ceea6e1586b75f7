// The system's own port table under Wine with one adapter, which Windows
// calls COM7, and no COM1..COM4 (adapter_port.py makes them): item COM1
// stands for COM7, and a frame sent through it leaves on COM7's device,
// where adapter_port.py reads it.
#include "link/DeviceSerialPort.h"
#include "link/PortTable.h"

#include <QtTest>

using namespace quintrel;

class TestAdapterPort : public QObject {
  Q_OBJECT

private slots:
  void itemComOneReachesComSeven() {
    const PortTable table = SystemPortTable();
    const QStringList com{"COM7", "COM2", "COM3", "COM4"};
    for (int n = 0; n < PORT_COUNT; ++n) {
      QCOMPARE(table[n].devicePath, com[n]);
    }
    DeviceSerialPort port(table);
    port.setCommPort(1);
    port.setSettings(QStringLiteral("38400,N,8,1"));
    QVERIFY_THROWS_NO_EXCEPTION(port.setPortOpen(true));
    port.output(QByteArray::fromHex("009a9a9a9a9a9a9a9a"));
    QTRY_COMPARE(port.pendingBytes(), 0);
    port.setPortOpen(false);
  }
};

QTEST_GUILESS_MAIN(TestAdapterPort)
#include "tst_adapterport.moc"
