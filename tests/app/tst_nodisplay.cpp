#include <QtTest>

// Without a display the program says so plainly and ends with status 1; it
// gets no further than that, so no serial port is ever looked at.
class TestNoDisplay : public QObject {
  Q_OBJECT

private slots:
  void saysSoAndExitsWithOne_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::newRow("no display given") << ""
                                      << "";
    QTest::newRow("an X display nobody serves") << ":987"
                                                << "";
    QTest::newRow("a Wayland display nobody serves") << ""
                                                     << "quintrel-nobody";
  }

  void saysSoAndExitsWithOne() {
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("DISPLAY");
    // Qt looks for a Wayland compositor in the runtime folder even with no
    // WAYLAND_DISPLAY, in a desktop's Wayland session; this one has none.
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    if (!display.isEmpty()) {
      environment.insert("DISPLAY", display);
      environment.insert("QT_QPA_PLATFORM", "xcb");
    }
    if (!waylandDisplay.isEmpty()) {
      environment.insert("WAYLAND_DISPLAY", waylandDisplay);
    }
    QProcess quintrel;
    quintrel.setProcessEnvironment(environment);
    quintrel.start(QStringLiteral(QUINTREL_BIN), {});
    QVERIFY(quintrel.waitForFinished(60000));
    QCOMPARE(quintrel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quintrel.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(quintrel.readAllStandardError());
    QVERIFY2(said.contains("no display could be opened"), qPrintable(said));
    QVERIFY2(said.contains("DISPLAY is " + (display.isEmpty() ? QStringLiteral("not set") : display)),
             qPrintable(said));
    QVERIFY2(
        said.contains("WAYLAND_DISPLAY is " + (waylandDisplay.isEmpty() ? QStringLiteral("not set") : waylandDisplay)),
        qPrintable(said));
  }
};

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
