#pragma once

#include "LineAnalysis.h"
#include "ProcessCpu.h"

#include <chrono>
#include <string>
#include <vector>

class Figures;

// One sender's figures over a run: its line's cadence and its process's CPU.
// The same shape for every sender and every platform, so one report reads
// them all.
struct SenderFigures {
  Cadence cadence;
  std::chrono::nanoseconds wall{};
  CpuUsed cpu;

  double cpuPerFrameUs() const;
  double mainThreadCpuPerFrameUs() const;
  double cpuPercent() const;  // of one core
  double mainThreadCpuPercent() const;
};

// A sender's figures against a yardstick's from the same run; 0 where the
// yardstick's figure is 0.
struct Against {
  double cpuPerFrameRatio = 0;
  double mainThreadCpuPerFrameRatio = 0;
  double jitterP50Ratio = 0;
  double jitterP99Ratio = 0;
  double jitterP99ExcessMs = 0;
  double jitterMaxRatio = 0;
  long framesMissingExcess = 0;
};
Against Compare(const SenderFigures& sender, const SenderFigures& yardstick);

// The figures under a dotted key prefix ("panel." or ""), each row's label
// indented under a heading of the caller's.
void AddCadence(Figures& figures, const std::string& prefix, const Cadence& cadence);
// The cadence under prefix + "cadence.", then cpu_per_frame_us,
// main_thread_cpu_per_frame_us, cpu_percent, main_thread_cpu_percent, threads.
void AddSender(Figures& figures, const std::string& prefix, const SenderFigures& sender);
// Every ratio with its spread over the comparisons given, one for each start.
void AddAgainst(Figures& figures, const std::string& prefix, const std::vector<Against>& starts);
