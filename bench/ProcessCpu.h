#pragma once

#include <chrono>
#include <map>
#include <sys/types.h>

// The CPU time, user and system, each thread of a process has had so far, to
// the nanosecond, from /proc/PID/task/*/schedstat.
struct ProcessCpu {
  static ProcessCpu Read(pid_t pid);

  pid_t pid = 0;
  std::map<pid_t, std::chrono::nanoseconds> threads;
};

// What a process's threads used between two readings.
struct CpuUsed {
  std::chrono::nanoseconds all{};
  std::chrono::nanoseconds mainThread{};
  int threads = 0;  // that ran at all
};

// Threads started in between count from zero; those that ended are lost.
CpuUsed Between(const ProcessCpu& before, const ProcessCpu& after);
