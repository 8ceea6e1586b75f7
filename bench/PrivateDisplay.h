#pragma once

#include <string>
#include <sys/types.h>

// An X server of the benchmark's own (Xvfb, which picks a free display
// number and says it through -displayfd), stopped when this goes.
class PrivateDisplay {
public:
  // Throws std::runtime_error when Xvfb does not start.
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"

private:
  pid_t server_ = 0;
  std::string name_;
};
