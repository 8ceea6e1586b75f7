#pragma once

// How many cores were busy between construction and busyCores(), from the
// system-wide counters of /proc/stat: everything but idle and I/O wait.
class MachineLoad {
public:
  MachineLoad();
  double busyCores() const;

private:
  struct Ticks {
    unsigned long long busy = 0;
    unsigned long long total = 0;
  };
  static Ticks Read();

  Ticks start_;
  int cores_;
};
