#include "Pty.h"
#include "TestPorts.h"

#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

using namespace quintrel;

// The panel as a screen reader sees it on the real accessibility bus.
class TestAtSpi : public QObject {
  Q_OBJECT

private slots:
  void aClientReadsAndSetsMicrosecondsPressesAnOutputAndHearsConnect() {
    const QString client = qEnvironmentVariable("QUINTREL_ATSPI_CLIENT");
    if (client.isEmpty()) {
      QSKIP("run through run-atspi.sh, which provides the accessibility bus");
    }
    Pty pty;
    frmMain window(OnlyCom1(pty.slavePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Servo 2 stands at the top, away from where the reader sets it.
    auto* servo2 = window.findChild<QScrollBar*>(QStringLiteral("fScrServo(1)"));
    servo2->setValue(205);

    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(qEnvironmentVariable("QUINTREL_ATSPI_PYTHON", QStringLiteral("python3")),
                 {client, QCoreApplication::applicationName()});
    QVERIFY(reader.waitForStarted());
    // The window answers the reader's questions from its event loop. Once
    // the reader listens, the panel connects and disconnects until it has
    // heard of it (its listening reaches the panel a moment later).
    QString said;
    QAction* connectItem = window.findChild<QAction*>(QStringLiteral("mnuPortConnect"));
    int polls = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
          said += QString::fromLocal8Bit(reader.readAll());
          if (said.contains("listening") && ++polls % 20 == 0) {
            connectItem->trigger();
          }
          return reader.state() == QProcess::NotRunning;
        },
        60000));
    said += QString::fromLocal8Bit(reader.readAll());
    QVERIFY2(reader.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains("slider Servo 1 value 1504"), qPrintable(said));
    // 1500 us is position 153.6: the nearest one, 154, not 153 (1494 us).
    QVERIFY2(said.contains("slider Servo 2 set to 1500 reads 1504"), qPrintable(said));
    QCOMPARE(servo2->value(), 154);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblPos(1)"))->text(), QStringLiteral(" 1504"));
    QVERIFY2(said.contains("heard object:property-change:accessible-name Quintrel [Connected]"), qPrintable(said));
    auto* output = window.findChild<QPushButton*>(QStringLiteral("chkCtrlBit(0)"));
    QTRY_VERIFY(output->isChecked());
    QCOMPARE(window.panel().state().ctrlBits, 1);
    qInfo("%s", qPrintable(said.trimmed()));
  }
};

QTEST_MAIN(TestAtSpi)
#include "tst_atspi.moc"
