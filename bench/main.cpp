// quintrel-bench: frame cadence, change-to-wire latency, stalled-line
// behaviour, CPU and memory of the real panel window on a pseudo-terminal,
// the cadence and CPU against two yardsticks, the bare floor sender and an
// empty Qt event loop; start-up and memory beside an empty Qt window; and a
// drag on the real window beside a tk panel dragged the same way.

#include "Figures.h"
#include "LineAnalysis.h"
#include "LineRecorder.h"
#include "PrivateDisplay.h"
#include "SelfStatus.h"
#include "SenderFigures.h"
#include "SideBySide.h"
#include "WindowRuns.h"

#include "core/ControllerFrame.h"
#include "core/LineTiming.h"
#include "link/SerialPort.h"
#include "pty/PseudoTerminal.h"
#include "ui/ObjectNames.h"
#include "ui/ServoSlider.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <iostream>
#include <random>
#include <unistd.h>

using namespace quintrel;
using namespace std::chrono_literals;
using Clock = LineRecorder::Clock;

namespace {

// The longest stall; a run with fewer --seconds has a shorter one.
constexpr auto STALL = 5s;
// Sets how many clicks are made, not their pace: the pauses between clicks do that.
constexpr int LATENCY_CHANGES_PER_SECOND = 40;
// Each start gives the senders' timers new phases against one another and
// every program a fresh process: the ratios are given over all starts.
constexpr int STARTS = 5;
// The default of --seconds: the length of one cadence run, from which the latency, load, stall and
// drag measurements take theirs.
constexpr int SECONDS = 5;
constexpr auto DRAG_SPAN = 3s;  // idle, and then as long dragged

// Fills only the first of the four ports, so the panel's connect action has just this
// pseudo-terminal to open.
PortTable BenchTable(const PseudoTerminal& pty) {
  return PortTable{PortEntry{pty.slavePath(), QStringLiteral("bench")}, {}, {}, {}};
}

// Waits in a local event loop, so the timers, paints and input of the window in this thread go on.
// A plain sleep here would freeze the panel being measured.
void RunFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

// The frame for a panel state as a byte array, the form in which the recorder hands over bursts,
// so the two can be compared directly.
QByteArray Bytes(const PanelState& state) {
  const ControllerFrame frame = EncodeFrame(state);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

// The window, its controls, and the line it drives.
struct Rig {
  // Members are built in the order they are declared: the terminal first, as the window's port
  // table needs its path and the recorder its master end. They go in reverse, the terminal last.
  Rig() : window(BenchTable(pty)), recorder(pty.masterFd()) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      std::cerr << "the window did not come up\n";
      std::exit(1);
    }
  }
  // Looked up by object name at each call. The result is used unchecked by the callers, so the
  // names must match those the window gives its widgets.
  ServoSlider* slider(int i) const { return window.findChild<ServoSlider*>(names::Slider(i)); }
  QPushButton* toggle(int i) const { return window.findChild<QPushButton*>(names::Toggle(i)); }
  void connectPort() const { window.findChild<QAction*>(QStringLiteral("mnuPortConnect"))->trigger(); }

  // A click in the track beside the thumb, as a user moves a servo by five.
  void stepByMouse(int i, bool up) const {
    ServoSlider* bar = slider(i);
    const QRect thumb = bar->visualRect(QStyle::SC_ScrollBarSlider);
    // Two pixels beyond the thumb's edge is still in the track, so the click asks for a page step
    // and does not grab the thumb. The thumb's place is read anew each time, since the click moves
    // it.
    const QPoint at(thumb.center().x(), up ? thumb.top() - 2 : thumb.bottom() + 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
  }

  PseudoTerminal pty;
  frmMain window;
  LineRecorder recorder;
};

struct Latency {
  int changes = 0;
  // Clicks whose value was found in no later frame. They are left out of the percentiles, so these
  // must be read together with the count.
  int missed = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// Clicks random sliders, noting the time and the resulting value of each click, and only
// afterwards looks in the recorded line for the first frame that carried it. Matching after the
// fact keeps the search from delaying the window while it is being timed.
Latency MeasureLatency(Rig& rig, int changes) {
  struct Change {
    Clock::time_point at;
    int servo;
    int value;
  };
  // A fixed seed, so each run of the same build draws the same sequence.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> servo(0, CHANNEL_COUNT - 1);
  std::uniform_int_distribution<int> pauseMs(25, 45);  // every phase of the period
  std::vector<Change> made;
  rig.recorder.take();
  for (int n = 0; n < changes; ++n) {
    const int i = servo(random);
    const int value = rig.slider(i)->value();
    // Goes up only if five more still fits, and must go up if five less does not. Three above
    // SERVO_MIN, for example, there is no room below, so it goes up; with room both ways a random
    // bit decides.
    const bool up = value + 5 <= SERVO_MAX && (value - 5 < SERVO_MIN || random() % 2 == 0);
    // Stamped before the click, so the window's own handling of it counts as latency.
    const Clock::time_point at = Clock::now();
    rig.stepByMouse(i, up);
    // Reads the value back from the slider, so the search looks for what the panel really holds
    // and not for an assumed step of five.
    made.push_back({at, i, rig.slider(i)->value()});
    RunFor(std::chrono::milliseconds(pauseMs(random)));
  }
  // Gives the last click's frame time to reach the line before the record is taken.
  RunFor(100ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());

  Latency latency;
  latency.changes = changes;
  std::vector<double> samples;
  for (const Change& change : made) {
    // The first burst that starts no earlier than the click, is exactly one frame long and holds
    // the new value. Servo values begin at the second byte, so servo 0 is at index 1. Bursts of
    // another length are skipped, since their bytes cannot be placed.
    const auto carried = std::find_if(bursts.begin(), bursts.end(), [&](const Burst& burst) {
      return burst.start >= change.at && burst.bytes.size() == qsizetype(FRAME_SIZE) &&
             quint8(burst.bytes[1 + change.servo]) == change.value;
    });
    if (carried == bursts.end()) {
      ++latency.missed;
      continue;
    }
    samples.push_back(Milliseconds(carried->start - change.at));
  }
  latency.p50Ms = Percentile(samples, 0.50);
  latency.p99Ms = Percentile(samples, 0.99);
  // max_element of an empty range gives its end, which must not be read, so a run in which every
  // click was missed reports 0.
  latency.maxMs = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
  return latency;
}

// Continuous thumb drags over all sliders and a toggle click every 50 ms.
Cadence MeasureUnderLoad(Rig& rig, std::chrono::seconds span, long* userEvents) {
  // Both handlers below hold these locals by reference; they run only inside RunFor, and the
  // timers are stopped before the function returns.
  int servo = 0;
  int step = 0;
  QPoint at;
  long events = 0;
  QTimer drags;
  // One drag takes 42 ticks: the press at step 0, 40 moves and the release at step 41. At 4 ms a
  // tick that is about 168 ms for each slider.
  drags.setInterval(4ms);
  QObject::connect(&drags, &QTimer::timeout, [&] {
    ServoSlider* bar = rig.slider(servo);
    if (step == 0) {
      at = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    } else if (step <= 40) {
      // Twenty moves of three pixels up and twenty down bring the pointer back to where it
      // pressed.
      at.ry() += step <= 20 ? -3 : 3;
      QTest::mouseMove(bar, at);
    } else {
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
      servo = (servo + 1) % CHANNEL_COUNT;
      // The increment below turns this into 0, so the next tick presses on the next slider.
      step = -1;
    }
    ++step;
    ++events;
  });
  int output = 0;
  QTimer clicks;
  clicks.setInterval(50ms);
  QObject::connect(&clicks, &QTimer::timeout, [&] {
    QTest::mouseClick(rig.toggle(output), Qt::LeftButton);
    output = (output + 1) % CHANNEL_COUNT;
    ++events;
  });
  rig.recorder.take();
  const auto start = Clock::now();
  drags.start();
  clicks.start();
  RunFor(span);
  drags.stop();
  clicks.stop();
  // A step other than 0 means that the span ended in the middle of a drag. Without this release
  // the slider would stay held down during the measurements that follow.
  if (step != 0) {
    QTest::mouseRelease(rig.slider(servo), Qt::LeftButton, Qt::NoModifier, at);
  }
  *userEvents = events;
  return MeasureCadence(SplitBursts(rig.recorder.take()), Clock::now() - start);
}

struct Stall {
  // The highest of samples taken once a transmit interval; a shorter peak between two samples is
  // not seen.
  qint64 pendingMax = 0;
  long rssBeforeKb = 0;
  long rssAfterKb = 0;
  long peakRssBeforeKb = 0;
  long peakRssAfterKb = 0;
  // Whether the first burst of exactly one frame after the stall held the panel's present state.
  // It stays false if no such burst came.
  bool firstWholeFrameCurrent = false;
  long backlogBytes = 0;
};

// Stops the reader while the panel goes on sending, then looks at what comes out once reading
// resumes. The memory figures are this process's own, which is where the panel's window lives.
Stall MeasureStall(Rig& rig, std::chrono::milliseconds span) {
  Stall stall;
  rig.recorder.take();
  stall.rssBeforeKb = CurrentRssKb();
  stall.peakRssBeforeKb = PeakRssKb();
  rig.recorder.pause();
  QTimer sampler;
  sampler.setInterval(TRANSMIT_INTERVAL);  // once a tick
  QObject::connect(&sampler, &QTimer::timeout,
                   [&] { stall.pendingMax = std::max(stall.pendingMax, rig.window.serialPort().pendingBytes()); });
  sampler.start();
  RunFor(span / 2);
  // Halfway through, so frames queued before the change differ from those made after it, and an
  // old frame can be told from a current one.
  rig.stepByMouse(3, true);  // the state moves on while nobody reads
  RunFor(span / 2);
  sampler.stop();
  stall.rssAfterKb = CurrentRssKb();
  stall.peakRssAfterKb = PeakRssKb();
  // Drops what was read before the pause took hold, so the record after resuming starts with what
  // the line had held back.
  rig.recorder.take();
  rig.recorder.resume();
  RunFor(300ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());
  // Read after the stall, so it includes the click made during it.
  const QByteArray current = Bytes(rig.window.panel().state());
  // Counts bytes until the first burst of exactly one frame. Queued frames arrive without gaps and
  // form one long burst: three of them together add three times FRAME_SIZE to the backlog, and the
  // next frame on its own is the one compared.
  for (const Burst& burst : bursts) {
    if (burst.bytes.size() == qsizetype(FRAME_SIZE)) {
      stall.firstWholeFrameCurrent = burst.bytes == current;
      break;
    }
    stall.backlogBytes += burst.bytes.size();
  }
  return stall;
}

// The three senders: the panel as its users start it, and the yardsticks.
enum Sender : std::size_t { PANEL, FLOOR, QT_LOOP, SENDERS };

// Per start: the three side by side for their CPU in the same seconds, then
// each alone for its cadence, where no other sender's timer can disturb it.
struct CadenceStart {
  SideBySideRun together;
  // Indexed by Sender, as is the list of senders in the run side by side.
  std::array<SenderFigures, SENDERS> alone;
  double busyCoresAlone = 0;
};

// Joins two comparisons into one: the CPU ratios stay from the run side by side, and every jitter
// and missing-frame figure is overwritten with the one from the runs alone. A new cadence field in
// Against must be copied here too, or it would silently come from the wrong run.
Against AgainstIn(const CadenceStart& start, Sender yardstick) {
  Against cpu = Compare(start.together.senders.at(PANEL), start.together.senders.at(yardstick));
  const Against cadence = Compare(start.alone[PANEL], start.alone[yardstick]);
  cpu.jitterP50Ratio = cadence.jitterP50Ratio;
  cpu.jitterP99Ratio = cadence.jitterP99Ratio;
  cpu.jitterP99ExcessMs = cadence.jitterP99ExcessMs;
  cpu.jitterMaxRatio = cadence.jitterMaxRatio;
  cpu.framesMissingExcess = cadence.framesMissingExcess;
  return cpu;
}

// Collects one figure from every run, in order. Callers must name Run, because it cannot be
// deduced from a lambda passed as a std::function.
template <typename Run>
std::vector<double> Each(const std::vector<Run>& runs, const std::function<double(const Run&)>& figure) {
  std::vector<double> values;
  for (const Run& run : runs) {
    values.push_back(figure(run));
  }
  return values;
}

// The suffix goes at the end of each key, so that two platforms can report the same figures
// without their keys colliding.
void AddStartup(Figures& figures, const std::string& platform, const std::string& suffix,
                const std::vector<StartupPair>& runs) {
  figures.section("start-up, exec to the window first exposed, " + platform +
                  ", the panel beside an empty Qt window of its size started the same way");
  figures.addSpread("startup_ms" + suffix, "the panel",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return r.panel.ms; }), "ms", 1);
  figures.addSpread("empty_window.startup_ms" + suffix, "the empty window",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return r.empty.ms; }), "ms", 1);
  // Formed within each pair and then spread, so the median ratio need not equal the ratio of the
  // two medians above.
  figures.addSpread("against_empty_window.startup_ratio" + suffix, "ratio",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return r.panel.ms / r.empty.ms; }), "x", 2);
  figures.addSpread("against_empty_window.startup_ms_excess" + suffix, "difference",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return r.panel.ms - r.empty.ms; }), "ms", 1);
  figures.addSpread("startup_peak_rss_kb" + suffix, "peak RSS once shown, the panel",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return double(r.panel.peakRssKb); }), "kB", 0);
  figures.addSpread("empty_window.peak_rss_kb" + suffix, "peak RSS once shown, the empty window",
                    Each<StartupPair>(runs, [](const StartupPair& r) { return double(r.empty.peakRssKb); }), "kB", 0);
  figures.addSpread(
      "against_empty_window.peak_rss_kb_excess" + suffix, "peak RSS, more than the empty window",
      Each<StartupPair>(runs, [](const StartupPair& r) { return double(r.panel.peakRssKb - r.empty.peakRssKb); }), "kB",
      0);
}

// Files one program's drags under its key. Called with the same rows for the panel and for its
// yardstick, so the two sections can be read line by line.
void AddDrag(Figures& figures, const std::string& key, const std::string& title, const std::vector<DragRun>& runs) {
  figures.section(title);
  figures.addSpread(key + ".idle_cpu_ms_per_s", "CPU, connected idle",
                    Each<DragRun>(runs, [](const DragRun& r) { return r.idleCpuMsPerSecond; }), "ms/s", 2);
  figures.addSpread(key + ".drag_cpu_ms_per_s", "CPU, dragged",
                    Each<DragRun>(runs, [](const DragRun& r) { return r.dragCpuMsPerSecond; }), "ms/s", 2);
  figures.addSpread(key + ".cpu_ms_per_s_above_idle", "CPU above idle",
                    Each<DragRun>(runs, [](const DragRun& r) { return r.aboveIdle(); }), "ms/s", 2);
  figures.addSpread(key + ".moves", "pointer moves",
                    Each<DragRun>(runs, [](const DragRun& r) { return double(r.moves); }), {}, 0);
  figures.addSpread(key + ".frames_changed", "frames that carried a change",
                    Each<DragRun>(runs, [](const DragRun& r) { return double(r.framesChanged); }), {}, 0);
  figures.addSpread(key + ".frames_missing", "frames missing from the grid",
                    Each<DragRun>(runs, [](const DragRun& r) { return double(r.cadence.framesMissing); }), {}, 0);
}

// Everything the benchmark measures, before any of it is shown.
struct Measured {
  int seconds = SECONDS;
  int starts = STARTS;
  std::string cpuList;
  std::chrono::seconds dragSpan{};
  std::vector<CadenceStart> cadenceStarts;
  std::vector<StartupPair> xcbStarts;
  std::vector<StartupPair> offscreenStarts;
  std::vector<DragRun> panelDrags;
  std::vector<DragRun> tkDrags;
  Latency latency;
  long userEvents = 0;
  Cadence loaded;
  std::chrono::milliseconds stallSpan{};
  Stall stall;
  // Kept as a copy of the path, since the terminal itself is gone by the time the figures are put
  // together.
  QString line;
};

// The programs in processes of their own: the senders, start-up and drag.
// Throws std::runtime_error when one of them does not do its part.
void MeasurePrograms(Measured& m, const std::vector<int>& cpus) {
  // The helper programs are looked for beside this one. The path comes from the application
  // object, which must therefore exist already.
  const std::string programs = QCoreApplication::applicationDirPath().toStdString() + "/";
  const std::string panelProgram = programs + "quintrel-bench-panel";
  // The order must be that of the Sender enumeration, which indexes the results.
  const std::vector<SenderCommand> senders{
      {panelProgram, {}}, {programs + "quintrel-bench-floor", {}}, {programs + "quintrel-bench-qtloop", {}}};
  const auto span = std::chrono::seconds(m.seconds);
  // No longer than a cadence run: --seconds 1 shortens the idle span and the drag to 1 s each.
  m.dragSpan = std::min<std::chrono::seconds>(DRAG_SPAN, span);
  // Each start takes four runs, one with all three senders and one for each alone. With the
  // defaults that is 5 x 4 x 5 s, or 100 s of measuring besides the waits.
  for (int start = 0; start < m.starts; ++start) {
    CadenceStart run;
    run.together = RunSideBySide(senders, span, cpus);
    for (std::size_t n = 0; n < SENDERS; ++n) {
      SideBySideRun alone = RunSideBySide({senders[n]}, span, cpus);
      run.alone[n] = alone.senders.front();
      // Keeps the busiest of the three runs alone, so the figure shows the worst company any of
      // them had.
      run.busyCoresAlone = std::max(run.busyCoresAlone, alone.busyCores);
    }
    m.cadenceStarts.push_back(run);
  }
  // Must live until the last drag below, as every xcb program connects to it; it is stopped when
  // the function returns or throws.
  const PrivateDisplay display;
  const Environment xcb{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display.name()}};
  const Environment offscreen{{"QT_QPA_PLATFORM", "offscreen"}};
  // A first start of each, not counted: it finds the files it reads out of
  // the page cache, as none after it does.
  MeasureStartup(panelProgram, programs + "quintrel-bench-emptywindow", xcb);
  MeasureStartup(panelProgram, programs + "quintrel-bench-emptywindow", offscreen);
  // The platforms take turns within each start, so a slow drift of the machine's load falls on
  // both and not on one.
  for (int start = 0; start < m.starts; ++start) {
    m.xcbStarts.push_back(MeasureStartup(panelProgram, programs + "quintrel-bench-emptywindow", xcb));
    m.offscreenStarts.push_back(MeasureStartup(panelProgram, programs + "quintrel-bench-emptywindow", offscreen));
  }
  for (int start = 0; start < m.starts; ++start) {
    // Panel and yardstick alternate, so equal indices in the two lists are neighbours in time; the
    // ratio in FiguresOf pairs them that way.
    m.panelDrags.push_back(MeasureDrag({panelProgram, "--report"}, xcb, display.name(), m.dragSpan));
    // Debian's Python, which its python3-tk and python3-serial are for.
    m.tkDrags.push_back(MeasureDrag({"/usr/bin/python3", QUINTREL_TK_PANEL}, xcb, display.name(), m.dragSpan, false));
  }
}

// The panel in this process, driven through its widgets (offscreen).
void MeasureInProcess(Measured& m) {
  Rig rig;
  m.line = rig.pty.slavePath();
  rig.connectPort();
  RunFor(200ms);  // the first frames
  // At least 50 clicks however short the run: 5 s gives 200, while 1 s would give 40 and is raised
  // to 50.
  m.latency = MeasureLatency(rig, std::max(50, LATENCY_CHANGES_PER_SECOND * m.seconds));
  m.loaded = MeasureUnderLoad(rig, std::chrono::seconds(m.seconds), &m.userEvents);
  // Converted to milliseconds so that MeasureStall can halve it: a stall of 5 s has its click
  // after 2500 ms.
  m.stallSpan = std::min<std::chrono::milliseconds>(STALL, std::chrono::seconds(m.seconds));
  m.stall = MeasureStall(rig, m.stallSpan);
}

// Lays out the whole report from the finished measurements, in the order it is printed; print and
// JSON then both work from this one object. The senders' own sections show the first start only,
// while the comparisons spread over all starts.
Figures FiguresOf(const Measured& m) {
  Figures figures;
  // Needs at least one start, which main ensures by raising --starts to 1.
  const CadenceStart& first = m.cadenceStarts.front();
  figures.section("quintrel-bench: " + std::to_string(m.seconds) + " s per cadence run, " + std::to_string(m.starts) +
                  " starts; spreads are median (least .. most) over the starts");
  figures.add("seconds", "seconds per cadence run", double(m.seconds), "s", 0);
  figures.add("starts", "starts", double(m.starts), {}, 0);
  figures.add("cores", "cores of the machine", double(::sysconf(_SC_NPROCESSORS_ONLN)), {}, 0);
  figures.add("cpus", "cores the senders ran on", m.cpuList.empty() ? std::string("any") : m.cpuList);
  figures.add("machine_busy_cores", "busy cores, three senders side by side", first.together.busyCores, {}, 2);
  figures.add("machine_busy_cores_alone", "busy cores, one sender alone (most)", first.busyCoresAlone, {}, 2);
  // In the order of Sender again, since the loop below uses one index for the names and the runs.
  const std::array<std::pair<const char*, const char*>, SENDERS> names{
      {{"panel", "the panel (the program as started by its users), alone, first start"},
       {"floor", "floor, a bare timerfd sender, alone, first start"},
       {"qt_loop", "empty Qt loop, a Qt GUI event loop writing from a timerfd, alone, first start"}}};
  for (std::size_t n = 0; n < SENDERS; ++n) {
    figures.section(names[n].second);
    AddSender(figures, std::string(names[n].first) + ".", first.alone[n]);
  }
  for (const auto& [key, yardstick, title] :
       {std::tuple{"against_floor.", FLOOR, "the panel against the floor"},
        std::tuple{"against_qt_loop.", QT_LOOP, "the panel against the empty Qt loop"}}) {
    figures.section(std::string(title) + ": CPU side by side, jitter each alone");
    std::vector<Against> each;
    for (const CadenceStart& start : m.cadenceStarts) {
      each.push_back(AgainstIn(start, yardstick));
    }
    AddAgainst(figures, key, each);
  }
  AddStartup(figures, "xcb on a private Xvfb", "", m.xcbStarts);
  AddStartup(figures, "offscreen", "_offscreen", m.offscreenStarts);
  const std::string dragged = std::to_string(m.dragSpan.count()) + " s, after " + std::to_string(m.dragSpan.count()) +
                              " s connected idle, a pointer move every 1/60 s on the first slider's thumb (xcb)";
  AddDrag(figures, "drag.panel", "a drag of the panel: " + dragged, m.panelDrags);
  AddDrag(figures, "drag.tk_panel", "a drag of a tk + pyserial panel, the yardstick: " + dragged, m.tkDrags);
  std::vector<double> againstTk;
  for (std::size_t n = 0; n < m.panelDrags.size() && n < m.tkDrags.size(); ++n) {
    const double tk = m.tkDrags[n].aboveIdle();
    // Where tk's CPU did not rise above its idle level a ratio would mean nothing or divide by
    // zero, so 0 is filed and enters the spread.
    againstTk.push_back(tk > 0 ? m.panelDrags[n].aboveIdle() / tk : 0);
  }
  figures.addSpread("drag.against_tk_panel.cpu_above_idle_ratio", "the panel's CPU above idle against tk's", againstTk,
                    "x", 2);

  figures.section("the panel in this process (offscreen), COM1 on " + m.line.toStdString());
  figures.add("latency.changes", "latency: slider clicks", double(m.latency.changes), {}, 0);
  figures.add("latency.missed", "latency: clicks no frame carried", double(m.latency.missed), {}, 0);
  figures.add("latency.p50_ms", "latency, click to first byte: p50", m.latency.p50Ms, "ms");
  figures.add("latency.p99_ms", "latency, click to first byte: p99", m.latency.p99Ms, "ms");
  figures.add("latency.max_ms", "latency, click to first byte: max", m.latency.maxMs, "ms");
  figures.section("cadence, window kept busy (" + std::to_string(m.userEvents) + " drag steps and clicks)");
  AddCadence(figures, "cadence_loaded.", m.loaded);
  figures.section("stalled line, reader stopped for " + std::to_string(m.stallSpan.count()) + " ms");
  figures.add("stall.pending_bytes_max", "bytes pending in the panel, most", double(m.stall.pendingMax), {}, 0);
  figures.add("stall.rss_before_kb", "RSS before", double(m.stall.rssBeforeKb), "kB", 0);
  figures.add("stall.rss_after_kb", "RSS after", double(m.stall.rssAfterKb), "kB", 0);
  figures.add("stall.peak_rss_before_kb", "peak RSS before", double(m.stall.peakRssBeforeKb), "kB", 0);
  figures.add("stall.peak_rss_after_kb", "peak RSS after", double(m.stall.peakRssAfterKb), "kB", 0);
  figures.add("stall.backlog_bytes", "backlog read on resuming", double(m.stall.backlogBytes), "bytes", 0);
  figures.add("stall.first_whole_frame_current", "first whole frame current", m.stall.firstWholeFrameCurrent);
  // Read while the report is being built, so it covers everything this process has done up to
  // here.
  figures.add("peak_rss_kb", "peak RSS of this process", double(PeakRssKb()), "kB", 0);
  return figures;
}

}  // namespace

// Reads the options, measures the separate programs, then the window in this process, and reports
// only at the end. It returns 2 for a bad command line, 1 when a program or the JSON file fails,
// and 0 otherwise.
int main(int argc, char* argv[]) {
  Measured m;
  QString jsonPath;
  std::vector<int> cpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its value, fails this test and ends in the usage message. atoi
    // gives 0 for text that is not a number, which the lower bound turns into 1.
    if (arg == "--seconds" && i + 1 < argc) {
      m.seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--starts" && i + 1 < argc) {
      m.starts = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--json" && i + 1 < argc) {
      jsonPath = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--cpus" && i + 1 < argc) {
      m.cpuList = argv[++i];
      cpus = ParseCpuList(m.cpuList);
      // An empty list means any core to RunSideBySide, so a malformed one must stop here or the
      // senders would run unpinned.
      if (cpus.empty()) {
        std::cerr << "quintrel-bench: no cores in \"" << m.cpuList << "\"\n";
        return 2;
      }
    } else {
      std::cerr << "usage: quintrel-bench [--seconds N] [--starts N] [--json FILE] [--cpus LIST]\n";
      return 2;
    }
  }
  // Must come before the QApplication, which picks its platform while it is built. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);

  try {
    // Done before this process makes a window of its own, whose timers and painting would
    // otherwise share the machine with the senders. If a program fails, no figures are printed at
    // all.
    MeasurePrograms(m, cpus);
  } catch (const std::exception& error) {
    std::cerr << "quintrel-bench: " << error.what() << '\n';
    return 1;
  }
  MeasureInProcess(m);
  const Figures figures = FiguresOf(m);
  figures.print();

  if (!jsonPath.isEmpty()) {
    QFile file(jsonPath);
    // write returns -1 on failure. The figures have been printed by then, so a file that cannot be
    // written costs only the JSON and the exit status.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures.json()).toJson()) < 0) {
      std::cerr << "could not write " << jsonPath.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
