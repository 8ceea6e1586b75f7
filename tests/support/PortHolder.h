#pragma once

#include <QString>

// Holds a device as another serial program would: open, with an exclusive
// flock() on it, until destroyed. Unlike a lock file it involves no shared
// lock directory, so parallel tests cannot trip over each other's locks.
class PortHolder {
public:
  explicit PortHolder(const QString& devicePath);  // fatal if it cannot hold
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

private:
  int fd_ = -1;
};
