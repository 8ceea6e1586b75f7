/*
 * Runs sender programs, each on its own pseudo-terminal, and measures them over one common span.
 * One LineRecorder reads all the lines, and index n means the same sender in the commands, lines,
 * processes and results. The run goes from waiting for first frames, through a settling pause, to
 * a measured span bracketed by two CPU readings of each process. The file also parses the list of
 * cores that the senders may be given.
 */
#include "SideBySide.h"

#include "ChildProcess.h"
#include "LineRecorder.h"
#include "MachineLoad.h"

#include "pty/PseudoTerminal.h"

#include <memory>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr auto FIRST_FRAME_WAIT = 15s;
constexpr auto SETTLE = 500ms;  // start-up work out of the way before measuring

}  // namespace

SideBySideRun RunSideBySide(const std::vector<SenderCommand>& commands, std::chrono::seconds span,
                            const std::vector<int>& cpus) {
  std::vector<std::unique_ptr<quintrel::PseudoTerminal>> lines;
  std::vector<int> masters;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    lines.push_back(std::make_unique<quintrel::PseudoTerminal>());
    masters.push_back(lines.back()->masterFd());
  }
  // Declared after the lines and before the senders, so on every way out the senders go first,
  // then the reader, and the terminals it reads last.
  LineRecorder recorder(masters);
  std::vector<std::unique_ptr<ChildProcess>> senders;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    std::vector<std::string> argv{commands[n].program};
    argv.insert(argv.end(), commands[n].arguments.begin(), commands[n].arguments.end());
    argv.push_back(lines[n]->slavePath().toStdString());
    senders.push_back(std::make_unique<ChildProcess>(argv, ChildOptions{{}, cpus, false}));
  }

  std::vector<bool> sending(commands.size(), false);
  for (auto waited = 0ms; waited < FIRST_FRAME_WAIT; waited += 50ms) {
    std::this_thread::sleep_for(50ms);
    bool all = true;
    for (std::size_t n = 0; n < commands.size(); ++n) {
      // take() empties the line's record, so a sender once heard must be remembered; otherwise it
      // would have to send again in the same 50 ms as the slowest one.
      sending[n] = sending[n] || !recorder.take(n).empty();
      all = all && sending[n];
    }
    if (all) {
      break;
    }
  }
  for (std::size_t n = 0; n < commands.size(); ++n) {
    if (!sending[n]) {
      throw std::runtime_error(commands[n].program + " sent nothing");
    }
  }
  std::this_thread::sleep_for(SETTLE);

  std::vector<ProcessCpu> before;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    // Drops what arrived during the wait and the settling, so that the cadence covers the measured
    // span.
    recorder.take(n);
    before.push_back(ProcessCpu::Read(senders[n]->pid()));
  }
  const MachineLoad load;
  const auto start = LineRecorder::Clock::now();
  std::this_thread::sleep_for(span);
  SideBySideRun run;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    SenderFigures sender;
    sender.cpu = Between(before[n], ProcessCpu::Read(senders[n]->pid()));
    // Taken afresh for each sender, since the loop reaches the later ones a little later; their
    // CPU and their frames are divided by the longer time.
    sender.wall = LineRecorder::Clock::now() - start;
    sender.cadence = MeasureCadence(SplitBursts(recorder.take(n)), sender.wall);
    run.senders.push_back(sender);
  }
  run.busyCores = load.busyCores();
  return run;
}

// Reads comma-separated numbers and ranges in the order given: "4-7,9" gives 4, 5, 6, 7, 9. One
// bad item empties the whole result, so a caller cannot go on with half a list.
std::vector<int> ParseCpuList(const std::string& list) {
  std::vector<int> cpus;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    int first = 0;
    int last = 0;
    char dash = 0;
    std::istringstream range(item);
    if (!(range >> first)) {
      return {};
    }
    last = first;
    // No character after the first number means a single core. A dash needs a second number, so
    // "4-" is refused.
    if (range >> dash && (dash != '-' || !(range >> last))) {
      return {};
    }
    // CPU_SETSIZE is the number of cores a cpu_set_t can hold, so the highest number accepted is
    // one less. A range that runs backwards, such as "7-4", is refused too.
    if (first < 0 || last < first || last >= CPU_SETSIZE) {
      return {};
    }
    for (int cpu = first; cpu <= last; ++cpu) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}
