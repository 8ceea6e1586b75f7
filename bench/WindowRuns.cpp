/*
 * Starts window programs as child processes and measures them by what they print, what they write
 * to a pseudo-terminal and what CPU time they use. Both measurements hang on the "shown" line of
 * the child's output, which gives the moment of exposure, the window's size and the point where a
 * drag starts. Start-up runs a program to its own end; a drag keeps it alive, takes an idle span
 * first and then an equally long dragged one. A child that fails to show its window or to send
 * ends the measurement with an exception.
 */
#include "WindowRuns.h"

#include "ChildProcess.h"
#include "Clock.h"
#include "LineRecorder.h"
#include "PointerDrag.h"
#include "ProcessCpu.h"

#include "pty/PseudoTerminal.h"

#include <sstream>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto SHOWN_WAIT = 60s;
constexpr auto FIRST_FRAME_WAIT = 15s;
constexpr auto SETTLE = 500ms;  // start-up work out of the way before measuring

// The line of ShownReport.h.
struct Shown {
  std::int64_t ns = 0;
  int width = 0;
  int height = 0;
  int dragX = 0;
  int dragY = 0;
  long peakRssKb = 0;
};

Shown WaitUntilShown(ChildProcess& child, const std::string& program) {
  const auto deadline = std::chrono::steady_clock::now() + SHOWN_WAIT;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> line = child.readLine(SHOWN_WAIT);
    if (!line) {
      break;
    }
    std::istringstream words(*line);
    std::string word;
    Shown shown;
    // Other lines of output are passed over: a line counts only if all six numbers parse and its
    // first word is "shown".
    if (words >> word >> shown.ns >> shown.width >> shown.height >> shown.dragX >> shown.dragY >> shown.peakRssKb &&
        word == "shown") {
      return shown;
    }
  }
  throw std::runtime_error(program + " did not say its window was shown");
}

WindowStart StartOnce(const std::vector<std::string>& argv, const Environment& environment, Shown* shown) {
  // The child stamps its exposure with the same MonotonicNs(), and the monotonic clock is one for
  // the whole machine, so the two can be subtracted across processes.
  const std::int64_t spawned = MonotonicNs();
  ChildProcess child(argv, ChildOptions{environment, {}, true});
  *shown = WaitUntilShown(child, argv.front());
  // The exit is awaited before returning, so the next program measured does not share the machine
  // with this one.
  if (child.waitForExit(SHOWN_WAIT) != 0) {
    throw std::runtime_error(argv.front() + " did not end well after its window was shown");
  }
  return {double(shown->ns - spawned) / 1e6, shown->peakRssKb};
}

// CPU milliseconds for each second of wall time: 30 ms used in 3 s is 10 ms/s, or 1 % of a core.
double MsPerSecond(std::chrono::nanoseconds cpu, std::chrono::nanoseconds wall) {
  return wall.count() > 0 ? double(cpu.count()) / 1e6 / std::chrono::duration<double>(wall).count() : 0;
}

}  // namespace

StartupPair MeasureStartup(const std::string& panelProgram, const std::string& emptyWindowProgram,
                           const Environment& environment) {
  StartupPair pair;
  Shown shown;
  pair.panel = StartOnce({panelProgram, "--report", "--once"}, environment, &shown);
  // The size the panel reported goes to the empty window, so the panel must run first and both
  // windows cover the same area.
  const std::string size = std::to_string(shown.width) + "x" + std::to_string(shown.height);
  pair.empty = StartOnce({emptyWindowProgram, size}, environment, &shown);
  return pair;
}

DragRun MeasureDrag(const std::vector<std::string>& program, const Environment& environment, const std::string& display,
                    std::chrono::seconds span, bool ownEnd) {
  quintrel::PseudoTerminal pty;
  LineRecorder recorder(pty.masterFd());
  std::vector<std::string> argv = program;
  argv.push_back(pty.slavePath().toStdString());
  ChildProcess child(argv, ChildOptions{environment, {}, true, !ownEnd});
  const Shown shown = WaitUntilShown(child, argv.front());
  // Polls every 50 ms, and each take() throws away what it finds; only the fact that something
  // came matters here.
  for (auto waited = 0ms; recorder.take().empty(); waited += 50ms) {
    if (waited >= FIRST_FRAME_WAIT) {
      throw std::runtime_error(argv.front() + " sent nothing");
    }
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(SETTLE);

  DragRun run;
  recorder.take();
  const ProcessCpu idleFrom = ProcessCpu::Read(child.pid());
  auto from = LineRecorder::Clock::now();
  std::this_thread::sleep_for(span);
  // Serves as the end of the idle span and the start of the drag, so no CPU time falls between the
  // two.
  const ProcessCpu dragFrom = ProcessCpu::Read(child.pid());
  run.idleCpuMsPerSecond = MsPerSecond(Between(idleFrom, dragFrom).all, LineRecorder::Clock::now() - from);
  // Drops the idle frames, so the cadence and the changed frames belong to the drag alone.
  recorder.take();
  from = LineRecorder::Clock::now();
  // Blocks for the whole drag; the recorder goes on reading on its own thread.
  run.moves = DragPointer(display, shown.dragX, shown.dragY, span);
  const ProcessCpu dragTo = ProcessCpu::Read(child.pid());
  const auto wall = LineRecorder::Clock::now() - from;
  run.dragCpuMsPerSecond = MsPerSecond(Between(dragFrom, dragTo).all, wall);
  const std::vector<Burst> bursts = SplitBursts(recorder.take());
  run.cadence = MeasureCadence(bursts, wall);
  // Starts at the second burst, as the first has none before it. Only neighbours are compared, so
  // contents A, A, B, A count two changes.
  for (std::size_t n = 1; n < bursts.size(); ++n) {
    run.framesChanged += bursts[n].bytes != bursts[n - 1].bytes ? 1 : 0;
  }
  return run;
}
