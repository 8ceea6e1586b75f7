// quintrel-bench: frame cadence, change-to-wire latency, stalled-line
// behaviour, CPU and memory of the real panel window on a pseudo-terminal.

#include "FloorSender.h"
#include "LineAnalysis.h"
#include "LineRecorder.h"
#include "MachineLoad.h"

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

PortTable BenchTable(const PseudoTerminal& pty) {
  return PortTable{PortEntry{pty.slavePath(), QStringLiteral("bench")}, {}, {}, {}};
}

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::chrono::nanoseconds ThreadCpu() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A "Name: N kB" line of /proc/self/status.
long StatusKb(const char* name) {
  FILE* status = std::fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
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

long PeakRssKb() { return StatusKb("VmHWM"); }
long CurrentRssKb() { return StatusKb("VmRSS"); }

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
    const QPoint at(thumb.center().x(), up ? thumb.top() - 2 : thumb.bottom() + 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
  }

  PseudoTerminal pty;
  frmMain window;
  LineRecorder recorder;
};

QJsonObject ToJson(const Cadence& c) {
  return {{"frames", qint64(c.frames)},
          {"frames_not_whole", qint64(c.notWhole)},
          {"frames_per_second", c.framesPerSecond},
          {"mean_period_ms", c.meanPeriodMs},
          {"mean_period_error_percent", c.meanErrorPercent},
          {"jitter_p50_ms", c.jitterP50Ms},
          {"jitter_p99_ms", c.jitterP99Ms},
          {"jitter_max_ms", c.jitterMaxMs},
          {"drift_ms", c.driftMs},
          {"shortest_period_ms", c.shortestPeriodMs},
          {"frames_missing", qint64(c.framesMissing)},
          {"min_idle_gap_ms", c.minIdleGapMs}};
}

// The floor's figures from the same run, beside the panel's.
struct Floor {
  Cadence cadence;
  double cpuPerFrameUs = 0;
};

double Ratio(double panel, double floor) { return floor > 0 ? panel / floor : 0; }

// The idle window with the floor sender running beside it on its own line.
Cadence MeasureIdle(Rig& rig, std::chrono::seconds span, double* cpuPercent, double* cpuPerFrameUs, Floor* floor,
                    double* busyCores) {
  FloorSender floorSender;
  LineRecorder floorLine(floorSender.masterFd());
  rig.recorder.take();
  const MachineLoad load;
  const auto wallStart = Clock::now();
  const auto cpuStart = ThreadCpu();
  floorSender.start();
  RunFor(span);
  const auto floorCpu = floorSender.stop();
  const auto cpu = ThreadCpu() - cpuStart;
  const auto wall = Clock::now() - wallStart;
  *busyCores = load.busyCores();
  *cpuPercent =
      100.0 * double(cpu.count()) / double(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
  const Cadence cadence = MeasureCadence(SplitBursts(rig.recorder.take()), wall);
  *cpuPerFrameUs = cadence.frames > 0 ? double(cpu.count()) / 1000.0 / double(cadence.frames) : 0;
  floor->cadence = MeasureCadence(SplitBursts(floorLine.take()), wall);
  floor->cpuPerFrameUs =
      floor->cadence.frames > 0 ? double(floorCpu.count()) / 1000.0 / double(floor->cadence.frames) : 0;
  return cadence;
}

struct Latency {
  int changes = 0;
  int missed = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

Latency MeasureLatency(Rig& rig, int changes) {
  struct Change {
    Clock::time_point at;
    int servo;
    int value;
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> servo(0, CHANNEL_COUNT - 1);
  std::uniform_int_distribution<int> pauseMs(25, 45);  // every phase of the period
  std::vector<Change> made;
  rig.recorder.take();
  for (int n = 0; n < changes; ++n) {
    const int i = servo(random);
    const int value = rig.slider(i)->value();
    const bool up = value + 5 <= SERVO_MAX && (value - 5 < SERVO_MIN || random() % 2 == 0);
    const Clock::time_point at = Clock::now();
    rig.stepByMouse(i, up);
    made.push_back({at, i, rig.slider(i)->value()});
    RunFor(std::chrono::milliseconds(pauseMs(random)));
  }
  RunFor(100ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());

  Latency latency;
  latency.changes = changes;
  std::vector<double> samples;
  for (const Change& change : made) {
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
  latency.maxMs = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
  return latency;
}

// Continuous thumb drags over all sliders and a toggle click every 50 ms.
Cadence MeasureUnderLoad(Rig& rig, std::chrono::seconds span, long* userEvents) {
  int servo = 0;
  int step = 0;
  QPoint at;
  long events = 0;
  QTimer drags;
  drags.setInterval(4ms);
  QObject::connect(&drags, &QTimer::timeout, [&] {
    ServoSlider* bar = rig.slider(servo);
    if (step == 0) {
      at = bar->visualRect(QStyle::SC_ScrollBarSlider).center();
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    } else if (step <= 40) {
      at.ry() += step <= 20 ? -3 : 3;
      QTest::mouseMove(bar, at);
    } else {
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
      servo = (servo + 1) % CHANNEL_COUNT;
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
  bool firstWholeFrameCurrent = false;
  long backlogBytes = 0;
};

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
  rig.stepByMouse(3, true);  // the state moves on while nobody reads
  RunFor(span / 2);
  sampler.stop();
  stall.rssAfterKb = CurrentRssKb();
  stall.peakRssAfterKb = PeakRssKb();
  rig.recorder.take();
  rig.recorder.resume();
  RunFor(300ms);
  const std::vector<Burst> bursts = SplitBursts(rig.recorder.take());
  const QByteArray current = Bytes(rig.window.panel().state());
  for (const Burst& burst : bursts) {
    if (burst.bytes.size() == qsizetype(FRAME_SIZE)) {
      stall.firstWholeFrameCurrent = burst.bytes == current;
      break;
    }
    stall.backlogBytes += burst.bytes.size();
  }
  return stall;
}

// The child: creates the window as the program does and says when it is
// first on screen.
int StartupChild(int argc, char* argv[]) {
  QApplication app(argc, argv);
  PseudoTerminal pty;
  frmMain window(BenchTable(pty));
  struct ShownWatcher : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        std::printf("%lld\n", static_cast<long long>(MonotonicNs()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
      }
      return false;
    }
  } watcher;
  window.winId();
  window.windowHandle()->installEventFilter(&watcher);
  window.show();
  return app.exec();
}

double MeasureStartupMs(const char* self) {
  std::vector<double> runs;
  for (int run = 0; run < STARTUP_RUNS; ++run) {
    int out[2];
    if (::pipe(out) != 0) {
      return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    const ssize_t count = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (count > 0) {
      runs.push_back(double(std::atoll(text) - spawned) / 1e6);
    }
  }
  return Percentile(runs, 0.5);
}

void PrintCadence(const char* title, const Cadence& c) {
  std::printf("%s\n", title);
  std::printf("  frames per second           %10.2f\n", c.framesPerSecond);
  std::printf("  mean period                 %10.4f ms  (error %.4f %%)\n", c.meanPeriodMs, c.meanErrorPercent);
  std::printf("  jitter p50 / p99 / max      %10.3f / %.3f / %.3f ms\n", c.jitterP50Ms, c.jitterP99Ms, c.jitterMaxMs);
  std::printf("  drift from the %2lld ms grid   %10.3f ms\n", static_cast<long long>(TRANSMIT_INTERVAL.count()),
              c.driftMs);
  std::printf("  shortest period             %10.3f ms\n", c.shortestPeriodMs);
  std::printf("  frames not whole            %10ld of %ld\n", c.notWhole, c.frames);
  std::printf("  frames missing from the grid%10ld\n", c.framesMissing);
  std::printf("  shortest idle gap           %10.3f ms\n", c.minIdleGapMs);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::string(argv[1]) == "--startup-child") {
    return StartupChild(argc, argv);
  }
  int seconds = 30;
  QString jsonPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--json" && i + 1 < argc) {
      jsonPath = QString::fromLocal8Bit(argv[++i]);
    } else {
      std::cerr << "usage: quintrel-bench [--seconds N] [--json FILE]\n";
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);

  const double startupMs = MeasureStartupMs(argv[0]);

  Rig rig;
  rig.connectPort();
  RunFor(200ms);  // the first frames
  double cpuPercent = 0;
  double cpuPerFrameUs = 0;
  double busyCores = 0;
  Floor floor;
  const Cadence idle = MeasureIdle(rig, std::chrono::seconds(seconds), &cpuPercent, &cpuPerFrameUs, &floor, &busyCores);
  const Latency latency = MeasureLatency(rig, std::max(50, LATENCY_CHANGES_PER_30S * seconds / 30));
  long userEvents = 0;
  const Cadence loaded = MeasureUnderLoad(rig, std::chrono::seconds(seconds), &userEvents);
  const auto stallSpan = std::min<std::chrono::milliseconds>(STALL, std::chrono::seconds(seconds));
  const Stall stall = MeasureStall(rig, stallSpan);
  const long peakRssKb = PeakRssKb();

  std::printf("quintrel-bench: %d s per cadence run, real window (offscreen), COM1 on %s\n\n", seconds,
              qPrintable(rig.pty.slavePath()));
  std::printf("machine load during the idle run   %6.2f busy cores of %ld\n\n", busyCores,
              ::sysconf(_SC_NPROCESSORS_ONLN));
  PrintCadence("cadence, idle window", idle);
  PrintCadence("floor, a bare timerfd sender beside it in the same run", floor.cadence);
  std::printf("panel against the floor\n");
  std::printf("  CPU per frame               %10.1f / %.1f us  (%.2fx)\n", cpuPerFrameUs, floor.cpuPerFrameUs,
              Ratio(cpuPerFrameUs, floor.cpuPerFrameUs));
  std::printf("  jitter p50                  %10.3f / %.3f ms  (%.2fx)\n", idle.jitterP50Ms, floor.cadence.jitterP50Ms,
              Ratio(idle.jitterP50Ms, floor.cadence.jitterP50Ms));
  std::printf("  jitter p99                  %10.3f / %.3f ms  (%.2fx, +%.3f ms)\n", idle.jitterP99Ms,
              floor.cadence.jitterP99Ms, Ratio(idle.jitterP99Ms, floor.cadence.jitterP99Ms),
              idle.jitterP99Ms - floor.cadence.jitterP99Ms);
  std::printf("  jitter max                  %10.3f / %.3f ms  (%.2fx)\n", idle.jitterMaxMs, floor.cadence.jitterMaxMs,
              Ratio(idle.jitterMaxMs, floor.cadence.jitterMaxMs));
  std::printf("  frames missing              %10ld / %ld\n", idle.framesMissing, floor.cadence.framesMissing);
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
  std::printf("window thread CPU while connected %6.3f %% of one core\n", cpuPercent);
  std::printf("peak RSS                          %6.1f MB\n", double(peakRssKb) / 1024);
  std::printf("start-up, exec to first shown     %6.1f ms (median of %d)\n", startupMs, STARTUP_RUNS);

  if (!jsonPath.isEmpty()) {
    const QJsonObject figures{
        {"seconds", seconds},
        {"cadence_idle", ToJson(idle)},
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
        {"window_thread_cpu_percent", cpuPercent},
        {"cpu_per_frame_us", cpuPerFrameUs},
        {"machine_busy_cores", busyCores},
        {"floor", QJsonObject{{"cadence", ToJson(floor.cadence)}, {"cpu_per_frame_us", floor.cpuPerFrameUs}}},
        {"against_floor", QJsonObject{{"cpu_per_frame_ratio", Ratio(cpuPerFrameUs, floor.cpuPerFrameUs)},
                                      {"jitter_p50_ratio", Ratio(idle.jitterP50Ms, floor.cadence.jitterP50Ms)},
                                      {"jitter_p99_ratio", Ratio(idle.jitterP99Ms, floor.cadence.jitterP99Ms)},
                                      {"jitter_p99_excess_ms", idle.jitterP99Ms - floor.cadence.jitterP99Ms},
                                      {"jitter_max_ratio", Ratio(idle.jitterMaxMs, floor.cadence.jitterMaxMs)}}},
        {"peak_rss_kb", qint64(peakRssKb)},
        {"startup_ms", startupMs},
    };
    QFile file(jsonPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures).toJson()) < 0) {
      std::cerr << "could not write " << jsonPath.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
