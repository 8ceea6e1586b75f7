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
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start(QStringLiteral(QUINTREL_BENCH), {"--seconds", "1", "--json", json});
    QVERIFY(bench.waitForFinished(120000));
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 0);
    const QString table = QString::fromLocal8Bit(bench.readAllStandardOutput());
    for (const char* line :
         {"cadence, idle window", "latency", "cadence, window kept busy", "stalled line", "window thread CPU",
          "peak RSS", "start-up", "floor", "panel against the floor", "machine load"}) {
      QVERIFY2(table.contains(QLatin1String(line)), line);
    }

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonObject figures = QJsonDocument::fromJson(file.readAll(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const auto number = [](const QJsonValue& value) { return value.isDouble() && std::isfinite(value.toDouble()); };
    for (const char* cadence : {"cadence_idle", "cadence_loaded"}) {
      const QJsonObject c = figures[cadence].toObject();
      for (const char* key : {"frames", "frames_not_whole", "frames_per_second", "mean_period_ms",
                              "mean_period_error_percent", "jitter_p50_ms", "jitter_p99_ms", "jitter_max_ms",
                              "drift_ms", "shortest_period_ms", "frames_missing", "min_idle_gap_ms"}) {
        QVERIFY2(number(c[key]), qPrintable(QStringLiteral("%1.%2").arg(cadence, key)));
      }
      QVERIFY(c["frames"].toInt() > 0);
    }
    const QJsonObject floor = figures["floor"].toObject();
    QVERIFY(number(floor["cpu_per_frame_us"]));
    QVERIFY(floor["cadence"].toObject()["frames"].toInt() > 0);
    const QJsonObject against = figures["against_floor"].toObject();
    for (const char* key :
         {"cpu_per_frame_ratio", "jitter_p50_ratio", "jitter_p99_ratio", "jitter_p99_excess_ms", "jitter_max_ratio"}) {
      QVERIFY2(number(against[key]), key);
    }
    QVERIFY(number(figures["machine_busy_cores"]));
    QVERIFY(number(figures["cpu_per_frame_us"]));
    const QJsonObject latency = figures["latency"].toObject();
    for (const char* key : {"changes", "missed", "p50_ms", "p99_ms", "max_ms"}) {
      QVERIFY2(number(latency[key]), key);
    }
    const QJsonObject stall = figures["stall"].toObject();
    QVERIFY(number(stall["pending_bytes_max"]));
    QVERIFY(stall["first_whole_frame_current"].isBool());
    for (const char* key : {"window_thread_cpu_percent", "peak_rss_kb", "startup_ms"}) {
      QVERIFY2(number(figures[key]), key);
      QVERIFY2(figures[key].toDouble() > 0, key);
    }
  }
};

QTEST_GUILESS_MAIN(TestBenchSmoke)
#include "tst_benchsmoke.moc"
