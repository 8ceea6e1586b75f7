/*
 * Derives per-frame and percentage costs from a sender's raw CPU time, frame count and wall time,
 * sets one sender against a yardstick, and writes the results as JSON or as a text table. Both
 * outputs take the derived values from the same methods and from Compare, so they agree. Each
 * division is guarded, so an empty run gives zeros rather than infinities or NaN.
 */
#include "SenderFigures.h"

#include <cstdio>

namespace {

// 3,000,000 ns over 100 frames is 3000 us / 100 = 30 us a frame.
double PerFrameUs(std::chrono::nanoseconds cpu, long frames) {
  return frames > 0 ? double(cpu.count()) / 1000.0 / double(frames) : 0;
}

// 50 ms of CPU in 10 s of wall time is 0.5 %. With several threads busy at once the result can
// pass 100, since the scale is a single core.
double PercentOf(std::chrono::nanoseconds cpu, std::chrono::nanoseconds wall) {
  return wall.count() > 0 ? 100.0 * double(cpu.count()) / double(wall.count()) : 0;
}

// A result of 0 can mean that the yardstick had no figure, so it must not be read as "far better
// than the yardstick".
double Ratio(double figure, double yardstick) { return yardstick > 0 ? figure / yardstick : 0; }

}  // namespace

// The frame count is the number of bursts on the line, including those that are not whole, so
// frames that run together lower the count and raise the cost per frame.
double SenderFigures::cpuPerFrameUs() const { return PerFrameUs(cpu.all, cadence.frames); }
double SenderFigures::mainThreadCpuPerFrameUs() const { return PerFrameUs(cpu.mainThread, cadence.frames); }
double SenderFigures::cpuPercent() const { return PercentOf(cpu.all, wall); }
double SenderFigures::mainThreadCpuPercent() const { return PercentOf(cpu.mainThread, wall); }

// The p99 jitter is given as a difference too, because a tiny yardstick inflates the ratio: 0.3 ms
// against 0.1 ms is 3x but only 0.2 ms more. Missing frames are given only as a difference, as a
// yardstick that lost none would leave no ratio.
Against Compare(const SenderFigures& sender, const SenderFigures& yardstick) {
  const Cadence& s = sender.cadence;
  const Cadence& y = yardstick.cadence;
  // The values fill Against by position, so their order must follow its field declarations; two
  // doubles swapped here would still compile.
  return {Ratio(sender.cpuPerFrameUs(), yardstick.cpuPerFrameUs()),
          Ratio(sender.mainThreadCpuPerFrameUs(), yardstick.mainThreadCpuPerFrameUs()),
          Ratio(s.jitterP50Ms, y.jitterP50Ms),
          Ratio(s.jitterP99Ms, y.jitterP99Ms),
          s.jitterP99Ms - y.jitterP99Ms,
          Ratio(s.jitterMaxMs, y.jitterMaxMs),
          s.framesMissing - y.framesMissing};
}

// The long counts are cast to qint64 because QJsonValue has no constructor for long and the
// conversion would be ambiguous.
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

// Nests the cadence under its own key and adds the derived CPU figures beside it; wall time goes
// in only through the percentages.
QJsonObject ToJson(const SenderFigures& sender) {
  return {{"cadence", ToJson(sender.cadence)},
          {"cpu_per_frame_us", sender.cpuPerFrameUs()},
          {"main_thread_cpu_per_frame_us", sender.mainThreadCpuPerFrameUs()},
          {"cpu_percent", sender.cpuPercent()},
          {"main_thread_cpu_percent", sender.mainThreadCpuPercent()},
          {"threads", sender.cpu.threads}};
}

QJsonObject ToJson(const Against& a) {
  return {{"cpu_per_frame_ratio", a.cpuPerFrameRatio},
          {"main_thread_cpu_per_frame_ratio", a.mainThreadCpuPerFrameRatio},
          {"jitter_p50_ratio", a.jitterP50Ratio},
          {"jitter_p99_ratio", a.jitterP99Ratio},
          {"jitter_p99_excess_ms", a.jitterP99ExcessMs},
          {"jitter_max_ratio", a.jitterMaxRatio},
          {"frames_missing_excess", qint64(a.framesMissingExcess)}};
}

void PrintCadence(const char* title, const Cadence& c) {
  std::printf("%s\n", title);
  std::printf("  frames per second           %10.2f\n", c.framesPerSecond);
  std::printf("  mean period                 %10.4f ms  (error %.4f %%)\n", c.meanPeriodMs, c.meanErrorPercent);
  std::printf("  jitter p50 / p99 / max      %10.3f / %.3f / %.3f ms\n", c.jitterP50Ms, c.jitterP99Ms, c.jitterMaxMs);
  // The cast gives the count the exact type that %lld expects, whatever integer type the duration
  // uses.
  std::printf("  drift from the %2lld ms grid   %10.3f ms\n",
              static_cast<long long>(quintrel::TRANSMIT_INTERVAL.count()), c.driftMs);
  std::printf("  shortest period             %10.3f ms\n", c.shortestPeriodMs);
  std::printf("  frames not whole            %10ld of %ld\n", c.notWhole, c.frames);
  std::printf("  frames missing from the grid%10ld\n", c.framesMissing);
  std::printf("  shortest idle gap           %10.3f ms\n", c.minIdleGapMs);
}

// Prints the cadence block first, so the title heads both it and the CPU lines below.
void PrintSender(const char* title, const SenderFigures& sender) {
  PrintCadence(title, sender.cadence);
  std::printf("  CPU per frame               %10.1f us  (main thread %.1f us, %d threads ran)\n",
              sender.cpuPerFrameUs(), sender.mainThreadCpuPerFrameUs(), sender.cpu.threads);
  std::printf("  CPU                         %10.3f %% of one core\n", sender.cpuPercent());
}

// Each pair reads sender / yardstick, with the ratio behind it; a ratio above 1 means the sender's
// figure is the larger.
void PrintAgainst(const char* title, const SenderFigures& sender, const SenderFigures& yardstick) {
  const Against a = Compare(sender, yardstick);
  const Cadence& s = sender.cadence;
  const Cadence& y = yardstick.cadence;
  std::printf("%s\n", title);
  std::printf("  CPU per frame               %10.1f / %.1f us  (%.2fx)\n", sender.cpuPerFrameUs(),
              yardstick.cpuPerFrameUs(), a.cpuPerFrameRatio);
  std::printf("  jitter p50                  %10.3f / %.3f ms  (%.2fx)\n", s.jitterP50Ms, y.jitterP50Ms,
              a.jitterP50Ratio);
  // The plus flag prints the sign either way, so +0.200 ms is worse than the yardstick and -0.200
  // ms better.
  std::printf("  jitter p99                  %10.3f / %.3f ms  (%.2fx, %+.3f ms)\n", s.jitterP99Ms, y.jitterP99Ms,
              a.jitterP99Ratio, a.jitterP99ExcessMs);
  std::printf("  jitter max                  %10.3f / %.3f ms  (%.2fx)\n", s.jitterMaxMs, y.jitterMaxMs,
              a.jitterMaxRatio);
  std::printf("  frames missing              %10ld / %ld\n", s.framesMissing, y.framesMissing);
}
