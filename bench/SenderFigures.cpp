/*
 * Turns a sender's raw cadence and CPU time into normalised figures, sets them against a
 * yardstick's, and files the results as rows of a Figures report. CPU is divided by the frames
 * seen on the line or by the wall time, so senders with different frame counts can be compared.
 * Compare makes one Against for each pair of senders, and AddAgainst later gathers a list of them
 * into spreads. Divisions by zero are caught in three small helpers, which give 0 in place of
 * infinity or NaN.
 */
#include "SenderFigures.h"

#include "Figures.h"

#include <functional>

namespace {

// 50 ms of CPU over 250 frames is 200 us a frame; a line that carried no frame gives 0.
double PerFrameUs(std::chrono::nanoseconds cpu, long frames) {
  return frames > 0 ? double(cpu.count()) / 1000.0 / double(frames) : 0;
}

// Both times are in nanoseconds, so the unit cancels: 50 ms of CPU in 5 s is 1 %. Several threads
// running at once can take it above 100.
double PercentOf(std::chrono::nanoseconds cpu, std::chrono::nanoseconds wall) {
  return wall.count() > 0 ? 100.0 * double(cpu.count()) / double(wall.count()) : 0;
}

// A 0 here can mean that the yardstick's figure was 0, not only that the sender's was.
double Ratio(double figure, double yardstick) { return yardstick > 0 ? figure / yardstick : 0; }

}  // namespace

double SenderFigures::cpuPerFrameUs() const { return PerFrameUs(cpu.all, cadence.frames); }
double SenderFigures::mainThreadCpuPerFrameUs() const { return PerFrameUs(cpu.mainThread, cadence.frames); }
double SenderFigures::cpuPercent() const { return PercentOf(cpu.all, wall); }
double SenderFigures::mainThreadCpuPercent() const { return PercentOf(cpu.mainThread, wall); }

Against Compare(const SenderFigures& sender, const SenderFigures& yardstick) {
  const Cadence& s = sender.cadence;
  const Cadence& y = yardstick.cadence;
  // The values are matched to the fields of Against by position, so their order must follow the
  // declaration. The two differences keep their sign: below 0 the sender did better than the
  // yardstick.
  return {Ratio(sender.cpuPerFrameUs(), yardstick.cpuPerFrameUs()),
          Ratio(sender.mainThreadCpuPerFrameUs(), yardstick.mainThreadCpuPerFrameUs()),
          Ratio(s.jitterP50Ms, y.jitterP50Ms),
          Ratio(s.jitterP99Ms, y.jitterP99Ms),
          s.jitterP99Ms - y.jitterP99Ms,
          Ratio(s.jitterMaxMs, y.jitterMaxMs),
          s.framesMissing - y.framesMissing};
}

void AddCadence(Figures& figures, const std::string& prefix, const Cadence& c) {
  // The label takes its number from the transmit interval, so it follows a change of that
  // constant.
  const std::string grid = std::to_string(quintrel::TRANSMIT_INTERVAL.count());
  figures.add(prefix + "frames", "frames", double(c.frames), {}, 0);
  figures.add(prefix + "frames_not_whole", "frames not whole", double(c.notWhole), {}, 0);
  figures.add(prefix + "frames_per_second", "frames per second", c.framesPerSecond, {}, 2);
  figures.add(prefix + "mean_period_ms", "mean period", c.meanPeriodMs, "ms", 4);
  figures.add(prefix + "mean_period_error_percent", "mean period error", c.meanErrorPercent, "%", 4);
  figures.add(prefix + "jitter_p50_ms", "jitter p50", c.jitterP50Ms, "ms");
  figures.add(prefix + "jitter_p99_ms", "jitter p99", c.jitterP99Ms, "ms");
  figures.add(prefix + "jitter_max_ms", "jitter max", c.jitterMaxMs, "ms");
  figures.add(prefix + "drift_ms", "drift from the " + grid + " ms grid", c.driftMs, "ms");
  figures.add(prefix + "shortest_period_ms", "shortest period", c.shortestPeriodMs, "ms");
  figures.add(prefix + "frames_missing", "frames missing from the grid", double(c.framesMissing), {}, 0);
  figures.add(prefix + "min_idle_gap_ms", "shortest idle gap", c.minIdleGapMs, "ms");
}

void AddSender(Figures& figures, const std::string& prefix, const SenderFigures& sender) {
  // The nested prefix keeps the cadence keys apart from the CPU keys: "panel." gives
  // "panel.cadence.frames" beside "panel.cpu_percent".
  AddCadence(figures, prefix + "cadence.", sender.cadence);
  figures.add(prefix + "cpu_per_frame_us", "CPU per frame", sender.cpuPerFrameUs(), "us", 1);
  figures.add(prefix + "main_thread_cpu_per_frame_us", "CPU per frame, main thread", sender.mainThreadCpuPerFrameUs(),
              "us", 1);
  figures.add(prefix + "cpu_percent", "CPU", sender.cpuPercent(), "% of a core");
  figures.add(prefix + "main_thread_cpu_percent", "CPU, main thread", sender.mainThreadCpuPercent(), "% of a core");
  figures.add(prefix + "threads", "threads that ran", double(sender.cpu.threads), {}, 0);
}

void AddAgainst(Figures& figures, const std::string& prefix, const std::vector<Against>& starts) {
  // Picks one field out of every comparison with the accessor given and files the values as one
  // row, one sample for each start.
  const auto spread = [&](const std::string& key, const std::string& label,
                          const std::function<double(const Against&)>& of, const std::string& unit, int decimals) {
    std::vector<double> samples;
    for (const Against& against : starts) {
      samples.push_back(of(against));
    }
    figures.addSpread(prefix + key, label, samples, unit, decimals);
  };
  spread(
      "cpu_per_frame_ratio", "CPU per frame", [](const Against& a) { return a.cpuPerFrameRatio; }, "x", 2);
  spread(
      "main_thread_cpu_per_frame_ratio", "CPU per frame, main thread",
      [](const Against& a) { return a.mainThreadCpuPerFrameRatio; }, "x", 2);
  spread(
      "jitter_p50_ratio", "jitter p50", [](const Against& a) { return a.jitterP50Ratio; }, "x", 2);
  spread(
      "jitter_p99_ratio", "jitter p99", [](const Against& a) { return a.jitterP99Ratio; }, "x", 2);
  // In milliseconds beside the ratio, because a ratio over a very small yardstick jitter can look
  // large while the difference is tiny.
  spread(
      "jitter_p99_excess_ms", "jitter p99 difference", [](const Against& a) { return a.jitterP99ExcessMs; }, "ms", 3);
  spread(
      "jitter_max_ratio", "jitter max", [](const Against& a) { return a.jitterMaxRatio; }, "x", 2);
  spread(
      "frames_missing_excess", "frames missing, more than it",
      [](const Against& a) { return double(a.framesMissingExcess); }, {}, 0);
}
