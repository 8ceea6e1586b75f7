#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Reads the master ends of pseudo-terminals, all on one thread of its own,
// and stamps every read with the monotonic clock, so the figures do not
// depend on how busy any sender's thread is, and every line meets the same
// reader.
class LineRecorder {
public:
  using Clock = std::chrono::steady_clock;

  struct Read {
    Clock::time_point at;
    QByteArray bytes;
  };

  explicit LineRecorder(std::vector<int> masterFds);
  explicit LineRecorder(int masterFd) : LineRecorder(std::vector<int>{masterFd}) {}
  ~LineRecorder();

  // The reads of line n (in the order given) since the last call.
  std::vector<Read> take(std::size_t line = 0);
  // Stops reading until resume(), as a stalled line would.
  void pause();
  void resume();

private:
  void run();

  const std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;
  std::vector<std::vector<Read>> reads_;
  std::thread thread_;
};
