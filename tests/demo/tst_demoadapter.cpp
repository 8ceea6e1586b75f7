// The demo as its program starts it, from the system's listing, on a
// made-up machine with a USB adapter of its own: the listing puts the
// adapter first, yet COM1 is the board's line. The adapter is a
// pseudo-terminal bound at the made-up /dev/ttyUSB0, in a mount namespace
// of the test's own.
#include "DeviceTree.h"
#include "MenuKeys.h"
#include "Pty.h"

#include "board/BoardWindow.h"
#include "demo/Demo.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

namespace {

QString mountsRefused;

}  // namespace

class TestDemoAdapter : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (!mountsRefused.isEmpty()) QSKIP(qPrintable(mountsRefused));
  }

  void connectReachesTheBoardBesideAnAdapter() {
    Pty adapter;
    const DeviceTree tree({{TreeDevice::Kind::UsbSerial, "ttyUSB0", "FT232R USB UART", "FTDI", adapter.slavePath()}});
    QVERIFY2(tree.problem().isEmpty(), qPrintable(tree.problem()));
    const PortTable listed = SystemPortTable();
    QCOMPARE(listed[0].devicePath, QStringLiteral("/dev/ttyUSB0"));

    Demo demo(listed);
    demo.show();
    frmMain& panel = demo.panel();
    BoardWindow& board = demo.board();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.findChild<QAction*>("mnuPortCom1")->isChecked());

    QVERIFY(MenuKeys(panel, Qt::Key_P, "mnuPort", Qt::Key_C));
    QTRY_VERIFY(board.lastFrame().has_value());
    const ControllerFrame centred{0x00, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A, 0x9A};
    QCOMPARE(*board.lastFrame(), centred);
    QCOMPARE(board.framingErrors(), 0);
    QVERIFY(MenuKeys(panel, Qt::Key_P, "mnuPort", Qt::Key_D));
    QCOMPARE(adapter.readAvailable(), QByteArray());
  }
};

int main(int argc, char* argv[]) {
  mountsRefused = MountsRefused();
  QApplication app(argc, argv);
  TestDemoAdapter test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_demoadapter.moc"
