/*
 * Runs the program at LINK_LOG_BIN as a child on a pseudo-terminal and checks everything it writes
 * to standard output and standard error. The child reports ready, the test then takes the port if
 * the row asks for it, and writes go; the child finishes with the row's closing word. Log rules
 * reach the child only through its environment.
 */
#include "PortHolder.h"
#include "Pty.h"

#include <QtTest>

#include <memory>

// The link's log as a user switches it on for a bug report, and its silence
// otherwise: the link run as the program runs it, its standard error read.
class TestLinkLog : public QObject {
  Q_OBJECT

private slots:
  void log_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("rules");  // QT_LOGGING_RULES, or unset
    QTest::addColumn<bool>("held");      // another program takes the port after start-up
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("lines");  // patterns, %1 the device
    QTest::newRow("connect and disconnect, the log off") << "connect"
                                                         << "" << false << "done" << QStringList{};
    // Warnings only: and a healthy line gives none.
    QTest::newRow("connect and disconnect, warnings asked for")
        << "connect"
        << "quintrel.*.warning=true" << false << "done" << QStringList{};
    // What the two rows with full logging share: COM1 is opened, found available and closed again,
    // and the other three ports have no device. Order and number of lines are both checked, so a
    // message added to the link's start-up needs its pattern here.
    const QStringList startUp{
        "quintrel.link: %1 opened",
        "quintrel.probe: COM1 \\(%1\\): available",
        "quintrel.link: %1 closed",
        "quintrel.probe: COM2 \\(no device\\): not available: NoDevice port=\"COM2\"",
        "quintrel.probe: COM3 \\(no device\\): not available: NoDevice port=\"COM3\"",
        "quintrel.probe: COM4 \\(no device\\): not available: NoDevice port=\"COM4\"",
        "quintrel.link: line settings 38400,N,8,1",
        "quintrel.link: COM1 \\(%1\\) selected",
        "quintrel.link: connect to COM1 \\(%1\\)",
    };
    QTest::newRow("held at connect") << "connect"
                                     << "quintrel.*=true" << true << "warned"
                                     << startUp + QStringList{
                                                      "quintrel.link: connect to COM1 \\(%1\\) failed: Flocked "
                                                      "device=\"%1\"",
                                                  };
    // Nothing reads the far end of the pty, so the line can fill. One tick finds the last frame
    // still queued, the next drops it, and the disconnect ends the stall: a second drop would
    // change the final count of 1 and fail the row. Byte counts may vary, hence the \d+.
    QTest::newRow("a stalled line")
        << "stall"
        << "quintrel.*=true" << false << "done"
        << startUp + QStringList{
                         "quintrel.link: %1 opened",
                         "quintrel.link: connected to COM1 \\(%1\\): a frame every 20 ms",
                         "quintrel.tick: last frame still queued \\(bytes: \\d+\\): this tick sends nothing",
                         "quintrel.tick: line stalled: still queued a tick later, dropped "
                         "\\(bytes: \\d+\\); dropped each tick while stalled",
                         "quintrel.link: %1 closed",
                         "quintrel.link: disconnected from COM1 \\(%1\\)",
                         "quintrel.tick: line stall over after 1 drops",
                     };
  }

  void log() {
    QFETCH(QString, scenario);
    QFETCH(QString, rules);
    QFETCH(bool, held);
    QFETCH(QString, said);
    QFETCH(QStringList, lines);
    REQUIRE_PTY();
    Pty pty;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Rules inherited from the caller would break the row with the log off, and an inherited
    // message pattern would change the form of every line compared below.
    environment.remove("QT_LOGGING_RULES");
    environment.remove("QT_MESSAGE_PATTERN");
    if (!rules.isEmpty()) environment.insert("QT_LOGGING_RULES", rules);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(LINK_LOG_BIN), {scenario, pty.slavePath()});
    QVERIFY(run.waitForStarted());
    QByteArray out;
    // The output may arrive in pieces, so it is gathered in out and the end of the whole is
    // tested.
    QVERIFY(QTest::qWaitFor([&] { return (out += run.readAllStandardOutput()).endsWith("ready\n"); }, 30000));
    std::unique_ptr<PortHolder> holder;
    // Taken only after ready, so that the start-up probe still finds COM1 available and the
    // connect is what fails. The holder lives until the slot returns, past the child's end.
    if (held) holder = std::make_unique<PortHolder>(pty.slavePath());
    run.write("go\n");
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(out + run.readAllStandardOutput(), "ready\n" + said.toUtf8() + '\n');
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    const QStringList got = err.split(u'\n', Qt::SkipEmptyParts);
    // Equal sizes keep got[i] in range below; on a mismatch the whole log is shown. A row without
    // patterns thus demands an empty standard error.
    QVERIFY2(got.size() == lines.size(), qPrintable(err));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // The device path is escaped to match literally, and anchoring makes each pattern cover its
      // full line, so extra text at either end fails.
      const QRegularExpression line(
          QRegularExpression::anchoredPattern(lines[i].arg(QRegularExpression::escape(pty.slavePath()))));
      QVERIFY2(line.match(got[i]).hasMatch(), qPrintable(got[i] + QStringLiteral("\nexpected ") + line.pattern()));
    }
  }
};

QTEST_GUILESS_MAIN(TestLinkLog)
#include "tst_linklog.moc"
