#pragma once

#include "LineAnalysis.h"
#include "ProcessCpu.h"

#include <QJsonObject>

#include <chrono>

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

QJsonObject ToJson(const Cadence& cadence);
// {cadence, cpu_per_frame_us, main_thread_cpu_per_frame_us, cpu_percent,
// main_thread_cpu_percent, threads}
QJsonObject ToJson(const SenderFigures& sender);
QJsonObject ToJson(const Against& against);

void PrintCadence(const char* title, const Cadence& cadence);
void PrintSender(const char* title, const SenderFigures& sender);
void PrintAgainst(const char* title, const SenderFigures& sender, const SenderFigures& yardstick);
