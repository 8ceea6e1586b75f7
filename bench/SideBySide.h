#pragma once

#include "SenderFigures.h"

#include <chrono>
#include <string>
#include <vector>

// A sender program and its arguments; the device path of its line is added
// as the last argument.
struct SenderCommand {
  std::string program;
  std::vector<std::string> arguments;
};

struct SideBySideRun {
  std::vector<SenderFigures> senders;  // in the order of the commands
  double busyCores = 0;                // the whole machine's, over the same span
};

// Starts each sender as a process of its own with a pseudo-terminal of its
// own, all on the given cores (none given: wherever this process may run),
// waits until every one sends, then measures them all over the same span
// with one reader for all lines, and stops them. Throws std::runtime_error
// when a sender does not start sending.
SideBySideRun RunSideBySide(const std::vector<SenderCommand>& commands, std::chrono::seconds span,
                            const std::vector<int>& cpus);

// "2,3" or "4-7,9"; empty for an empty or malformed list.
std::vector<int> ParseCpuList(const std::string& list);
