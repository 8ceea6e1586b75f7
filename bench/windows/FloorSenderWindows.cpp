// quintrel-floor.exe PORT: the least a Windows program can do to send the
// panel's frame: a periodic high-resolution waitable timer of the transmit
// interval, and one WriteFile of the nine bytes on each expiry. It ends when
// a write fails, as when the far end of the line goes away.

#include "core/ControllerFrame.h"
#include "core/LineTiming.h"
#include "core/ServoLimits.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quintrel-floor PORT\n");
    return 2;
  }
  const std::string path = std::string("\\\\.\\") + argv[1];
  const HANDLE line = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (line == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: error %lu\n", path.c_str(), ::GetLastError());
    return 1;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ::GetCommState(line, &dcb);
  dcb.BaudRate = quintrel::LINE_BAUD;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ::SetCommState(line, &dcb);

  HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == nullptr) {
    timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  LARGE_INTEGER due;
  due.QuadPart = -LONGLONG(std::chrono::nanoseconds(quintrel::TRANSMIT_INTERVAL).count() / 100);
  ::SetWaitableTimer(timer, &due, LONG(quintrel::TRANSMIT_INTERVAL.count()), nullptr, nullptr, FALSE);

  // The panel's frame right after start-up: outputs off, servos centred.
  quintrel::PanelState state;
  state.servoPos.fill(quintrel::SERVO_CENTER);
  const quintrel::ControllerFrame frame = quintrel::EncodeFrame(state);
  DWORD written = 0;
  while (::WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0 &&
         ::WriteFile(line, frame.data(), DWORD(frame.size()), &written, nullptr)) {
  }
  return 0;
}
