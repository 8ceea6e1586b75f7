// quintrel-bench-floor LINE: the least any sender on this machine can do.
// Blocks on a timerfd of the transmit interval and writes the frame to LINE,
// two system calls a frame, until it is stopped.

#include "SenderLine.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quintrel-bench-floor LINE\n");
    return 2;
  }
  DieWithParent();
  const int line = OpenSenderLine(argv[1]);
  const int timer = OpenGridTimer(0);
  if (line < 0 || timer < 0) {
    std::perror("quintrel-bench-floor");
    return 1;
  }
  const quintrel::ControllerFrame frame = StartupFrame();
  std::uint64_t expirations = 0;
  while (::read(timer, &expirations, sizeof expirations) == sizeof expirations) {
    (void)!::write(line, frame.data(), frame.size());
  }
  return 1;
}
