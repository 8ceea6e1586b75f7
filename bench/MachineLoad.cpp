/*
 * Reads the system-wide tick counters at construction and again in busyCores(), then scales the
 * busy share of the ticks in between by the number of online cores.
 */
#include "MachineLoad.h"

#include <cstdio>
#include <unistd.h>

MachineLoad::MachineLoad() : start_(Read()), cores_(int(::sysconf(_SC_NPROCESSORS_ONLN))) {}

MachineLoad::Ticks MachineLoad::Read() {
  Ticks ticks;
  FILE* stat = std::fopen("/proc/stat", "r");
  if (stat == nullptr) {
    return ticks;
  }
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  // The guest times that follow steal are left out because user and nice already contain them.
  if (std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                  &softirq, &steal) == 8) {
    ticks.busy = user + nice + system + irq + softirq + steal;
    ticks.total = ticks.busy + idle + iowait;
  }
  std::fclose(stat);
  return ticks;
}

double MachineLoad::busyCores() const {
  const Ticks now = Read();
  const unsigned long long total = now.total - start_.total;
  // Ticks are summed over the cores: 300 busy out of 1200 on 4 cores is 0.25 * 4 = 1 core.
  return total == 0 ? 0 : double(now.busy - start_.busy) / double(total) * cores_;
}
