#pragma once

#include <cstdio>
#include <string>

// A "Name: N kB" line of /proc/self/status; 0 when it is not there.
inline long StatusKb(const char* name) {
  FILE* status = std::fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
  const std::string format = std::string(name) + ": %ld kB";
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kb) == 1) {
      break;
    }
  }
  if (status != nullptr) {
    std::fclose(status);
  }
  return kb;
}

inline long PeakRssKb() { return StatusKb("VmHWM"); }
inline long CurrentRssKb() { return StatusKb("VmRSS"); }
