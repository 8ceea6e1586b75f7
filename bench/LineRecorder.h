#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Reads the master end of a pseudo-terminal on a thread of its own and
// stamps every read with the monotonic clock, so the figures do not depend
// on how busy the window's thread is.
class LineRecorder {
public:
  using Clock = std::chrono::steady_clock;

  struct Read {
    Clock::time_point at;
    QByteArray bytes;
  };

  explicit LineRecorder(int masterFd);
  ~LineRecorder();

  // The reads since the last call.
  std::vector<Read> take();
  // Stops reading until resume(), as a stalled line would.
  void pause();
  void resume();

private:
  void run();

  const int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;
  std::vector<Read> reads_;
  std::thread thread_;
};
