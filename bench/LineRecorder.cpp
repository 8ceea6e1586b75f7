/*
 * One thread polls all the lines, reads those that have data and files each read under its line's
 * index until the destructor stops it. The mutex guards the pause flag and the stored reads, which
 * other threads reach through take(), pause() and resume().
 */
#include "LineRecorder.h"

#include <poll.h>
#include <unistd.h>

// thread_ is declared last, so everything run() uses is already constructed when the thread
// starts.
LineRecorder::LineRecorder(std::vector<int> masterFds)
    : fds_(std::move(masterFds)), reads_(fds_.size()), thread_([this] { run(); }) {}

LineRecorder::~LineRecorder() {
  stop_ = true;
  // A paused thread sleeps on the condition variable; without this wake-up join() would wait for
  // ever.
  resume();
  thread_.join();
}

std::vector<LineRecorder::Read> LineRecorder::take(std::size_t line) {
  std::lock_guard lock(mutex_);
  std::vector<Read> reads;
  reads.swap(reads_[line]);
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
  std::vector<pollfd> lines;
  for (const int fd : fds_) {
    lines.push_back({fd, POLLIN, 0});
  }
  while (!stop_) {
    {
      std::unique_lock lock(mutex_);
      resumed_.wait(lock, [this] { return !paused_ || stop_; });
    }
    // The 50 ms limit lets the loop notice stop_ or a pause even when the lines are silent.
    if (::poll(lines.data(), lines.size(), 50) <= 0) {
      continue;
    }
    bool hungUp = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (!(lines[n].revents & POLLIN)) {
        hungUp = hungUp || (lines[n].revents & (POLLHUP | POLLERR));
        continue;
      }
      const ssize_t count = ::read(lines[n].fd, buffer, sizeof buffer);
      // Stamped before the lock is taken, so waiting for take() does not make the bytes look late.
      const Clock::time_point at = Clock::now();
      if (count > 0) {
        std::lock_guard lock(mutex_);
        reads_[n].push_back({at, QByteArray(buffer, count)});
      }
    }
    if (hungUp) {
      // Nobody holds that line's far end for the moment.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}
