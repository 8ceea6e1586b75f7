/*
 * Walks a process's task directory for the CPU time of each thread, and subtracts two such
 * readings thread by thread. A process that cannot be read gives an empty map, not an error.
 */
#include "ProcessCpu.h"

#include <cstdio>
#include <dirent.h>
#include <string>

ProcessCpu ProcessCpu::Read(pid_t pid) {
  ProcessCpu cpu;
  cpu.pid = pid;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) {
    return cpu;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    FILE* stat = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
    unsigned long long ns = 0;
    // The first schedstat field is the time spent on a CPU, in nanoseconds. A thread that ends
    // between the listing and this read is left out.
    if (stat != nullptr && std::fscanf(stat, "%llu", &ns) == 1) {
      cpu.threads[pid_t(std::stol(entry->d_name))] = std::chrono::nanoseconds(ns);
    }
    if (stat != nullptr) {
      std::fclose(stat);
    }
  }
  ::closedir(dir);
  return cpu;
}

CpuUsed Between(const ProcessCpu& before, const ProcessCpu& after) {
  CpuUsed used;
  for (const auto& [tid, total] : after.threads) {
    const auto earlier = before.threads.find(tid);
    const std::chrono::nanoseconds spent = total - (earlier != before.threads.end() ? earlier->second : total.zero());
    used.all += spent;
    used.threads += spent.count() > 0 ? 1 : 0;
    // On Linux the main thread's id is the process id.
    if (tid == after.pid) {
      used.mainThread = spent;
    }
  }
  return used;
}
