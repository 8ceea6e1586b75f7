/*
 * Starts a program, hands out its output line by line and sees to its end. The constructor
 * prepares arguments, environment, pipe and cores before it spawns; readLine() then collects bytes
 * in buffered_ and cuts lines from them. Once waitForExit() has collected the exit status it sets
 * ended_, and the destructor sends no more signals to that process id.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace std::chrono_literals;

namespace {

constexpr auto STOP_WAIT = 3s;

std::vector<std::string> Environment(const std::map<std::string, std::string>& set) {
  std::vector<std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An inherited variable that set also names is left out, so each name in set appears once,
    // with the value from set.
    if (set.count(text.substr(0, text.find('='))) == 0) {
      all.push_back(text);
    }
  }
  for (const auto& [name, value] : set) {
    all.push_back(name + "=" + value);
  }
  return all;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until the
// spawn; the null pointer ends the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  std::vector<std::string> words = argv;
  if (options.endWithThisProcess) {
    // setpriv replaces itself with the program, so pid_ is still the program's own id.
    words.insert(words.begin(), {"setpriv", "--pdeathsig", "KILL", "--"});
  }
  std::vector<std::string> environment = Environment(options.environment);
  std::vector<char*> args = Pointers(words);
  std::vector<char*> env = Pointers(environment);
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.readOutput) {
    // Both ends close by themselves in the child; the copy made on its standard output stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      throw std::runtime_error("no pipe for " + argv.at(0));
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  }
  // The child takes the cores of the thread that spawns it.
  cpu_set_t own;
  CPU_ZERO(&own);
  ::sched_getaffinity(0, sizeof own, &own);
  if (!options.cpus.empty()) {
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (const int cpu : options.cpus) {
      CPU_SET(cpu, &chosen);
    }
    ::sched_setaffinity(0, sizeof chosen, &chosen);
  }
  const int failed = ::posix_spawnp(&pid_, words.front().c_str(), &actions, nullptr, args.data(), env.data());
  ::sched_setaffinity(0, sizeof own, &own);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the writing end left open, readLine() would never see the end of the output.
  if (options.readOutput) {
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
  }
  // A constructor that throws gets no destructor call, so the reading end is closed here.
  if (failed != 0) {
    if (output_ >= 0) {
      ::close(output_);
    }
    throw std::runtime_error("could not start " + argv.at(0) + ": " + std::strerror(failed));
  }
}

ChildProcess::~ChildProcess() {
  if (!ended_) {
    ::kill(pid_, SIGTERM);
    if (waitForExit(STOP_WAIT) < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (output_ >= 0) {
    ::close(output_);
  }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds wait) {
  // One deadline covers the whole call, however many reads a line takes. If "ab\ncd" arrives, "ab"
  // is returned and "cd" stays in buffered_ for the next call.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (output_ >= 0) {
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{output_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) {
      return std::nullopt;
    }
    char chunk[512];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count <= 0) {
      return std::nullopt;
    }
    buffered_.append(chunk, std::size_t(count));
  }
  return std::nullopt;
}

int ChildProcess::waitForExit(std::chrono::milliseconds wait) {
  // Asks every 5 ms, and at least once even for a wait of zero. A child killed by signal 9 gives
  // 128 + 9 = 137.
  for (auto waited = 0ms; waited <= wait; waited += 5ms) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}
