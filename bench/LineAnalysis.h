#pragma once

#include "LineRecorder.h"

#include "core/LineTiming.h"

#include <chrono>
#include <vector>

// The line cut into bursts by idle gaps, as a board without a frame header
// sees it, and the figures of a stream of frames.
struct Burst {
  LineRecorder::Clock::time_point start;
  QByteArray bytes;
  LineRecorder::Clock::time_point end;  // the last byte's arrival
};

std::vector<Burst> SplitBursts(const std::vector<LineRecorder::Read>& reads,
                               std::chrono::microseconds idleGap = quintrel::MIN_IDLE_GAP);

struct Cadence {
  long frames = 0;
  long notWhole = 0;
  double framesPerSecond = 0;
  double meanPeriodMs = 0;
  double meanErrorPercent = 0;
  double jitterP50Ms = 0;
  double jitterP99Ms = 0;
  double jitterMaxMs = 0;
  double driftMs = 0;
  double shortestPeriodMs = 0;
  long framesMissing = 0;   // slots of the transmit grid with no frame
  double minIdleGapMs = 0;  // shortest quiet between two frames
};

Cadence MeasureCadence(const std::vector<Burst>& bursts, std::chrono::nanoseconds duration);

// p in 0..1, nearest rank; 0 for no samples.
double Percentile(std::vector<double> samples, double p);

double Milliseconds(std::chrono::nanoseconds span);
