// quintrel-bench-wine: the figures of ./run bench-windows. Reads the lines of
// two senders under Wine, the panel and the bare floor, with one reader over
// the same seconds, and takes the CPU of each sender's process and of all of
// its Wine (wineserver included) from /proc.
//
//   quintrel-bench-wine SECONDS JSON PANEL_FD PANEL_PID PANEL_WINE_PIDS FLOOR_FD FLOOR_PID FLOOR_WINE_PIDS
//
// The fds are the masters of the senders' pseudo-terminals, handed down
// open; the Wine pids a comma-separated list; JSON "-" for none.

#include "Figures.h"
#include "LineAnalysis.h"
#include "LineRecorder.h"
#include "MachineLoad.h"
#include "ProcessCpu.h"
#include "SenderFigures.h"

#include <QFile>
#include <QJsonDocument>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto SETTLE = 500ms;  // what waited in the lines is read before measuring

std::vector<pid_t> ParsePids(const std::string& list) {
  std::vector<pid_t> pids;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    pids.push_back(pid_t(std::stol(item)));
  }
  return pids;
}

// A sender under Wine: its own process, and all the processes of its Wine.
struct WineSender {
  WineSender(int line, pid_t process, std::vector<pid_t> all) : fd(line), pid(process), wine(std::move(all)) {}

  int fd = -1;
  pid_t pid = 0;
  std::vector<pid_t> wine;
  ProcessCpu before;
  std::vector<ProcessCpu> wineBefore;
  SenderFigures figures;
  std::chrono::nanoseconds wineCpu{};

  void startCpu() {
    before = ProcessCpu::Read(pid);
    wineBefore.clear();
    for (const pid_t each : wine) {
      wineBefore.push_back(ProcessCpu::Read(each));
    }
  }
  void stopCpu() {
    figures.cpu = Between(before, ProcessCpu::Read(pid));
    wineCpu = {};
    for (std::size_t n = 0; n < wine.size(); ++n) {
      wineCpu += Between(wineBefore[n], ProcessCpu::Read(wine[n])).all;
    }
  }
  double wineCpuPerFrameUs() const {
    return figures.cadence.frames > 0 ? double(wineCpu.count()) / 1000.0 / double(figures.cadence.frames) : 0;
  }
  void add(Figures& into, const std::string& prefix) const {
    AddSender(into, prefix, figures);
    into.add(prefix + "wine_cpu_per_frame_us", "CPU per frame, all its Wine (wineserver included)", wineCpuPerFrameUs(),
             "us", 1);
    into.add(prefix + "wine_processes", "processes of its Wine", double(wine.size()), {}, 0);
  }
};

double Ratio(double figure, double yardstick) { return yardstick > 0 ? figure / yardstick : 0; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 9) {
    std::cerr << "usage: quintrel-bench-wine SECONDS JSON PANEL_FD PANEL_PID PANEL_WINE_PIDS FLOOR_FD FLOOR_PID "
                 "FLOOR_WINE_PIDS\n";
    return 2;
  }
  const auto span = std::chrono::seconds(std::max(1, std::atoi(argv[1])));
  const QString jsonPath = QString::fromLocal8Bit(argv[2]);
  WineSender panel{std::atoi(argv[3]), pid_t(std::atol(argv[4])), ParsePids(argv[5])};
  WineSender floor{std::atoi(argv[6]), pid_t(std::atol(argv[7])), ParsePids(argv[8])};

  LineRecorder recorder({panel.fd, floor.fd});
  std::this_thread::sleep_for(SETTLE);
  recorder.take(0);
  recorder.take(1);
  panel.startCpu();
  floor.startCpu();
  const MachineLoad load;
  const auto start = LineRecorder::Clock::now();
  std::this_thread::sleep_for(span);
  panel.stopCpu();
  floor.stopCpu();
  const auto wall = LineRecorder::Clock::now() - start;
  const double busyCores = load.busyCores();
  for (WineSender* sender : {&panel, &floor}) {
    sender->figures.wall = wall;
    sender->figures.cadence = MeasureCadence(SplitBursts(recorder.take(sender == &panel ? 0 : 1)), wall);
  }

  Figures report;
  report.section("quintrel-bench-wine: " + std::to_string(span.count()) +
                 " s, the Windows release and a bare Windows sender side by side under Wine, each with COM1 on a "
                 "pseudo-terminal of its own, one reader for both");
  report.add("seconds", "seconds", double(span.count()), "s", 0);
  report.add("cores", "cores of the machine", double(::sysconf(_SC_NPROCESSORS_ONLN)), {}, 0);
  report.add("machine_busy_cores", "machine load, busy cores over the same span", busyCores, {}, 2);
  report.section("the panel under Wine (quintrel.exe)");
  panel.add(report, "wine.panel.");
  report.section("the floor under Wine (a waitable timer and WriteFile)");
  floor.add(report, "wine.floor.");
  report.section("the panel against the floor under Wine, one run");
  AddAgainst(report, "wine.against_floor.", {Compare(panel.figures, floor.figures)});
  report.add("wine.against_floor.wine_cpu_per_frame_ratio", "CPU per frame, all of Wine",
             Ratio(panel.wineCpuPerFrameUs(), floor.wineCpuPerFrameUs()), "x", 2);
  report.print();

  if (jsonPath != QLatin1String("-")) {
    QFile file(jsonPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(report.json()).toJson()) < 0) {
      std::cerr << "could not write " << jsonPath.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
