#pragma once

#include "pty/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <thread>

// The least any sender on this machine can do: a thread that blocks on a
// timerfd of the transmit interval and writes a frame to its own
// pseudo-terminal. Run beside the panel in the same process, so both meet the
// same machine load.
class FloorSender {
public:
  FloorSender();
  ~FloorSender();
  FloorSender(const FloorSender&) = delete;
  FloorSender& operator=(const FloorSender&) = delete;

  int masterFd() const { return line_.masterFd(); }

  void start();
  // Stops sending; returns the sending thread's CPU time.
  std::chrono::nanoseconds stop();

private:
  void run();

  quintrel::PseudoTerminal line_;
  int timer_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> cpuNs_{0};
  std::thread thread_;
};
