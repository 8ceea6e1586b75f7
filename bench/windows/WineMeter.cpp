// quintrel-bench-wine: the figures of ./run bench-windows. Reads the lines of
// two senders under Wine, the panel and the bare floor, with one reader over
// the same seconds, and takes the CPU of each sender's process and of all of
// its Wine (wineserver included) from /proc.
//
//   quintrel-bench-wine SECONDS JSON PANEL_FD PANEL_PID PANEL_WINE_PIDS FLOOR_FD FLOOR_PID FLOOR_WINE_PIDS
//
// The fds are the masters of the senders' pseudo-terminals, handed down
// open; the Wine pids a comma-separated list; JSON "-" for none.

#include "LineAnalysis.h"
#include "LineRecorder.h"
#include "MachineLoad.h"
#include "ProcessCpu.h"
#include "SenderFigures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
  QJsonObject json() const {
    QJsonObject object = ToJson(figures);
    object["wine_cpu_per_frame_us"] = wineCpuPerFrameUs();
    object["wine_processes"] = qint64(wine.size());
    return object;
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

  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("quintrel-bench-wine: %lld s, the Windows release and a bare Windows sender side by side under Wine,\n"
              "each with COM1 on a pseudo-terminal of its own, one reader for both\n",
              static_cast<long long>(span.count()));
  std::printf("machine load over the same span %6.2f busy cores of %ld\n\n", busyCores, cores);
  PrintSender("the panel under Wine (quintrel.exe)", panel.figures);
  std::printf("  CPU per frame, all its Wine %10.1f us  (%zu processes, wineserver included)\n",
              panel.wineCpuPerFrameUs(), panel.wine.size());
  PrintSender("the floor under Wine (a waitable timer and WriteFile)", floor.figures);
  std::printf("  CPU per frame, all its Wine %10.1f us  (%zu processes, wineserver included)\n",
              floor.wineCpuPerFrameUs(), floor.wine.size());
  PrintAgainst("panel against the floor under Wine", panel.figures, floor.figures);
  const double wineRatio = Ratio(panel.wineCpuPerFrameUs(), floor.wineCpuPerFrameUs());
  std::printf("  CPU per frame, all of Wine  %10.1f / %.1f us  (%.2fx)\n", panel.wineCpuPerFrameUs(),
              floor.wineCpuPerFrameUs(), wineRatio);

  if (jsonPath != QLatin1String("-")) {
    QJsonObject against = ToJson(Compare(panel.figures, floor.figures));
    against["wine_cpu_per_frame_ratio"] = wineRatio;
    const QJsonObject figures{
        {"seconds", qint64(span.count())},
        {"cores", qint64(cores)},
        {"machine_busy_cores", busyCores},
        {"wine", QJsonObject{{"panel", panel.json()}, {"floor", floor.json()}, {"against_floor", against}}},
    };
    QFile file(jsonPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures).toJson()) < 0) {
      std::cerr << "could not write " << jsonPath.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
