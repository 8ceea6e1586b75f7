// quintrel-bench: frame cadence, change-to-wire latency, stalled-line
// behaviour, CPU and memory of the real panel window on a pseudo-terminal,
// the cadence and CPU against two yardsticks that run beside it in the same
// seconds: the bare floor sender and an empty Qt event loop.

#include "LineAnalysis.h"
#include "LineRecorder.h"
#include "SenderFigures.h"
#include "SenderLine.h"
#include "SideBySide.h"

#include "app/Panel.h"

#include "core/ControllerFrame.h"
#include "core/LineTiming.h"
#include "link/SerialPort.h"
#include "pty/PseudoTerminal.h"
#include "ui/ObjectNames.h"
#include "ui/ServoSlider.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace quintrel;
using namespace std::chrono_literals;
using Clock = LineRecorder::Clock;

namespace {

constexpr int STARTUP_RUNS = 5;
constexpr auto STALL = 5s;
constexpr int LATENCY_CHANGES_PER_30S = 500;
// Each start gives the senders' timers new phases against one another. On
// shared cores one phase can favour one sender by a fifth or more for a
// whole run, so the CPU ratios are also taken as a median over starts.
constexpr int STARTS = 5;
constexpr auto LATER_START_SPAN = 5s;

// Only the first of the four ports leads anywhere: to the slave end of the given terminal.
PortTable BenchTable(const PseudoTerminal& pty) {
  return PortTable{PortEntry{pty.slavePath(), QStringLiteral("bench")}, {}, {}, {}};
}

// CLOCK_MONOTONIC is the same clock in every process of the machine, so a time printed by a child
// can be compared with one taken by its parent.
std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A "Name: N kB" line of /proc/self/status.
long StatusKb(const char* name) {
  FILE* status = std::fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
  // A blank in the format matches any run of white space, so the tab and padding after the colon
  // are skipped. Without a matching line kb stays 0.
  const std::string format = std::string(name) + ": %ld kB";
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kb) == 1) {
      break;
    }
  }
  if (status != nullptr) {
    std::fclose(status);
  }
  return kb;
}

// VmHWM is the highest resident size so far, VmRSS the present one; a stage that stays below an
// earlier peak leaves the first unchanged.
long PeakRssKb() { return StatusKb("VmHWM"); }
long CurrentRssKb() { return StatusKb("VmRSS"); }

// Waits with the event loop running, because the window under test lives in this thread: a plain
// sleep would hold up its timers and its input.
void RunFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

QByteArray Bytes(const PanelState& state) {
  const ControllerFrame frame = EncodeFrame(state);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

// The window, its controls, and the line it drives.
struct Rig {
  Rig() : window(BenchTable(pty)), recorder(pty.masterFd()) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      std::cerr << "the window did not come up\n";
      std::exit(1);
    }
  }
  ServoSlider* slider(int i) const { return window.findChild<ServoSlider*>(names::Slider(i)); }
  QPushButton* toggle(int i) const { return window.findChild<QPushButton*>(names::Toggle(i)); }
  void connectPort() const { window.findChild<QAction*>(QStringLiteral("mnuPortConnect"))->trigger(); }

  // A click in the track beside the thumb, as a user moves a servo by five.
  void stepByMouse(int i, bool up) const {
    ServoSlider* bar = slider(i);
    const QRect thumb = bar->visualRect(QStyle::SC_ScrollBarSlider);
    // Widget coordinates grow downwards: two pixels less than the top is just above the thumb, two
    // more than the bottom just below it.
    const QPoint at(thumb.center().x(), up ? thumb.top() - 2 : thumb.bottom() + 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
  }

  // Members are built in this order and destroyed in reverse. The window needs the terminal's
  // slave path and the recorder its master end, so the terminal has to come first.
  PseudoTerminal pty;
  frmMain window;
  LineRecorder recorder;
};

// A missed change adds no sample, so the percentiles and the maximum speak only of changes that
// were found on the line.
struct Latency {
  int changes = 0;
  int missed = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// Clicks first and looks for the results afterwards: each click is noted with its time and the
// value it led to, and once all are made the recorded bursts are searched for the frames that
// carry them. The search thus takes no time from the window while it is being measured.
Latency MeasureLatency(Rig& rig, int changes) {
  struct Change {
    Clock::time_point at;
    int servo;
    int value;
  };
  // The fixed seed makes the choices of servo and pause repeat from run to run with the same
  // standard library.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> servo(0, CHANNEL_COUNT - 1);
  std::uniform_int_distribution<int> pauseMs(25, 45);  // every phase of the period
  std::vector<Change> made;
  rig.recorder.take();
  for (int n = 0; n < changes; ++n) {
    const int i = servo(random);
    const int value = rig.slider(i)->value();
    // Keeps a step of five inside the limits: from SERVO_MAX - 3 it goes down, from SERVO_MIN + 2
    // it goes up, and chance decides only where both ways are open.
    const bool up = value + 5 <= SERVO_MAX && (value - 5 < SERVO_MIN || random() % 2 == 0);
    // Taken before the click, so the latency includes the window's own handling of the mouse
    // event.
    const Clock::time_point at = Clock::now();
    rig.stepByMouse(i, up);
    // The value is read back from the slider rather than computed, so the search looks for what
    // the click really set.
    made.push_back({at, i, rig.slider(i)->value()});
    RunFor(std::chrono::milliseconds(pauseMs(random)));
  }
  // Gives the frame with the last change time to arrive before the record is taken.
  RunFor(100ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());

  Latency latency;
  latency.changes = changes;
  std::vector<double> samples;
  for (const Change& change : made) {
    const auto carried = std::find_if(bursts.begin(), bursts.end(), [&](const Burst& burst) {
      // The servo bytes follow one leading byte, hence 1 + servo. The cast matters where char is
      // signed: a byte of 200 would otherwise compare as -56. Bursts of another length are passed
      // over, as their bytes cannot be placed.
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
  latency.maxMs = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
  return latency;
}

// Continuous thumb drags over all sliders and a toggle click every 50 ms.
Cadence MeasureUnderLoad(Rig& rig, std::chrono::seconds span, long* userEvents) {
  int servo = 0;
  int step = 0;
  QPoint at;
  long events = 0;
  // The handler uses the locals above by reference; being declared after them, the timer is gone
  // before they are. The same holds for clicks and output.
  QTimer drags;
  drags.setInterval(4ms);
  QObject::connect(&drags, &QTimer::timeout, [&] {
    ServoSlider* bar = rig.slider(servo);
    if (step == 0) {
      at = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    } else if (step <= 40) {
      // Steps 1 to 20 go up 3 pixels each, 60 in all, and steps 21 to 40 come back, so the button
      // is released where it was pressed.
      at.ry() += step <= 20 ? -3 : 3;
      QTest::mouseMove(bar, at);
    } else {
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
      servo = (servo + 1) % CHANNEL_COUNT;
      // The increment below turns this into 0, the press on the next slider. One slider takes 42
      // ticks, a press, 40 moves and a release: about 168 ms at 4 ms a tick.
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
  // A step other than 0 means the span ended in the middle of a drag; without this release the
  // slider would go into the next measurement still pressed.
  if (step != 0) {
    QTest::mouseRelease(rig.slider(servo), Qt::LeftButton, Qt::NoModifier, at);
  }
  *userEvents = events;
  return MeasureCadence(SplitBursts(rig.recorder.take()), Clock::now() - start);
}

struct Stall {
  qint64 pendingMax = 0;
  long rssBeforeKb = 0;
  long rssAfterKb = 0;
  long peakRssBeforeKb = 0;
  long peakRssAfterKb = 0;
  // Stays false also when no burst of exactly one frame arrives after the stall.
  bool firstWholeFrameCurrent = false;
  // Bytes of the bursts ahead of the first one that is exactly a frame long; all bytes read if
  // there is none.
  long backlogBytes = 0;
};

// Stops the reader so that the line can fill up, watches how much the panel holds back and how its
// memory moves, then reads again and checks whether the first whole frame shows the present state
// or an old one.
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
  // Without this change a frame left from before the stall would equal the current one, and the
  // comparison at the end could not tell them apart.
  rig.stepByMouse(3, true);  // the state moves on while nobody reads
  RunFor(span / 2);
  sampler.stop();
  stall.rssAfterKb = CurrentRssKb();
  stall.peakRssAfterKb = PeakRssKb();
  // Clears what was recorded up to the pause, so that the next take begins with the backlog.
  rig.recorder.take();
  rig.recorder.resume();
  RunFor(300ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());
  // No click follows the one at half time, so the state read here is also the one the panel had
  // when reading resumed.
  const QByteArray current = Bytes(rig.window.panel().state());
  for (const Burst& burst : bursts) {
    // With a burst of 90 bytes followed by one of FRAME_SIZE, backlogBytes becomes 90 and only the
    // second burst is compared; later ones are not looked at.
    if (burst.bytes.size() == qsizetype(FRAME_SIZE)) {
      stall.firstWholeFrameCurrent = burst.bytes == current;
      break;
    }
    stall.backlogBytes += burst.bytes.size();
  }
  return stall;
}

// The panel as the program runs it, in a process of its own beside the
// yardsticks, with COM1 on LINE, connected through the menu once it is up.
int PanelChild(char* argv[]) {
  DieWithParent();
  const QString line = QString::fromLocal8Bit(argv[2]);
  // RunPanel gets an argument count of one, so it sees the program name but neither the switch nor
  // the line's path.
  int programOnly = 1;
  return RunPanel(programOnly, argv, [&line] {
    // A zero timer fires only once the event loop runs. The action is looked for then, in
    // whichever top-level window has it, and triggered once.
    QTimer::singleShot(0, [] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* item = window->findChild<QAction*>(QStringLiteral("mnuPortConnect"))) {
          item->trigger();
          return;
        }
      }
    });
    return PortTable{PortEntry{line, QStringLiteral("bench")}, {}, {}, {}};
  });
}

// The child: creates the window as the program does and says when it is
// first on screen.
int StartupChild(int argc, char* argv[]) {
  QApplication app(argc, argv);
  PseudoTerminal pty;
  frmMain window(BenchTable(pty));
  struct ShownWatcher : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      // The cast holds because the filter is installed on nothing but the window's handle. Expose
      // is also sent when a window is hidden, hence the question whether it is exposed.
      if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        std::printf("%lld\n", static_cast<long long>(MonotonicNs()));
        // On a pipe stdout is buffered in full; the flush hands the time to the parent without
        // waiting for this process to wind down.
        std::fflush(stdout);
        QCoreApplication::exit(0);
      }
      // The event goes on to the window, which still has to paint itself.
      return false;
    }
  } watcher;
  // winId makes Qt create the native window now. Before that windowHandle may be null, and a
  // filter set after show could come too late for the first exposure.
  window.winId();
  window.windowHandle()->installEventFilter(&watcher);
  window.show();
  return app.exec();
}

// Starts this program several times as the start-up child and takes the median of the times from
// just before the spawn to the moment the child prints. Gives -1 if a pipe or a process cannot be
// created.
double MeasureStartupMs(const char* self) {
  std::vector<double> runs;
  for (int run = 0; run < STARTUP_RUNS; ++run) {
    int out[2];
    if (::pipe(out) != 0) {
      return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe; the read end is of no use to it and is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* childArgs[] = {const_cast<char*>(self), const_cast<char*>("--startup-child"), nullptr};
    pid_t child = 0;
    const std::int64_t spawned = MonotonicNs();
    const int failed = posix_spawn(&child, self, &actions, nullptr, childArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
      ::close(out[0]);
      return -1;
    }
    char text[64] = {};
    // The parent's write end is closed by now, so a child that dies without printing ends this
    // read with 0 instead of blocking it. One byte is left out to keep the text terminated for
    // atoll.
    const ssize_t count = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that printed nothing is left out of the median instead of counting as 0 ms.
    // Otherwise nanoseconds become milliseconds: 180,000,000 gives 180.
    if (count > 0) {
      runs.push_back(double(std::atoll(text) - spawned) / 1e6);
    }
  }
  return Percentile(runs, 0.5);
}

// Works on its own copy of the object, so the ratio of the first run stays in place and the median
// over the starts is put beside it.
QJsonObject WithMedian(QJsonObject against, double medianOfStarts) {
  against.insert(QStringLiteral("cpu_per_frame_ratio_median"), medianOfStarts);
  return against;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The program starts itself for two of its measurements, so the child modes are sorted out
  // before the options are read. The panel child needs exactly three arguments because the line's
  // path is appended after the switch.
  if (argc > 1 && std::string(argv[1]) == "--startup-child") {
    return StartupChild(argc, argv);
  }
  if (argc == 3 && std::string(argv[1]) == "--panel-child") {
    return PanelChild(argv);
  }
  int seconds = 30;
  int starts = STARTS;
  QString jsonPath;
  std::string cpuList;
  std::vector<int> cpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which becomes 1 here. An option without its
      // value fails the check on i and ends in the usage message.
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--starts" && i + 1 < argc) {
      starts = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--json" && i + 1 < argc) {
      jsonPath = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--cpus" && i + 1 < argc) {
      cpuList = argv[++i];
      cpus = ParseCpuList(cpuList);
      // An empty list would mean no restriction further on, so a malformed one has to stop the
      // program here.
      if (cpus.empty()) {
        std::cerr << "quintrel-bench: no cores in \"" << cpuList << "\"\n";
        return 2;
      }
    } else {
      std::cerr << "usage: quintrel-bench [--seconds N] [--starts N] [--json FILE] [--cpus LIST]\n";
      return 2;
    }
  }
  // Has to happen before QApplication is built, which picks the platform plugin. The children
  // inherit the environment and so come up offscreen as well; a platform set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);

  const double startupMs = MeasureStartupMs(argv[0]);

  // The three senders side by side, each in a process of its own.
  const std::string programs = QCoreApplication::applicationDirPath().toStdString() + "/";
  // The places in this list are the indices used below: 0 the panel, 1 the floor, 2 the empty Qt
  // loop.
  const std::vector<SenderCommand> senders{{programs + "quintrel-bench", {"--panel-child"}},
                                           {programs + "quintrel-bench-floor", {}},
                                           {programs + "quintrel-bench-qtloop", {}}};
  // Later starts are no longer than the first: with --seconds 3 they take 3 s, not 5.
  const auto laterSpan = std::min<std::chrono::seconds>(LATER_START_SPAN, std::chrono::seconds(seconds));
  std::vector<SideBySideRun> runs;
  try {
    // The first run lasts the full time and supplies the detailed figures; the later ones only add
    // to the medians. By default that is one run of 30 s and four of 5 s.
    runs.push_back(RunSideBySide(senders, std::chrono::seconds(seconds), cpus));
    while (int(runs.size()) < starts) {
      runs.push_back(RunSideBySide(senders, laterSpan, cpus));
    }
  } catch (const std::exception& error) {
    std::cerr << "quintrel-bench: " << error.what() << '\n';
    return 1;
  }
  const SideBySideRun& side = runs.front();
  const double medianAgainstFloor = MedianCpuPerFrameRatio(runs, 0, 1);
  const double medianAgainstQtLoop = MedianCpuPerFrameRatio(runs, 0, 2);
  const SenderFigures& panel = side.senders[0];
  const SenderFigures& floor = side.senders[1];
  const SenderFigures& qtLoop = side.senders[2];

  // Built only after the side-by-side runs, so that this process's own window and its timers take
  // no CPU while the senders are compared.
  Rig rig;
  rig.connectPort();
  RunFor(200ms);  // the first frames
  // Scales with the length of the run: 500 changes for 30 s, 1000 for 60 s; a run of 1 s would
  // give 16 and is raised to 50.
  const Latency latency = MeasureLatency(rig, std::max(50, LATENCY_CHANGES_PER_30S * seconds / 30));
  long userEvents = 0;
  const Cadence loaded = MeasureUnderLoad(rig, std::chrono::seconds(seconds), &userEvents);
  const auto stallSpan = std::min<std::chrono::milliseconds>(STALL, std::chrono::seconds(seconds));
  const Stall stall = MeasureStall(rig, stallSpan);
  // Covers this process with its window through the latency, load and stall stages, but not the
  // child processes.
  const long peakRssKb = PeakRssKb();

  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("quintrel-bench: %d s per cadence run, real window (offscreen), COM1 on a pseudo-terminal\n\n", seconds);
  // The joined string is a temporary that lives until printf returns, so the pointer from c_str
  // stays valid for the call.
  std::printf(
      "side by side: the panel, the floor and the empty Qt loop, each a process of its own on its own\n"
      "pseudo-terminal, one reader for all, on %s\n",
      cpus.empty() ? "the cores the scheduler chose" : ("cores " + cpuList).c_str());
  std::printf("machine load during the side-by-side run %6.2f busy cores of %ld\n", side.busyCores, cores);
  std::printf("then started %d times more for %lld s each: the medians are of all %d starts\n\n", starts - 1,
              static_cast<long long>(laterSpan.count()), starts);
  PrintSender("cadence, idle window (the panel)", panel);
  PrintSender("floor, a bare timerfd sender", floor);
  PrintSender("empty Qt loop, a Qt GUI event loop writing from a timerfd", qtLoop);
  PrintAgainst("panel against the floor", panel, floor);
  std::printf("  CPU per frame, %d starts     %10.2fx  (median)\n", starts, medianAgainstFloor);
  PrintAgainst("panel against the empty Qt loop", panel, qtLoop);
  std::printf("  CPU per frame, %d starts     %10.2fx  (median)\n", starts, medianAgainstQtLoop);
  std::printf("window thread CPU while connected %6.3f %% of one core\n\n", panel.mainThreadCpuPercent());
  std::printf("the panel in this process, COM1 on %s\n", qPrintable(rig.pty.slavePath()));
  std::printf("latency, slider click to first byte of the frame carrying it (%d changes, %d missed)\n", latency.changes,
              latency.missed);
  std::printf("  p50 / p99 / max             %10.3f / %.3f / %.3f ms\n", latency.p50Ms, latency.p99Ms, latency.maxMs);
  PrintCadence(qPrintable(QStringLiteral("cadence, window kept busy (%1 drag steps and clicks)").arg(userEvents)),
               loaded);
  std::printf("stalled line, reader stopped for %.1f s\n", double(stallSpan.count()) / 1000);
  std::printf("  bytes pending in the panel  %10lld max\n", static_cast<long long>(stall.pendingMax));
  std::printf("  RSS before / after          %10ld / %ld kB (peak %ld / %ld kB)\n", stall.rssBeforeKb, stall.rssAfterKb,
              stall.peakRssBeforeKb, stall.peakRssAfterKb);
  std::printf("  backlog read on resuming    %10ld bytes\n", stall.backlogBytes);
  std::printf("  first whole frame current   %10s\n", stall.firstWholeFrameCurrent ? "yes" : "NO");
  std::printf("peak RSS                          %6.1f MB\n", double(peakRssKb) / 1024);
  std::printf("start-up, exec to first shown     %6.1f ms (median of %d)\n", startupMs, STARTUP_RUNS);

  if (!jsonPath.isEmpty()) {
    // The long values are cast to qint64 because QJsonValue has no constructor for long and the
    // choice among the others would be ambiguous.
    const QJsonObject figures{
        {"seconds", seconds},
        {"cores", qint64(cores)},
        {"cpus", QString::fromStdString(cpuList)},
        {"machine_busy_cores", side.busyCores},
        {"panel", ToJson(panel)},
        {"floor", ToJson(floor)},
        {"qt_loop", ToJson(qtLoop)},
        {"starts", starts},
        {"against_floor", WithMedian(ToJson(Compare(panel, floor)), medianAgainstFloor)},
        {"against_qt_loop", WithMedian(ToJson(Compare(panel, qtLoop)), medianAgainstQtLoop)},
        {"latency", QJsonObject{{"changes", latency.changes},
                                {"missed", latency.missed},
                                {"p50_ms", latency.p50Ms},
                                {"p99_ms", latency.p99Ms},
                                {"max_ms", latency.maxMs}}},
        {"cadence_loaded", ToJson(loaded)},
        {"stall", QJsonObject{{"pending_bytes_max", stall.pendingMax},
                              {"rss_before_kb", qint64(stall.rssBeforeKb)},
                              {"rss_after_kb", qint64(stall.rssAfterKb)},
                              {"backlog_bytes", qint64(stall.backlogBytes)},
                              {"first_whole_frame_current", stall.firstWholeFrameCurrent}}},
        {"peak_rss_kb", qint64(peakRssKb)},
        {"startup_ms", startupMs},
    };
    QFile file(jsonPath);
    // The report is already printed at this point, so a file that cannot be opened or written
    // costs only the JSON and shows in the exit code.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures).toJson()) < 0) {
      std::cerr << "could not write " << jsonPath.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
