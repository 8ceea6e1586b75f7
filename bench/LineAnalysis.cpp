/*
 * Turns the recorder's timestamped reads into bursts and the bursts into rate, period, jitter,
 * drift and loss figures. SplitBursts comes first; MeasureCadence then takes each burst as one
 * frame whatever its size, and counts those of the wrong size separately.
 */
#include "LineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double PERIOD_MS = std::chrono::duration<double, std::milli>(quintrel::TRANSMIT_INTERVAL).count();
constexpr auto FRAME_BYTES = qsizetype(quintrel::FRAME_SIZE);

}  // namespace

double Milliseconds(std::chrono::nanoseconds span) { return std::chrono::duration<double, std::milli>(span).count(); }

std::vector<Burst> SplitBursts(const std::vector<LineRecorder::Read>& reads, std::chrono::microseconds idleGap) {
  std::vector<Burst> bursts;
  LineRecorder::Clock::time_point last{};
  for (const LineRecorder::Read& read : reads) {
    // The gap runs from the previous read, not from the burst's start, so a frame that arrives in
    // several reads stays one burst. A pause of exactly idleGap already splits.
    if (bursts.empty() || read.at - last >= idleGap) {
      bursts.push_back({read.at, read.bytes, read.at});
    } else {
      bursts.back().bytes += read.bytes;
      bursts.back().end = read.at;
    }
    last = read.at;
  }
  return bursts;
}

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) {
    return 0;
  }
  std::sort(samples.begin(), samples.end());
  // Ranks count from 1: ten samples at p = 0.99 give ceil(9.9) = 10, the largest sample, at index
  // 9. The clamp makes p = 0 the smallest sample instead of an index below zero.
  const auto rank = std::size_t(std::ceil(p * double(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

Cadence MeasureCadence(const std::vector<Burst>& bursts, std::chrono::nanoseconds duration) {
  Cadence cadence;
  cadence.frames = long(bursts.size());
  cadence.notWhole = long(std::count_if(bursts.begin(), bursts.end(),
                                        [](const Burst& burst) { return burst.bytes.size() != FRAME_BYTES; }));
  cadence.framesPerSecond = double(bursts.size()) / std::chrono::duration<double>(duration).count();
  // A period needs two bursts; with fewer, the figures below keep their zeros.
  if (bursts.size() < 2) {
    return cadence;
  }
  std::vector<double> periods;
  std::vector<double> jitter;
  for (std::size_t k = 1; k < bursts.size(); ++k) {
    periods.push_back(Milliseconds(bursts[k].start - bursts[k - 1].start));
    jitter.push_back(std::abs(periods.back() - PERIOD_MS));
  }
  cadence.meanPeriodMs = std::accumulate(periods.begin(), periods.end(), 0.0) / double(periods.size());
  cadence.meanErrorPercent = std::abs(cadence.meanPeriodMs - PERIOD_MS) / PERIOD_MS * 100;
  cadence.jitterP50Ms = Percentile(jitter, 0.50);
  cadence.jitterP99Ms = Percentile(jitter, 0.99);
  cadence.jitterMaxMs = *std::max_element(jitter.begin(), jitter.end());
  cadence.shortestPeriodMs = *std::min_element(periods.begin(), periods.end());
  cadence.minIdleGapMs = Milliseconds(bursts[1].start - bursts[0].end);
  for (std::size_t k = 1; k < bursts.size(); ++k) {
    // A period of three intervals rounds to 3 and counts 2 empty slots. One shorter than half an
    // interval rounds to 0, and the max keeps its -1 from cancelling real losses.
    cadence.framesMissing += std::max(0L, std::lround(periods[k - 1] / PERIOD_MS) - 1);
    cadence.minIdleGapMs = std::min(cadence.minIdleGapMs, Milliseconds(bursts[k].start - bursts[k - 1].end));
  }
  for (std::size_t k = 0; k < bursts.size(); ++k) {
    // The grid starts at the first burst and gives burst k slot k, so one lost frame moves the
    // later offsets by a whole interval.
    const double offset = Milliseconds(bursts[k].start - bursts[0].start) - double(k) * PERIOD_MS;
    cadence.driftMs = std::max(cadence.driftMs, std::abs(offset));
  }
  return cadence;
}
