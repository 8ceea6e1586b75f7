#include "PrivateDisplay.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int START_WAIT_MS = 30'000;

}  // namespace

PrivateDisplay::PrivateDisplay() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipe for Xvfb");
  }
  // The write end goes to Xvfb under a number of its own, not close-on-exec.
  const int told = ::fcntl(ends[1], F_DUPFD, 10);
  ::close(ends[1]);
  std::string fd = std::to_string(told);
  // No reset when the last client goes: the programs come and go one by one.
  // Ended with the bench however the bench ends.
  const char* argv[] = {"setpriv", "--pdeathsig", "KILL",         "--",        "Xvfb", "-displayfd", fd.c_str(),
                        "-screen", "0",           "1280x1024x24", "-nolisten", "tcp",  "-noreset",   nullptr};
  const int failed = ::posix_spawnp(&server_, "setpriv", nullptr, nullptr, const_cast<char**>(argv), environ);
  ::close(told);
  std::string number;
  while (failed == 0 && (number.empty() || number.back() != '\n')) {
    pollfd ready{ends[0], POLLIN, 0};
    char chunk[32];
    ssize_t count = 0;
    if (::poll(&ready, 1, START_WAIT_MS) <= 0 || (count = ::read(ends[0], chunk, sizeof chunk)) <= 0) {
      break;
    }
    number.append(chunk, std::size_t(count));
  }
  ::close(ends[0]);
  if (failed != 0 || number.empty() || number.back() != '\n') {
    if (failed == 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  number.pop_back();
  name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  ::kill(server_, SIGTERM);
  ::waitpid(server_, nullptr, 0);
}
