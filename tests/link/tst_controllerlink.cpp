#include "CookedLine.h"
#include "FailureText.h"
#include "FakeLinkView.h"
#include "FrameBytes.h"
#include "PortHolder.h"
#include "Pty.h"
#include "TestPorts.h"

#include "board/FrameDecoder.h"
#include "core/ControllerFrame.h"
#include "link/ControllerLink.h"
#include "link/DeviceSerialPort.h"
#include "pty/PseudoTerminal.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace quintrel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Title = FakeLinkView::Title;
using Warning = FakeLinkView::Warning;

namespace {

// What the user does between the probe that finds a port held and the next.
enum class Meanwhile { Nothing, LetCom1GoLater, ChooseCom2, Connect };
// How another program holds the port.
enum class Holding { Flock, ExclusiveOpen };
// What became of COM1 between start-up and Connect.
enum class SinceStartUp { Nothing, Unplugged, Held };

double Ms(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Runs the event loop as the window's own would (QTest's waits sleep in
// steps of 10 ms and make ticks late) until done() holds after a tick.
bool RunTicksUntil(const TransmitTimer* timer, const std::function<bool()>& done) {
  QEventLoop loop;
  QObject::connect(timer, &TransmitTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(20s, &loop, [&] { loop.exit(1); });
  return loop.exec() == 0;
}

// What an unread pseudo-terminal takes before it refuses for good: written
// until it refuses, again and again until nothing more goes in.
qsizetype UnreadLineCapacity() {
  Pty scratch;
  ::fcntl(scratch.slaveFd(), F_SETFL, ::fcntl(scratch.slaveFd(), F_GETFL) | O_NONBLOCK);
  const char chunk[256] = {};
  qsizetype total = 0;
  for (int refused = 0; refused < 10;) {
    const qsizetype before = total;
    for (ssize_t n = 0; (n = ::write(scratch.slaveFd(), chunk, sizeof chunk)) > 0;) total += n;
    refused = total == before ? refused + 1 : 0;
    QTest::qWait(10);
  }
  return total;
}

// The board's end of a line at 38400 baud, ten bits a byte: it takes bytes
// off the pseudo-terminal no faster than such a line carries them, and hands
// them to a board's decoder at the times they would have arrived. Bytes that
// were already waiting follow the ones before them without a gap, however
// late this thread comes round to read them.
class SlowBoard {
public:
  static constexpr double BYTES_PER_SECOND = 38400.0 / 10;

  explicit SlowBoard(int lineFd) : lineFd_(lineFd) {
    reader_.setTimerType(Qt::PreciseTimer);
    reader_.setInterval(1ms);
    QObject::connect(&reader_, &QTimer::timeout, [this] { read(); });
  }

  void start() {
    startedAt_ = Clock::now();
    lineFree_ = startedAt_;
    reader_.start();
  }
  void stop() { reader_.stop(); }

  std::function<void()> onFrame;
  std::vector<ControllerFrame> frames;
  QByteArray received;

private:
  void read() {
    const auto now = Clock::now();
    const auto carried = qsizetype(std::chrono::duration<double>(now - startedAt_).count() * BYTES_PER_SECOND);
    const qsizetype allowed = std::min<qsizetype>(carried - qsizetype(received.size()), 4096);
    std::uint8_t buffer[4096];
    const ssize_t count = allowed > 0 ? ::read(lineFd_, buffer, std::size_t(allowed)) : 0;
    if (count > 0) {
      const auto byteTime =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / BYTES_PER_SECOND));
      auto at = busy_ ? lineFree_ : std::max(now, lineFree_);
      for (ssize_t i = 0; i < count; ++i, at += byteTime) {
        accept(decoder_.feed(std::span(buffer + i, 1), at));
      }
      lineFree_ = at;
      received.append(reinterpret_cast<const char*>(buffer), count);
    }
    // What the line held beyond what this read could take waits on it.
    busy_ = count > 0 && count == allowed;
    if (!busy_) {
      accept(decoder_.idle(now));
    }
  }

  void accept(const std::vector<ControllerFrame>& decoded) {
    for (const ControllerFrame& frame : decoded) {
      frames.push_back(frame);
      if (onFrame) onFrame();
    }
  }

  const int lineFd_;
  QTimer reader_;
  FrameDecoder decoder_;
  Clock::time_point startedAt_{};
  Clock::time_point lineFree_{};
  bool busy_ = false;
};

// Further probes of held ports in quick succession, where the test waits for
// them to end: the real pauses, some seconds, only in the test that needs them.
constexpr ProbeRetryDelays QUICK_RETRIES{1ms, 2ms, 3ms, 4ms};

// The link as the window holds it, on the test's own ports, after the
// start-up steps that concern it: probe, line settings, first free port.
struct Rig : TestPorts {
  explicit Rig(const Behind4& behind) : TestPorts(behind) {
    state.servoPos.fill(SERVO_CENTER);
    link.ScanPorts();
    port.setSettings(QStringLiteral("38400,N,8,1"));
    link.SelectFirstAvailablePort();
  }

  bool connected() const { return view.connected; }

  // Ticks by hand, nobody reading, until the line refuses bytes; returns the ticks it took.
  int tickUntilTheLineFills() {
    int ticks = 0;
    while (port.pendingBytes() == 0 && ticks < 100000) {
      link.Tick();
      QCoreApplication::processEvents();
      ++ticks;
    }
    return ticks;
  }

  DeviceSerialPort port{table};
  PanelState state;
  FakeLinkView view;
  ControllerLink link{port, state, view, nullptr, QUICK_RETRIES};
};

}  // namespace

class TestControllerLink : public QObject {
  Q_OBJECT

private slots:
  void probeEnablesWhatOpensAndSelectsTheFirst_data() {
    QTest::addColumn<Behind4>("behind");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<int>("selected");  // 0: no check mark
    QTest::addColumn<int>("commPort");
    QTest::newRow("all four free") << ALL_FREE << QList<bool>{true, true, true, true} << 1 << 1;
    QTest::newRow("only COM3") << Behind4{Behind::Missing, Behind::Nothing, Behind::Free, Behind::Held}
                               << QList<bool>{false, false, true, false} << 3 << 3;
    QTest::newRow("COM2 and COM3") << Behind4{Behind::Held, Behind::Free, Behind::Free, Behind::Missing}
                                   << QList<bool>{false, true, true, false} << 2 << 2;
    QTest::newRow("none") << Behind4{Behind::Missing, Behind::Held, Behind::Nothing, Behind::Nothing}
                          << QList<bool>{false, false, false, false} << 0 << 4;
  }

  void probeEnablesWhatOpensAndSelectsTheFirst() {
    QFETCH(Behind4, behind);
    QFETCH(QList<bool>, enabled);
    QFETCH(int, selected);
    QFETCH(int, commPort);
    Rig rig(behind);
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(rig.view.enabled[n - 1], enabled[n - 1]);
      QCOMPARE(rig.link.portAvailable(n), enabled[n - 1]);
      QCOMPARE(rig.view.checked[n - 1], n == selected);
    }
    QCOMPARE(rig.port.commPort(), commPort);
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.view.warnings.isEmpty());
    // A disabled item says why.
    for (int n = 1; n <= PORT_COUNT; ++n) {
      const std::optional<PortFailure>& problem = rig.view.problems[n - 1];
      QCOMPARE(problem.has_value(), behind[n - 1] != Behind::Free);
      switch (behind[n - 1]) {
        case Behind::Free: break;
        case Behind::Held:
          QCOMPARE(*problem,
                   (PortFailure{.reason = PortFailure::Reason::Flocked, .devicePath = rig.table[n - 1].devicePath}));
          break;
        case Behind::Missing:
          QCOMPARE(problem->reason, PortFailure::Reason::DeviceMissing);
          QCOMPARE(problem->devicePath, QStringLiteral("/dev/quintrel-missing-%1").arg(n));
          QCOMPARE(problem->systemMessage, QStringLiteral("No such file or directory"));
          break;
        case Behind::Nothing:
          QCOMPARE(*problem, (PortFailure{.reason = PortFailure::Reason::NoDevice, .port = n}));
          break;
      }
    }
    for (const auto& pty : rig.ptys) {
      if (pty) {
        QCOMPARE(pty->readAvailable(), QByteArray());  // the probe sends nothing
      }
    }
  }

  // Two panels started at the same moment: the other one's probe holds a
  // port for a moment only, though for a second or more on a slow disk. A
  // port found held is probed again a few times over some seconds; only one
  // held all along counts as in use. The user's own choice of port, and a
  // connection made in the meantime, are left alone.
  void portHeldForAMomentAtStartUpIsProbedAgain_data() {
    QTest::addColumn<Behind4>("behind");
    QTest::addColumn<QList<int>>("letGo");  // ports let go right after the probe
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<int>("selected");
    const Behind4 com1Held{Behind::Held, Behind::Free, Behind::Missing, Behind::Nothing};
    QTest::newRow("COM1 let go") << com1Held << QList<int>{1} << Meanwhile::Nothing
                                 << QList<bool>{true, true, false, false} << 1;
    QTest::newRow("COM1 let go after a further probe found it held")
        << com1Held << QList<int>{} << Meanwhile::LetCom1GoLater << QList<bool>{true, true, false, false} << 1;
    QTest::newRow("COM1 held on") << com1Held << QList<int>{} << Meanwhile::Nothing
                                  << QList<bool>{false, true, false, false} << 2;
    QTest::newRow("none free, COM2 let go, COM3 held on")
        << Behind4{Behind::Missing, Behind::Held, Behind::Held, Behind::Nothing} << QList<int>{2} << Meanwhile::Nothing
        << QList<bool>{false, true, false, false} << 2;
    QTest::newRow("COM1 let go after the user chose COM2")
        << com1Held << QList<int>{1} << Meanwhile::ChooseCom2 << QList<bool>{true, true, false, false} << 2;
    QTest::newRow("COM1 let go while connected")
        << com1Held << QList<int>{1} << Meanwhile::Connect << QList<bool>{false, true, false, false} << 2;
  }

  void portHeldForAMomentAtStartUpIsProbedAgain() {
    QFETCH(Behind4, behind);
    QFETCH(QList<int>, letGo);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QList<bool>, enabled);
    QFETCH(int, selected);
    Rig rig(behind);
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(rig.view.enabled[n - 1], behind[n - 1] == Behind::Free);
    }
    for (const int n : letGo) {
      rig.holders[n - 1].reset();
    }
    if (meanwhile == Meanwhile::LetCom1GoLater) {
      rig.view.probeShown = [&rig](int port) {
        if (port == 1) rig.holders[0].reset();
      };
    } else if (meanwhile == Meanwhile::ChooseCom2) {
      rig.link.SelectPort(2);
    } else if (meanwhile == Meanwhile::Connect) {
      rig.link.ToggleConnection();
      QVERIFY(rig.connected());
    }
    QVERIFY(rig.link.probeRetryPending());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.link.probeRetryPending(), 30000);
    if (meanwhile == Meanwhile::Connect) {
      QVERIFY(rig.port.portOpen());
      rig.link.ToggleConnection();
      QVERIFY(!rig.connected());
    }
    for (int n = 1; n <= PORT_COUNT; ++n) {
      QCOMPARE(rig.view.enabled[n - 1], enabled[n - 1]);
      QCOMPARE(rig.link.portAvailable(n), enabled[n - 1]);
      QCOMPARE(rig.view.checked[n - 1], n == selected);
      QCOMPARE(!rig.view.problems[n - 1], enabled[n - 1]);
    }
    QCOMPARE(rig.port.commPort(), selected);
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.view.warnings.isEmpty());
    if (meanwhile == Meanwhile::Nothing) {
      for (const auto& pty : rig.ptys) {
        if (pty) QCOMPARE(pty->readAvailable(), QByteArray());  // no probe sends anything
      }
    }
  }

  // COM4 held all along by another program, in a way the serial library
  // does not honour at all, or not for the superuser: the probe, each of its
  // retries and a connect find it held, and the holder's line is left as it
  // was, settings, claim and the half line it is reading.
  void heldPortIsLeftAloneByTheProbeItsRetriesAndConnect_data() {
    QTest::addColumn<Holding>("how");
    QTest::addColumn<PortFailure::Reason>("reason");
    QTest::newRow("exclusive flock()") << Holding::Flock << PortFailure::Reason::Flocked;
    QTest::newRow("exclusive open, the panel the superuser")
        << Holding::ExclusiveOpen << PortFailure::Reason::OpenExclusively;
  }

  void heldPortIsLeftAloneByTheProbeItsRetriesAndConnect() {
    QFETCH(Holding, how);
    QFETCH(PortFailure::Reason, reason);
    if (how == Holding::ExclusiveOpen && ::getuid() != 0) QSKIP("only the superuser's open passes an exclusive one");
    CookedLine line;
    QVERIFY(line.halfWaits());
    const QString path = line.path();
    std::unique_ptr<PortHolder> holder;
    if (how == Holding::Flock) {
      holder = std::make_unique<PortHolder>(path);
    } else {
      QCOMPARE(::ioctl(line.holderFd(), TIOCEXCL), 0);
    }
    const QByteArray settings = line.settingsBytes();
    DeviceSerialPort port(PortTable{PortEntry{}, PortEntry{}, PortEntry{}, PortEntry{path, {}}});
    PanelState state;
    FakeLinkView view;
    ControllerLink link(port, state, view, nullptr, QUICK_RETRIES);
    link.ScanPorts();
    port.setSettings(QStringLiteral("38400,N,8,1"));
    link.SelectFirstAvailablePort();
    QVERIFY(link.probeRetryPending());
    QTRY_VERIFY_WITH_TIMEOUT(!link.probeRetryPending(), 30000);
    const PortFailure held{.reason = reason, .devicePath = path};
    QCOMPARE(view.problems[3], std::optional(held));
    link.ToggleConnection();
    QCOMPARE(view.warnings.size(), 1);
    QCOMPARE(view.warnings[0].failure, held);
    // Nobody chose it, as no port could be opened: the window says why for each.
    QCOMPARE(view.warnings[0].noneOpened,
             (ProbeFailures{PortFailure{.reason = PortFailure::Reason::NoDevice, .port = 1},
                            PortFailure{.reason = PortFailure::Reason::NoDevice, .port = 2},
                            PortFailure{.reason = PortFailure::Reason::NoDevice, .port = 3}, held}));
    QVERIFY(!view.connected);
    QCOMPARE(line.settingsBytes().toHex(' '), settings.toHex(' '));
    int exclusive = -1;
    QCOMPARE(::ioctl(line.holderFd(), TIOCGEXCL, &exclusive), 0);
    QCOMPARE(exclusive, how == Holding::ExclusiveOpen ? 1 : 0);
    QCOMPARE(line.finishAndReadLine(), QByteArray("hello\n"));
  }

  // The window's own schedule of further probes spans 3.75 s, not one: a
  // port that another panel's probe holds for some 2 s, its lock file slow
  // to reach the disk, is found usable after all, and chosen.
  void portHeldForTwoSecondsAtStartUpIsFoundUsable() {
    TestPorts ports(Behind4{Behind::Held, Behind::Free, Behind::Missing, Behind::Nothing});
    DeviceSerialPort port(ports.table);
    PanelState state;
    FakeLinkView view;
    ControllerLink link(port, state, view);
    link.ScanPorts();
    link.SelectFirstAvailablePort();
    QCOMPARE(view.enabled, (std::array<bool, 4>{false, true, false, false}));
    QCOMPARE(view.checked, (std::array<bool, 4>{false, true, false, false}));
    QTimer::singleShot(2s, &link, [&ports] { ports.holders[0].reset(); });
    QTRY_VERIFY_WITH_TIMEOUT(!link.probeRetryPending(), 30000);
    QCOMPARE(view.enabled, (std::array<bool, 4>{true, true, false, false}));
    QCOMPARE(view.checked, (std::array<bool, 4>{true, false, false, false}));
    QCOMPARE(port.commPort(), 1);
    QVERIFY(!view.problems[0]);
  }

  void selectingAPortMovesTheMarkOnly() {
    Rig rig(ALL_FREE);
    rig.link.SelectPort(2);
    QCOMPARE(rig.view.checked, (std::array<bool, 4>{false, true, false, false}));
    QCOMPARE(rig.port.commPort(), 2);
    QVERIFY(!rig.port.portOpen());
    rig.link.SelectPort(2);
    QCOMPARE(rig.view.checked, (std::array<bool, 4>{false, true, false, false}));
  }

  void connectSendsTheCurrentFrameOnEveryTick() {
    Rig rig(ALL_FREE);
    rig.link.SelectPort(2);
    rig.state.ctrlBits = 0x0A;  // changed while disconnected
    rig.link.ToggleConnection();
    QVERIFY(rig.view.connected);
    QCOMPARE(rig.view.title, Title::Connected);
    QCOMPARE(rig.view.enabled, (std::array<bool, 4>{false, false, false, false}));
    QVERIFY(rig.port.portOpen());
    QVERIFY(rig.link.transmitTimer()->isActive());
    rig.link.StopTicking();                                // the tick is driven by hand from here
    QCOMPARE(rig.ptys[1]->readAvailable(), QByteArray());  // nothing before the first tick

    rig.link.Tick();
    QCOMPARE(rig.ptys[1]->read(9).toHex(' '), FrameBytes(rig.state).toHex(' '));

    rig.state.servoPos[2] = 180;
    rig.state.ctrlBits = 0x81;
    rig.link.Tick();
    QCOMPARE(rig.ptys[1]->read(9).toHex(' '), QByteArray("81 9a 9a b4 9a 9a 9a 9a 9a"));

    rig.link.Tick();  // unchanged state is sent all the same
    QCOMPARE(rig.ptys[1]->read(9).toHex(' '), QByteArray("81 9a 9a b4 9a 9a 9a 9a 9a"));
    QCOMPARE(rig.ptys[1]->readAvailable(), QByteArray());
    QCOMPARE(rig.ptys[0]->readAvailable(), QByteArray());
  }

  // The link's own timer: fifty frames a second, never faster.
  void framesGoOutFiftyTimesASecond() {
    Rig rig(ALL_FREE);
    rig.link.ToggleConnection();
    std::vector<Clock::time_point> at;
    QObject context;
    connect(rig.link.transmitTimer(), &TransmitTimer::timeout, &context, [&] { at.push_back(Clock::now()); });
    QVERIFY(RunTicksUntil(rig.link.transmitTimer(), [&] { return at.size() >= 60; }));
    rig.link.ToggleConnection();

    std::vector<Clock::duration> periods;
    for (std::size_t k = 1; k < at.size(); ++k) periods.push_back(at[k] - at[k - 1]);
    std::sort(periods.begin(), periods.end());
    const auto median = periods[periods.size() / 2];
    QVERIFY2(median > 19500us && median < 20500us, qPrintable(QString::number(Ms(median))));
    const auto inFirstSecond = std::count_if(at.begin(), at.end(), [&](auto t) { return t - at.front() < 1s; });
    QVERIFY2(inFirstSecond <= 51, qPrintable(QString::number(inFirstSecond)));

    // Every tick was one whole frame on the line.
    const QByteArray frame = FrameBytes(rig.state);
    const QByteArray line = rig.ptys[0]->read(qsizetype(at.size() * FRAME_SIZE), 2s);
    QCOMPARE(line, frame.repeated(qsizetype(at.size())));
    QCOMPARE(rig.ptys[0]->readAvailable(), QByteArray());
  }

  // A tick that comes late still sends; the one after it is dropped only
  // where it would start less than 2.34 ms (nine bytes at 38400 baud) plus
  // 5 ms of idle line after it. Every slot of the grid is accounted for:
  // sent, merged into a later tick (the thread was busy for a whole period),
  // or dropped, and a drop is only right where the slot fell due too soon
  // after the last frame. So load from outside cannot make it fail.
  void lateTicksStillSendAndFramesKeepTheirGap_data() {
    QTest::addColumn<int>("lateMs");
    QTest::newRow("3 ms late") << 3;
    QTest::newRow("8 ms late") << 8;
    QTest::newRow("10 ms late") << 10;
    QTest::newRow("15 ms late") << 15;
  }

  void lateTicksStillSendAndFramesKeepTheirGap() {
    QFETCH(int, lateMs);
    constexpr auto period = 20ms;
    constexpr auto minStartToStart = 2343750ns + 5ms;
    constexpr std::uint64_t lastSlot = 25;
    // Every fifth tick, the thread is kept busy so that the next one comes late.
    const auto busyAfter = [](std::uint64_t slot) { return slot % 5 == 2 && slot < lastSlot - 3; };
    Rig rig(ALL_FREE);
    const TransmitTimer* timer = rig.link.transmitTimer();
    std::vector<TransmitTimer::Tick> ticks;
    QObject context;
    connect(timer, &TransmitTimer::timeout, &context, [&] {
      ticks.push_back(timer->lastTick());
      if (busyAfter(ticks.back().slot)) {
        std::this_thread::sleep_until(timer->startedAt() + (ticks.back().slot + 1) * period +
                                      std::chrono::milliseconds(lateMs));
      }
    });
    rig.link.ToggleConnection();
    QVERIFY(RunTicksUntil(timer, [&] { return ticks.back().slot >= lastSlot; }));
    const auto grid = timer->startedAt();
    rig.link.ToggleConnection();

    for (std::size_t k = 1; k < ticks.size(); ++k) {
      const TransmitTimer::Tick& before = ticks[k - 1];
      const TransmitTimer::Tick& tick = ticks[k];
      QVERIFY2(tick.at - before.at >= minStartToStart, qPrintable(QString::number(Ms(tick.at - before.at))));
      // The slots between that the timer read on their own were dropped.
      for (std::uint64_t slot = before.slot + 1; slot + tick.expirations <= tick.slot; ++slot) {
        const auto due = grid + slot * period;
        QVERIFY2(
            due - before.at < minStartToStart,
            qPrintable(
                QStringLiteral("slot %1 was dropped %2 ms after the last frame").arg(slot).arg(Ms(due - before.at))));
      }
    }
    QCOMPARE(rig.ptys[0]->read(qsizetype(ticks.size() * FRAME_SIZE), 2s).size(), qsizetype(ticks.size() * FRAME_SIZE));
  }

  void disconnectRestoresTheProbedItemsAndReconnectUsesTheSamePort() {
    Rig rig(Behind4{Behind::Missing, Behind::Free, Behind::Held, Behind::Free});
    rig.link.SelectPort(4);
    rig.link.ToggleConnection();
    QVERIFY(rig.connected());
    rig.holders[2].reset();  // COM3 is let go while connected
    rig.link.ToggleConnection();
    QVERIFY(!rig.connected());
    QVERIFY(!rig.link.transmitTimer()->isActive());
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.view.enabled, (std::array<bool, 4>{false, true, false, true}));
    QCOMPARE(rig.view.title, Title::Disconnected);
    QCOMPARE(rig.view.checked, (std::array<bool, 4>{false, false, false, true}));

    rig.link.ToggleConnection();
    QVERIFY(rig.connected());
    rig.link.Tick();
    QCOMPARE(rig.ptys[3]->read(9), FrameBytes(rig.state));
    QCOMPARE(rig.ptys[1]->readAvailable(), QByteArray());
  }

  void failedConnectWarnsOnceAndChangesNothing_data() {
    using Reason = PortFailure::Reason;
    QTest::addColumn<SinceStartUp>("what");
    QTest::addColumn<Behind4>("behind");
    QTest::addColumn<Reason>("reason");
    // Where no port could be opened at start-up: why the probe could open none.
    QTest::addColumn<QList<Reason>>("probed");
    QTest::newRow("unplugged since start-up")
        << SinceStartUp::Unplugged << ALL_FREE << Reason::DeviceMissing << QList<Reason>{};
    QTest::newRow("held since start-up") << SinceStartUp::Held << ALL_FREE << Reason::Flocked << QList<Reason>{};
    QTest::newRow("nothing opened at start-up: tries COM4, says why none")
        << SinceStartUp::Nothing << Behind4{Behind::Missing, Behind::Held, Behind::Missing, Behind::Nothing}
        << Reason::NoDevice
        << QList<Reason>{Reason::DeviceMissing, Reason::Flocked, Reason::DeviceMissing, Reason::NoDevice};
  }

  void failedConnectWarnsOnceAndChangesNothing() {
    QFETCH(SinceStartUp, what);
    QFETCH(Behind4, behind);
    QFETCH(PortFailure::Reason, reason);
    QFETCH(QList<PortFailure::Reason>, probed);
    Rig rig(behind);
    if (what == SinceStartUp::Unplugged) {
      rig.ptys[0]->closeMaster();  // the slave stays held, so its number is not handed out again
    } else if (what == SinceStartUp::Held) {
      rig.holders[0] = std::make_unique<PortHolder>(rig.table[0].devicePath);
    }
    const FakeLinkView before = rig.view;

    rig.link.ToggleConnection();
    QCOMPARE(rig.view.warnings.size(), 1);
    QCOMPARE(rig.view.warnings[0].warning, Warning::ConnectFailed);
    const FakeLinkView::Shown& shown = rig.view.warnings[0];
    QCOMPARE(shown.failure.reason, reason);
    QCOMPARE(shown.failure.devicePath, rig.table[rig.port.commPort() - 1].devicePath);
    QCOMPARE(shown.noneOpened.has_value(), !probed.isEmpty());
    for (int n = 1; n <= PORT_COUNT && shown.noneOpened; ++n) {
      QCOMPARE((*shown.noneOpened)[n - 1]->reason, probed[n - 1]);
      QCOMPARE((*shown.noneOpened)[n - 1]->devicePath, rig.table[n - 1].devicePath);
    }
    QCOMPARE(rig.view.connected, before.connected);
    QCOMPARE(rig.view.title, before.title);
    QCOMPARE(rig.view.enabled, before.enabled);
    QCOMPARE(rig.view.checked, before.checked);
    QVERIFY(!rig.link.transmitTimer()->isActive());
    QVERIFY(!rig.port.portOpen());

    rig.link.ToggleConnection();  // a later click tries again
    QCOMPARE(rig.view.warnings.size(), 2);
  }

  void lostLineDisconnectsAndWarnsOnce() {
    Rig rig(Behind4{Behind::Free, Behind::Missing, Behind::Free, Behind::Nothing});
    rig.link.ToggleConnection();
    QVERIFY(rig.ptys[0]->read(9).size() == 9);
    rig.ptys[0]->closeMaster();
    QTRY_COMPARE(rig.view.warnings.size(), 1);
    QCOMPARE(rig.view.warnings[0].warning, Warning::ConnectionLost);
    QVERIFY(!rig.connected());
    QCOMPARE(rig.view.title, Title::Disconnected);
    QVERIFY(!rig.link.transmitTimer()->isActive());
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.view.enabled, (std::array<bool, 4>{true, false, true, false}));
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
    }
    QCOMPARE(rig.view.warnings.size(), 1);
  }

  // The line is reported lost once per connection, not once for good:
  // connected anew on another port, its loss is reported as the first was.
  void aLineLostAfterAReconnectIsReportedToo() {
    Rig rig(Behind4{Behind::Free, Behind::Free, Behind::Nothing, Behind::Nothing});
    rig.link.ToggleConnection();
    QCOMPARE(rig.ptys[0]->read(9).size(), 9);
    rig.ptys[0]->closeMaster();
    QTRY_COMPARE(rig.view.warnings.size(), 1);
    QVERIFY(!rig.connected());

    rig.link.SelectPort(2);
    rig.link.ToggleConnection();
    QVERIFY(rig.connected());
    QCOMPARE(rig.ptys[1]->read(9).size(), 9);
    rig.ptys[1]->closeMaster();
    QTRY_COMPARE(rig.view.warnings.size(), 2);
    QCOMPARE(rig.view.warnings[1].warning, Warning::ConnectionLost);
    QCOMPARE(rig.view.warnings[1].lost.devicePath, rig.ptys[1]->slavePath());
    QVERIFY(!rig.view.warnings[1].lost.systemMessage.isEmpty());
    QVERIFY(!rig.connected());
    QCOMPARE(rig.view.title, Title::Disconnected);
    QVERIFY(!rig.link.transmitTimer()->isActive());
    QVERIFY(!rig.port.portOpen());
  }

  void unreadLineStaysBoundedAndTheNewestFrameWins() {
    Rig rig(ALL_FREE);
    rig.link.ToggleConnection();
    rig.link.StopTicking();
    const int ticks = rig.tickUntilTheLineFills();
    QVERIFY2(rig.port.pendingBytes() > 0, "the unread line never filled");
    // The kernel goes on moving bytes between its own buffers after it
    // first refuses a write, so what it holds is measured to the end.
    const qsizetype lineHolds = std::max(ticks * qsizetype(FRAME_SIZE), UnreadLineCapacity()) + qsizetype(FRAME_SIZE);
    for (int i = 0; i < 2000; ++i) {
      rig.link.Tick();
      QCoreApplication::processEvents();
      QVERIFY(rig.port.pendingBytes() <= qint64(FRAME_SIZE));
    }
    QVERIFY(rig.connected());
    QVERIFY(rig.view.warnings.isEmpty());

    // The reader resumes while the ticks go on. What it finds first is at
    // most what the system itself buffered, none of the frames the line
    // refused meanwhile, and then only current frames.
    rig.state.servoPos[7] = 205;
    const QByteArray current = FrameBytes(rig.state);
    QByteArray received;
    QVERIFY(QTest::qWaitFor([&] {
      rig.link.Tick();
      QCoreApplication::processEvents();
      received += rig.ptys[0]->readAvailable();
      return received.endsWith(current + current);
    }));
    while (received.endsWith(current)) {
      received.chop(current.size());
    }
    QVERIFY2(received.size() <= lineHolds, qPrintable(QStringLiteral("%1 stale bytes").arg(received.size())));
    QVERIFY(!received.contains(current));
  }

  // A driver may still hold the last frame at a tick of a healthy line. That
  // tick sends nothing and drops nothing: once the line moves, every frame
  // sent goes out whole, and the next tick sends the current one.
  void aFrameWaitingForOneTickIsNoStall() {
    Rig rig(ALL_FREE);
    rig.link.ToggleConnection();
    rig.link.StopTicking();
    const QByteArray before = FrameBytes(rig.state);
    const int ticks = rig.tickUntilTheLineFills();
    QVERIFY2(rig.port.pendingBytes() > 0, "the unread line never filled");

    rig.state.ctrlBits = 0x3C;
    const QByteArray current = FrameBytes(rig.state);
    rig.link.Tick();
    QByteArray received;
    QVERIFY(QTest::qWaitFor([&] {
      received += rig.ptys[0]->readAvailable();
      return rig.port.pendingBytes() == 0 && received.size() >= ticks * before.size();
    }));
    rig.link.Tick();
    QVERIFY(QTest::qWaitFor([&] {
      received += rig.ptys[0]->readAvailable();
      return received.size() >= (ticks + 1) * before.size();
    }));
    QCOMPARE(received, before.repeated(ticks) + current);
    QVERIFY(rig.view.warnings.isEmpty());
  }

  // A line that stalls: the tick that finds the last frame still waiting a
  // tick later drops it and sends nothing of its own. When a board on a slow line reads
  // again, every frame it decodes is one whole frame of the current state.
  void afterAStallABoardDecodesOnlyWholeCurrentFrames() {
    PseudoTerminal line;
    DeviceSerialPort port(OnlyCom1(line.slavePath()));
    PanelState state;
    state.servoPos.fill(SERVO_CENTER);
    FakeLinkView view;
    ControllerLink link(port, state, view);
    link.ScanPorts();
    port.setSettings(QStringLiteral("38400,N,8,1"));
    link.SelectFirstAvailablePort();
    link.ToggleConnection();
    link.StopTicking();  // ticks by hand until the unread line stalls
    int ticks = 0;
    while (port.pendingBytes() == 0 && ticks < 100000) {
      link.Tick();
      QCoreApplication::processEvents();
      ++ticks;
    }
    QVERIFY2(port.pendingBytes() > 0, "the unread line never filled");

    state.ctrlBits = 0x3C;  // no other frame here carries this byte
    link.Tick();
    QVERIFY(port.pendingBytes() > 0);  // one tick of waiting is no stall yet
    link.Tick();
    QCOMPARE(port.pendingBytes(), 0);

    state.ctrlBits = 0x81;
    state.servoPos[7] = 205;
    const QByteArray current = FrameBytes(state);
    SlowBoard board(line.masterFd());
    QEventLoop loop;
    board.onFrame = [&] {
      if (board.frames.size() >= 20) loop.quit();
    };
    QTimer::singleShot(60s, &loop, [&] { loop.exit(1); });
    board.start();
    link.StartTicking();
    const bool decoded = loop.exec() == 0;
    link.StopTicking();
    board.stop();
    const QString got = QStringLiteral("%1 frames from %2 bytes").arg(board.frames.size()).arg(board.received.size());
    QVERIFY2(decoded, qPrintable(got));
    for (const ControllerFrame& frame : board.frames) {
      QCOMPARE(FrameBytes(frame).toHex(' '), current.toHex(' '));
    }
    QVERIFY2(!board.received.contains('\x3C'), "the tick that dropped the waiting frame sent one");
    QVERIFY(view.warnings.isEmpty());
  }

  void closePortIfOpenTouchesOnlyThePort() {
    Rig rig(ALL_FREE);
    rig.link.ClosePortIfOpen();
    QVERIFY(!rig.port.portOpen());
    QVERIFY(!rig.view.connected);

    rig.link.ToggleConnection();
    rig.link.ClosePortIfOpen();
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.view.connected);
    QCOMPARE(rig.view.title, Title::Connected);
    QVERIFY(rig.link.transmitTimer()->isActive());
  }
};

QTEST_GUILESS_MAIN(TestControllerLink)
#include "tst_controllerlink.moc"
