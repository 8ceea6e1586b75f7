#include "LineRecorder.h"

#include <poll.h>
#include <unistd.h>

LineRecorder::LineRecorder(int masterFd) : fd_(masterFd), thread_([this] { run(); }) {}

LineRecorder::~LineRecorder() {
  stop_ = true;
  resume();
  thread_.join();
}

std::vector<LineRecorder::Read> LineRecorder::take() {
  std::lock_guard lock(mutex_);
  std::vector<Read> reads;
  reads.swap(reads_);
  return reads;
}

void LineRecorder::pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void LineRecorder::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

void LineRecorder::run() {
  char buffer[8192];
  while (!stop_) {
    {
      std::unique_lock lock(mutex_);
      resumed_.wait(lock, [this] { return !paused_ || stop_; });
    }
    pollfd line{fd_, POLLIN, 0};
    if (::poll(&line, 1, 50) <= 0 || !(line.revents & POLLIN)) {
      if (line.revents & (POLLHUP | POLLERR)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      continue;
    }
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    const Clock::time_point at = Clock::now();
    if (count > 0) {
      std::lock_guard lock(mutex_);
      reads_.push_back({at, QByteArray(buffer, count)});
    }
  }
}
