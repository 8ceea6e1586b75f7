/*
 * Feeds timed chunks of bytes to a FrameDecoder and checks which 9-byte frames come out and how
 * many framing errors it counts. Each table row is a made-up line: its chunks go through feed in
 * order, and a closing idle ends the last burst. Bytes with too short a pause between them form
 * one burst, and a burst is a frame only if it has exactly nine bytes. No real time passes, as the
 * tests supply the clock's values.
 */
#include "FrameBytes.h"

#include "board/FrameDecoder.h"

#include <QtTest>

using quintrel::ControllerFrame;
using quintrel::FrameDecoder;
using namespace std::chrono_literals;

namespace {

// A read from the line: when it arrived, in milliseconds, and its bytes;
// read late, the line was last seen empty at seenEmptyMs.
struct Chunk {
  int atMs;
  QByteArray bytes;
  // Starts as atMs, for a read that was not late; this works only while atMs is declared before
  // it. {7, F1, 0} says that F1 may have come at any moment from 0 to 7 ms.
  int seenEmptyMs = atMs;
};

const QByteArray F1 = QByteArray::fromHex("009A9A9A9A9A9A9A9A");
const QByteArray F2 = QByteArray::fromHex("81CD9A9A9A9A9A9A66");

// The span only points into the array, so bytes must outlive every use of it.
std::span<const std::uint8_t> Span(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

}  // namespace

Q_DECLARE_METATYPE(QList<Chunk>)

class TestFrameDecoder : public QObject {
  Q_OBJECT

private slots:
  void findsFramesByTheIdleGap_data() {
    QTest::addColumn<QList<Chunk>>("line");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("errors");
    QTest::newRow("one frame") << QList<Chunk>{{0, F1}} << QList<QByteArray>{F1} << 0;
    QTest::newRow("one per period") << QList<Chunk>{{0, F1}, {20, F2}, {40, F1}} << QList<QByteArray>{F1, F2, F1} << 0;
    QTest::newRow("split across two reads inside the gap")
        << QList<Chunk>{{0, F1.left(4)}, {1, F1.mid(4)}, {20, F2.left(1)}, {24, F2.mid(1)}} << QList<QByteArray>{F1, F2}
        << 0;
    // Eight milliseconds are enough to end a burst, so the 4 bytes and the 5 bytes are judged
    // apart: two errors.
    QTest::newRow("a gap inside a frame")
        << QList<Chunk>{{0, F1.left(4)}, {8, F1.mid(4)}, {30, F2}} << QList<QByteArray>{F2} << 2;
    QTest::newRow("too many bytes") << QList<Chunk>{{0, F1 + "x"}, {20, F2}} << QList<QByteArray>{F2} << 1;
    QTest::newRow("two frames back to back") << QList<Chunk>{{0, F1 + F2}} << QList<QByteArray>{} << 1;
    QTest::newRow("garbage between frames")
        << QList<Chunk>{{0, F1}, {10, "abc"}, {20, F2}} << QList<QByteArray>{F1, F2} << 1;
    QTest::newRow("too few bytes") << QList<Chunk>{{0, F1.left(8)}} << QList<QByteArray>{} << 1;
    QTest::newRow("two frames read one by one inside the gap")
        << QList<Chunk>{{0, F1}, {1, F2}} << QList<QByteArray>{} << 1;
    // The thread that reads also writes the line: a frame that waited for a
    // late read may have come long before the one read just after it.
    QTest::newRow("a frame read late, the next read at once")
        << QList<Chunk>{{7, F1, 0}, {8, F2, 7}} << QList<QByteArray>{F1, F2} << 0;
    // F1 came at 0 ms at the earliest and F2 at 4 ms at the latest, too close for two bursts: 18
    // bytes in one, one error.
    QTest::newRow("read late, yet the next came too soon")
        << QList<Chunk>{{3, F1, 0}, {4, F2, 3}} << QList<QByteArray>{} << 1;
    QTest::newRow("part of a frame read late, then a whole one")
        << QList<Chunk>{{7, F1.left(4), 0}, {8, F2, 7}} << QList<QByteArray>{F2} << 1;
    QTest::newRow("a frame split around a late read")
        << QList<Chunk>{{7, F1.left(4), 0}, {8, F1.mid(4), 7}} << QList<QByteArray>{} << 2;
    QTest::newRow("two frames that waited for one read") << QList<Chunk>{{20, F1 + F2, 0}} << QList<QByteArray>{} << 1;
  }

  void findsFramesByTheIdleGap() {
    QFETCH(QList<Chunk>, line);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, errors);
    FrameDecoder decoder;
    const auto start = FrameDecoder::Clock::time_point{} + 1h;
    QList<QByteArray> found;
    for (const Chunk& chunk : line) {
      for (const ControllerFrame& frame :
           decoder.feed(Span(chunk.bytes), start + std::chrono::milliseconds(chunk.seenEmptyMs),
                        start + std::chrono::milliseconds(chunk.atMs))) {
        found << FrameBytes(frame);
      }
    }
    // No later read ends the last burst, so idle has to hand it out.
    for (const ControllerFrame& frame : decoder.idle(start + std::chrono::milliseconds(line.last().atMs + 20))) {
      found << FrameBytes(frame);
    }
    QCOMPARE(found, frames);
    QCOMPARE(decoder.framingErrors(), errors);
  }

  void aBurstEndsOnlyOnceTheLineIsQuietForTheGap() {
    FrameDecoder decoder(5ms);
    const auto start = FrameDecoder::Clock::time_point{} + 1h;
    QVERIFY(decoder.feed(Span(F1), start).empty());
    // One microsecond short of the gap nothing comes out; at exactly 5 ms the frame does, and only
    // once.
    QVERIFY(decoder.idle(start + 4999us).empty());
    QCOMPARE(decoder.idle(start + 5ms).size(), std::size_t(1));
    QVERIFY(decoder.idle(start + 50ms).empty());
    QCOMPARE(decoder.framingErrors(), 0);
  }
};

QTEST_GUILESS_MAIN(TestFrameDecoder)
#include "tst_framedecoder.moc"
