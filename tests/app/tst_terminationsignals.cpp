/*
 * Raises a signal in the test's own process while the main window is connected to a pty, then
 * checks that the window, the port and the transmit timer have all stopped. TerminationSignals has
 * to exist before the raise, since the default action of these signals would end the test program.
 */
#include "Pty.h"
#include "TestPorts.h"

#include "app/TerminationSignals.h"
#include "ui/frmMain.h"

#include <QtTest>
#include <QtWidgets>

#include <csignal>
#include <memory>

using namespace quintrel;

class TestTerminationSignals : public QObject {
  Q_OBJECT

private slots:
  // Logout, a closed terminal or Ctrl+C close the window as its close
  // button does: the port is closed and no frame follows.
  void signalClosesTheWindowAndThePort_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }

  void signalClosesTheWindowAndThePort() {
    QFETCH(int, signal);
    Pty pty;
    frmMain window(OnlyCom1(pty.slavePath()));
    TerminationSignals handled(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(QStringLiteral("mnuPortConnect"))->trigger();
    QCOMPARE(pty.read(9).size(), 9);

    QCOMPARE(::raise(signal), 0);
    // The window may close only once the event loop runs, so this check retries while processing
    // events.
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.serialPort().portOpen());
    QVERIFY(!window.link().transmitTimer()->isActive());
    // Frames sent before the close may still wait in the pty. They are drained here, so that the
    // comparison below sees only bytes that came later.
    pty.readAvailable();
    QCoreApplication::processEvents();
    QCOMPARE(pty.readAvailable(), QByteArray());
  }
};

QTEST_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
