/*
 * Checks how an integer value becomes a pulse width in microseconds, both as a number and as text
 * with a sign column. Two data-driven tests pin chosen values, ties and limits among them; the
 * sweeps then cover whole ranges. One sweep holds text and number together, and the others measure
 * them against ExactMicros as the reference. Agreement must be exact up to 26843 either side of
 * zero, and within one microsecond over the rest of the 16-bit range.
 */
#include "ExactMicros.h"

#include "core/PulseText.h"

#include <QtTest>

#include <cstdint>
#include <limits>
#include <string>

using quintrel::PulseMicroseconds;
using quintrel::PulseText;

namespace {

// Builds the reference text. The first character is always a sign column, a minus or a space, so
// 1504 gives " 1504", -10 gives "-10" and zero gives " 0".
QString Expected(std::int64_t micros) {
  return micros < 0 ? QStringLiteral("-%1").arg(-micros) : QStringLiteral(" %1").arg(micros);
}

}  // namespace

class TestPulseText : public QObject {
  Q_OBJECT

private slots:
  void tellingValues_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("range bottom") << 102 << " 996";
    QTest::newRow("rounds up") << 103 << " 1006";
    QTest::newRow("center") << 154 << " 1504";
    QTest::newRow("half goes to even, down") << 160 << " 1562";
    QTest::newRow("after the half") << 161 << " 1572";
    QTest::newRow("range top") << 205 << " 2002";
    // A tie needs a value 32 above a multiple of 64, because 625 is odd. 224 is 3 * 64 + 32 and
    // gives 2187.5, which goes up to the even 2188.
    QTest::newRow("half 32") << 32 << " 312";
    QTest::newRow("half 96") << 96 << " 938";
    QTest::newRow("half 224") << 224 << " 2188";
    QTest::newRow("zero") << 0 << " 0";
    QTest::newRow("minus one") << -1 << "-10";
    QTest::newRow("minus half 32") << -32 << "-312";
    QTest::newRow("minus half 96") << -96 << "-938";
    QTest::newRow("16-bit minimum") << -32768 << "-320000";
    QTest::newRow("16-bit maximum") << 32767 << " 319990";
  }

  void tellingValues() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(PulseText(value)), text);
  }

  // The width as a number: v * 625/64 microseconds, halves to the even neighbour.
  void microseconds_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("micros");
    QTest::newRow("range bottom, 996.09375") << 102 << 996;
    QTest::newRow("rounds up, 1005.859375") << 103 << 1006;
    QTest::newRow("center, 1503.90625") << 154 << 1504;
    QTest::newRow("half to even, down: 1562.5") << 160 << 1562;
    QTest::newRow("after the half, 1572.265625") << 161 << 1572;
    QTest::newRow("range top, 2001.953125") << 205 << 2002;
    QTest::newRow("half to even, up: 937.5") << 96 << 938;
    QTest::newRow("half to even, down: 312.5") << 32 << 312;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("minus half, -937.5") << -96 << -938;
  }

  void microseconds() {
    QFETCH(int, value);
    QFETCH(int, micros);
    QCOMPARE(PulseMicroseconds(value), micros);
  }

  // The readout shows the same number the other views of a position use.
  void textShowsTheMicroseconds() {
    // The counter is an int because a 16-bit one could never exceed 32767, and the loop would not
    // end.
    for (int v = std::numeric_limits<std::int16_t>::min(); v <= std::numeric_limits<std::int16_t>::max(); ++v) {
      const std::string text = PulseText(v);
      // std::stoi skips the leading space, so " 1504" reads as 1504.
      if (std::stoi(text) != PulseMicroseconds(v)) {
        QFAIL(qPrintable(QStringLiteral("value %1 reads '%2' but is %3 microseconds")
                             .arg(v)
                             .arg(QString::fromStdString(text))
                             .arg(PulseMicroseconds(v))));
      }
    }
  }

  void everyByteMatchesExactArithmetic() {
    for (int v = 0; v <= 255; ++v) {
      QCOMPARE(std::int64_t{PulseMicroseconds(v)}, ExactMicros(v));
      QCOMPARE(QString::fromStdString(PulseText(v)), Expected(ExactMicros(v)));
    }
  }

  // The float product is exact while |v| * 625 < 2^24 * 64 / 64, i.e. |v| < 26844.
  void wholeExactRangeMatchesExactArithmetic() {
    // 26843 * 625 is 16776875, just under 2^24 = 16777216; one step further passes it.
    for (int v = -26843; v <= 26843; ++v) {
      if (QString::fromStdString(PulseText(v)) != Expected(ExactMicros(v))) {
        QFAIL(qPrintable(QStringLiteral("value %1 reads '%2', expected '%3'")
                             .arg(v)
                             .arg(QString::fromStdString(PulseText(v)), Expected(ExactMicros(v)))));
      }
    }
  }

  void beyondTheExactRangeStaysWellFormed() {
    for (int v = std::numeric_limits<std::int16_t>::min(); v <= std::numeric_limits<std::int16_t>::max(); ++v) {
      const std::string text = PulseText(v);
      // Must come first: the next lines read the sign column and then parse what follows, and
      // std::stol throws when there are no digits.
      QVERIFY(text.size() >= 2);
      QCOMPARE(text[0], v < 0 ? '-' : ' ');
      // The sign column is cut off before parsing, so the sign is put back from v: "-320000"
      // becomes 320000, then -320000.
      const long micros = std::stol(text.substr(1)) * (v < 0 ? -1 : 1);
      QVERIFY2(std::abs(micros - ExactMicros(v)) <= 1, text.c_str());
    }
  }
};

QTEST_GUILESS_MAIN(TestPulseText)
#include "tst_pulsetext.moc"
