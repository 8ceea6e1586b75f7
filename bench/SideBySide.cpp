/*
 * Runs several frame-sending programs at once, each on its own pseudo-terminal, and turns what
 * arrives on the lines into CPU and cadence figures for each program. The terminals and the
 * recorder on their master ends come first and the senders after them, so a sender finds its line
 * open and recorded. Once each has sent something, the start-up output is thrown away and a CPU
 * reading is taken at both ends of the span. The helpers serve the caller: one condenses several
 * runs into a median ratio, the other reads the list of cores.
 */
#include "SideBySide.h"

#include "LineRecorder.h"
#include "MachineLoad.h"

#include "pty/PseudoTerminal.h"

#include <csignal>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <utility>

extern char** environ;

using namespace std::chrono_literals;

namespace {

constexpr auto FIRST_FRAME_WAIT = 15s;
constexpr auto SETTLE = 500ms;  // start-up work out of the way before measuring
constexpr auto STOP_WAIT = 3s;

// A sender process, stopped (by its own id) when this goes.
class Sender {
public:
  Sender(const SenderCommand& command, const QString& line, const std::vector<int>& cpus) {
    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    words.push_back(line.toStdString());
    // The pointers aim into words, so words has to be complete by now: a later push_back could
    // move the strings.
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The child takes the cores of the thread that spawns it.
    cpu_set_t own;
    // The thread's own mask is saved first and put back right after the spawn, whether that worked
    // or not, so only the child stays on the chosen cores.
    CPU_ZERO(&own);
    ::sched_getaffinity(0, sizeof own, &own);
    if (!cpus.empty()) {
      cpu_set_t chosen;
      CPU_ZERO(&chosen);
      for (const int cpu : cpus) {
        CPU_SET(cpu, &chosen);
      }
      ::sched_setaffinity(0, sizeof chosen, &chosen);
    }
    const int failed = ::posix_spawn(&pid_, command.program.c_str(), nullptr, nullptr, argv.data(), environ);
    ::sched_setaffinity(0, sizeof own, &own);
    // posix_spawn returns the error instead of setting errno. Throwing here leaves the constructor
    // unfinished, so the destructor does not run and signals no process.
    if (failed != 0) {
      throw std::runtime_error("could not start " + command.program);
    }
  }

  ~Sender() {
    ::kill(pid_, SIGTERM);
    // Up to 300 polls of 10 ms. The successful waitpid also reaps the child; past the limit
    // SIGKILL and a blocking wait do the same, so no zombie stays behind.
    for (auto waited = 0ms; waited < STOP_WAIT; waited += 10ms) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // A copy would signal and reap the same process a second time.
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = 0;
};

}  // namespace

SideBySideRun RunSideBySide(const std::vector<SenderCommand>& commands, std::chrono::seconds span,
                            const std::vector<int>& cpus) {
  std::vector<std::unique_ptr<quintrel::PseudoTerminal>> lines;
  std::vector<int> masters;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    lines.push_back(std::make_unique<quintrel::PseudoTerminal>());
    masters.push_back(lines.back()->masterFd());
  }
  LineRecorder recorder(masters);
  // Declared after the terminals and the recorder and so destroyed before them: the processes are
  // stopped while their lines still exist, also when an exception leaves this function.
  std::vector<std::unique_ptr<Sender>> senders;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    senders.push_back(std::make_unique<Sender>(commands[n], lines[n]->slavePath(), cpus));
  }

  std::vector<bool> sending(commands.size(), false);
  for (auto waited = 0ms; waited < FIRST_FRAME_WAIT; waited += 50ms) {
    std::this_thread::sleep_for(50ms);
    bool all = true;
    for (std::size_t n = 0; n < commands.size(); ++n) {
      // take empties the record, so a sender seen once has to be remembered; a later empty take
      // must not clear it.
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
    // Drops the start-up frames, so that the take after the span holds only what was sent since
    // about here.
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
    // Taken for each sender right after its own CPU reading, so the two cover nearly the same time
    // even though the senders are read one after another.
    sender.wall = LineRecorder::Clock::now() - start;
    sender.cadence = MeasureCadence(SplitBursts(recorder.take(n)), sender.wall);
    run.senders.push_back(sender);
  }
  run.busyCores = load.busyCores();
  return run;
}

double MedianCpuPerFrameRatio(const std::vector<SideBySideRun>& runs, std::size_t sender, std::size_t yardstick) {
  std::vector<double> ratios;
  for (const SideBySideRun& run : runs) {
    ratios.push_back(Compare(run.senders.at(sender), run.senders.at(yardstick)).cpuPerFrameRatio);
  }
  return Percentile(std::move(ratios), 0.5);
}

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
    // For "9" no dash can be read and last stays 9; for "4-7" last becomes 7; "4-" and "4:7" make
    // the whole list malformed.
    if (range >> dash && (dash != '-' || !(range >> last))) {
      return {};
    }
    // CPU_SETSIZE is the number of cores a cpu_set_t has room for, so CPU_SET stays inside the
    // mask. A reversed range such as "7-4" is refused too.
    if (first < 0 || last < first || last >= CPU_SETSIZE) {
      return {};
    }
    for (int cpu = first; cpu <= last; ++cpu) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}
