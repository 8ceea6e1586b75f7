#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program the benchmark starts, stopped (by its own id) when this goes.
struct ChildOptions {
  std::map<std::string, std::string> environment;  // set beside this process's own
  std::vector<int> cpus;                           // none: wherever this process may run
  bool readOutput = false;                         // its standard output comes to readLine()
  // Ended when this process ends, however it ends (setpriv --pdeathsig), for
  // programs that do not see to that themselves.
  bool endWithThisProcess = false;
};

class ChildProcess {
public:
  // argv[0] is the program's path. Throws std::runtime_error when it cannot start.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of its output without its newline; nothing once it ended
  // or the wait ran out.
  std::optional<std::string> readLine(std::chrono::milliseconds wait);
  // Its exit status once it has ended by itself within the wait, else -1.
  int waitForExit(std::chrono::milliseconds wait);

private:
  pid_t pid_ = 0;
  int output_ = -1;
  bool ended_ = false;
  std::string buffered_;
};
