#include "PanelOnDisplay.h"
#include "Pty.h"

#include <QtTest>

#include <csignal>
#include <set>

#include <sys/resource.h>

namespace {

// The lowest descriptor number the process has free: as its limit, it
// leaves the process none.
rlim_t LowestFree(qint64 pid) {
  std::set<rlim_t> open;
  for (const QString& entry :
       QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System)) {
    open.insert(entry.toULong());
  }
  rlim_t free = 0;
  while (open.count(free) != 0) {
    ++free;
  }
  return free;
}

}  // namespace

// RLIMIT_NOFILE lowered on the panel while connected, with no descriptor
// left to it: frames go on, a lost line is reported as ever, and File > Exit
// and SIGTERM still end the panel.
class TestDescriptorLimit : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
#ifdef SANITIZED_PANEL
    // The sanitizers' checks need descriptors of their own (UBSan reads an
    // object's memory through a pipe, LeakSanitizer reads /proc at exit):
    // out of descriptors they report errors that are not the panel's.
    QSKIP("a sanitized panel cannot run out of descriptors");
#endif
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
      }
    }
  }

  void outOfDescriptorsThePanelGoesOn_data() {
    QTest::addColumn<bool>("belowTheLoop");  // a limit of 1, fewer than its event loop waits on
    QTest::addColumn<bool>("lineLost");
    QTest::addColumn<bool>("byExit");  // File > Exit, or else SIGTERM
    QTest::newRow("none free; File > Exit") << false << false << true;
    QTest::newRow("fewer than the loop waits on; SIGTERM") << true << false << false;
    QTest::newRow("fewer than the loop waits on; line lost, File > Exit") << true << true << true;
  }

  void outOfDescriptorsThePanelGoesOn() {
    QFETCH(bool, belowTheLoop);
    QFETCH(bool, lineLost);
    QFETCH(bool, byExit);
    Pty pty;
    PanelOnDisplay run;
    QVERIFY2(run.serve(), "Xvfb did not start");
    QProcessEnvironment environment = run.environment();
    environment.remove("QT_XCB_NO_MITSHM");  // the panel's own choice is under test
    run.panel.setProcessEnvironment(environment);
    run.panel.start(QStringLiteral(PTY_PANEL_BIN), {pty.slavePath()});
    QCOMPARE(run.firstLine(), QByteArray("connected\n"));
    QCOMPARE(pty.read(9).size(), 9);
    const qint64 pid = run.panel.processId();

    const rlim_t allowed = belowTheLoop ? 1 : LowestFree(pid);
    const rlimit limit{allowed, allowed};
    QCOMPARE(::prlimit(pid_t(pid), RLIMIT_NOFILE, &limit, nullptr), 0);
    pty.readAvailable();
    // One tick may have begun before the limit: two more frames are ticks after it.
    QCOMPARE(pty.read(18).size(), 18);
    QCOMPARE(run.xdotool({"search", "--name", "^Quintrel \\[Connected\\]$"}).size(), 1);

    if (lineLost) {
      pty.closeMaster();
      QTRY_COMPARE_WITH_TIMEOUT(run.xdotool({"search", "--name", "^Quintrel Demo$"}).size(), 1, 30000);
      QCOMPARE(run.xdotool({"search", "--name", "^Quintrel $"}).size(), 1);
      const QString box = run.xdotool({"search", "--name", "^Quintrel Demo$"}).constFirst();
      run.xdotool({"windowfocus", "--sync", box, "key", "Return"});
      QTRY_COMPARE_WITH_TIMEOUT(run.xdotool({"search", "--name", "^Quintrel Demo$"}).size(), 0, 30000);
    }

    if (byExit) {
      const QString window = run.xdotool({"search", "--name", "^Quintrel (\\[Connected\\])?$"}).constFirst();
      const QStringList shown = run.xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
      run.xdotool({"windowfocus", "--sync", window, "key", "alt+f"});
      // The File menu is up: one window more.
      QTRY_COMPARE_WITH_TIMEOUT(run.xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).size(),
                                shown.size() + 1, 30000);
      run.xdotool({"key", "x"});
    } else {
      QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    }
    QVERIFY(run.panel.waitForFinished(60000));
    QCOMPARE(run.panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.panel.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(TestDescriptorLimit)
#include "tst_descriptorlimit.moc"
