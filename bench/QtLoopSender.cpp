// quintrel-bench-qtloop LINE: an empty Qt GUI event loop that writes the frame
// to LINE from a timerfd, three system calls a frame (the loop's poll, the
// timer's read, the write): the least a one-thread Qt program can do.

#include "SenderLine.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdint>
#include <cstdio>
#include <sys/timerfd.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quintrel-bench-qtloop LINE\n");
    return 2;
  }
  DieWithParent();
  QApplication app(argc, argv);
  const int line = OpenSenderLine(argv[1]);
  const int timer = OpenGridTimer(TFD_NONBLOCK);
  if (line < 0 || timer < 0) {
    std::perror("quintrel-bench-qtloop");
    return 1;
  }
  const quintrel::ControllerFrame frame = StartupFrame();
  QSocketNotifier ticks(timer, QSocketNotifier::Read);
  QObject::connect(&ticks, &QSocketNotifier::activated, [&] {
    std::uint64_t expirations = 0;
    if (::read(timer, &expirations, sizeof expirations) == sizeof expirations) {
      (void)!::write(line, frame.data(), frame.size());
    }
  });
  return app.exec();
}
