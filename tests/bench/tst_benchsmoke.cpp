/*
 * Runs the benchmark program once as a child process and checks both of its outputs: the table on
 * standard output and the JSON figures in a temporary file. The process has to end normally before
 * either is read. The JSON is then walked section by section, mostly asking that a figure is
 * present and finite, and that it is above zero where nothing else makes sense.
 */
#include <QtTest>

#include <cmath>

// Runs the benchmark briefly: it must finish and write well-formed figures.
// Whether they meet their targets is the benchmark's business, not a test's.
class TestBenchSmoke : public QObject {
  Q_OBJECT

private slots:
  void runsAndWritesItsFigures() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString json = dir.filePath(QStringLiteral("figures.json"));
    QProcess bench;
    // Standard error goes straight to the test's own, so the benchmark's complaints show up in the
    // test log and stay out of the table read below.
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start(QStringLiteral(QUINTREL_BENCH), {"--seconds", "1", "--starts", "2", "--json", json});
    QVERIFY(bench.waitForFinished(120000));
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 0);
    const QString table = QString::fromLocal8Bit(bench.readAllStandardOutput());
    // Only the presence of each label is checked, not its place or its figures. The label doubles
    // as the failure message, so a missing one is named.
    for (const char* line :
         {"side by side", "cadence, idle window", "floor", "empty Qt loop", "panel against the floor",
          "panel against the empty Qt loop", "window thread CPU", "latency", "cadence, window kept busy",
          "stalled line", "peak RSS", "start-up", "machine load"}) {
      QVERIFY2(table.contains(QLatin1String(line)), line);
    }

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    // A parse failure yields an empty object here, and the comparison on the next line then
    // reports it before any figure is looked up.
    const QJsonObject figures = QJsonDocument::fromJson(file.readAll(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // A missing key gives an undefined value, for which isDouble is false, so this one test covers
    // absent, wrongly typed and non-finite figures alike.
    const auto number = [](const QJsonValue& value) { return value.isDouble() && std::isfinite(value.toDouble()); };
    const auto checkCadence = [&](const QJsonObject& c, const QString& name) {
      for (const char* key : {"frames", "frames_not_whole", "frames_per_second", "mean_period_ms",
                              "mean_period_error_percent", "jitter_p50_ms", "jitter_p99_ms", "jitter_max_ms",
                              "drift_ms", "shortest_period_ms", "frames_missing", "min_idle_gap_ms"}) {
        QVERIFY2(number(c[key]), qPrintable(QStringLiteral("%1.%2").arg(name, key)));
      }
      // A run that sent nothing could still write finite zeros, so at least one frame is required.
      QVERIFY2(c["frames"].toInt() > 0, qPrintable(name));
    };
    checkCadence(figures["cadence_loaded"].toObject(), QStringLiteral("cadence_loaded"));
    // Every sender of the side-by-side run, each a process of its own.
    for (const char* sender : {"panel", "floor", "qt_loop"}) {
      const QJsonObject s = figures[sender].toObject();
      checkCadence(s["cadence"].toObject(), QStringLiteral("%1.cadence").arg(sender));
      for (const char* key :
           {"cpu_per_frame_us", "main_thread_cpu_per_frame_us", "cpu_percent", "main_thread_cpu_percent", "threads"}) {
        QVERIFY2(number(s[key]), qPrintable(QStringLiteral("%1.%2").arg(sender, key)));
        // A sender that ran has used some processor time and has at least one thread, so a zero
        // here means that the measurement failed.
        QVERIFY2(s[key].toDouble() > 0, qPrintable(QStringLiteral("%1.%2").arg(sender, key)));
      }
    }
    for (const char* yardstick : {"against_floor", "against_qt_loop"}) {
      const QJsonObject against = figures[yardstick].toObject();
      for (const char* key :
           {"cpu_per_frame_ratio", "main_thread_cpu_per_frame_ratio", "jitter_p50_ratio", "jitter_p99_ratio",
            "jitter_p99_excess_ms", "jitter_max_ratio", "frames_missing_excess"}) {
        QVERIFY2(number(against[key]), qPrintable(QStringLiteral("%1.%2").arg(yardstick, key)));
      }
      QVERIFY2(against["cpu_per_frame_ratio"].toDouble() > 0, yardstick);
      QVERIFY2(against["cpu_per_frame_ratio_median"].toDouble() > 0, yardstick);
    }
    // Has to match the value passed with --starts above.
    QCOMPARE(figures["starts"].toInt(), 2);
    QVERIFY(number(figures["machine_busy_cores"]));
    QVERIFY(figures["cores"].toInt() > 0);
    QVERIFY(figures["cpus"].isString());
    const QJsonObject latency = figures["latency"].toObject();
    for (const char* key : {"changes", "missed", "p50_ms", "p99_ms", "max_ms"}) {
      QVERIFY2(number(latency[key]), key);
    }
    const QJsonObject stall = figures["stall"].toObject();
    QVERIFY(number(stall["pending_bytes_max"]));
    QVERIFY(stall["first_whole_frame_current"].isBool());
    for (const char* key : {"peak_rss_kb", "startup_ms"}) {
      QVERIFY2(number(figures[key]), key);
      QVERIFY2(figures[key].toDouble() > 0, key);
    }
  }
};

QTEST_GUILESS_MAIN(TestBenchSmoke)
#include "tst_benchsmoke.moc"
