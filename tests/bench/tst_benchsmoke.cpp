#include <QtTest>

#include <cmath>

// Runs the benchmark briefly: it must finish and write well-formed figures,
// the same in its table as in its JSON. Whether they meet their targets is
// the benchmark's business, not a test's.
class TestBenchSmoke : public QObject {
  Q_OBJECT

  // Every value under object by its dotted path.
  static void Flatten(const QJsonObject& object, const QString& prefix, QMap<QString, QJsonValue>& into) {
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
      if (entry->isObject()) {
        Flatten(entry->toObject(), prefix + entry.key() + QLatin1Char('.'), into);
      } else {
        into.insert(prefix + entry.key(), *entry);
      }
    }
  }

private slots:
  void runsAndWritesItsFigures() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString json = dir.filePath(QStringLiteral("figures.json"));
    QProcess bench;
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A bus nobody serves: with none at all, libdbus would try to launch one
    // through X11, and that leaks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath("no-bus"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    bench.setProcessEnvironment(environment);
    bench.start(QStringLiteral(QUINTREL_BENCH), {"--seconds", "1", "--starts", "2", "--json", json});
    QVERIFY(bench.waitForFinished(240000));
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), 0);
    const QString table = QString::fromLocal8Bit(bench.readAllStandardOutput());

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonObject figures = QJsonDocument::fromJson(file.readAll(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QMap<QString, QJsonValue> values;
    Flatten(figures, {}, values);
    QVERIFY(values.size() > 100);

    // Each row of the table ends with its place in the JSON; a spread's
    // row stands for its least and most as well.
    QSet<QString> shown;
    static const QRegularExpression rowKey(QStringLiteral(R"(\[([a-z0-9_.]+)\]$)"),
                                           QRegularExpression::MultilineOption);
    for (auto match = rowKey.globalMatch(table); match.hasNext();) {
      const QString key = match.next().captured(1);
      QVERIFY2(values.contains(key), qPrintable(key + QStringLiteral(" is in the table, not in the JSON")));
      shown.insert(key);
    }
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
      QString row = value.key();
      row.remove(QRegularExpression(QStringLiteral("_(min|max)$")));
      QVERIFY2(shown.contains(value.key()) || shown.contains(row),
               qPrintable(value.key() + QStringLiteral(" is in the JSON, not in the table")));
      QVERIFY2(value->isBool() || value->isString() || (value->isDouble() && std::isfinite(value->toDouble())),
               qPrintable(value.key()));
    }

    QCOMPARE(figures["seconds"].toInt(), 1);
    QCOMPARE(figures["starts"].toInt(), 2);
    // Every stream of frames had frames, and the drags moved the sliders.
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
      if (value.key().endsWith(QLatin1String(".frames")) || value.key().endsWith(QLatin1String("frames_changed"))) {
        QVERIFY2(value->toDouble() > 0, qPrintable(value.key()));
      }
    }
    QVERIFY(values.contains(QStringLiteral("drag.panel.frames_changed")));
    QVERIFY(values.contains(QStringLiteral("drag.tk_panel.frames_changed")));
    QVERIFY(figures["against_empty_window"]["startup_ratio"].toDouble() > 0);
    QVERIFY(figures["against_empty_window"]["startup_ratio_offscreen"].toDouble() > 0);
  }
};

QTEST_GUILESS_MAIN(TestBenchSmoke)
#include "tst_benchsmoke.moc"
