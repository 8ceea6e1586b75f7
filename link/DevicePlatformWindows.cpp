#include "link/DevicePlatform.h"

#include <windows.h>

namespace quintrel::platform {

// Windows' serial driver (and Wine's) refuse a write-only open.
QIODevice::OpenMode OpenMode() { return QIODevice::ReadWrite; }

// A port is held by its open alone: a second open is refused, and nothing
// is set up before it.
DeviceClaim::DeviceClaim() = default;
DeviceClaim::~DeviceClaim() = default;
DeviceClaim::Outcome DeviceClaim::take(const QString&) { return Outcome::Taken; }
void DeviceClaim::release() {}

// A COM port is no file to look for: its open tells.
QString WhyMissing(const QString&) { return {}; }

// "Access denied" on a serial port means another program has it open.
bool AccessDenied(const QString&) { return false; }

// The serial library names only "access denied", which Windows gives a
// second opener of a COM port. Other drivers refuse it as a sharing
// violation, and Wine refuses a port that a Linux program holds exclusively
// as a lock violation; those come as the system's text for the code.
bool HeldElsewhere(const QString& reason) {
  return reason == qt_error_string(ERROR_SHARING_VIOLATION) || reason == qt_error_string(ERROR_LOCK_VIOLATION);
}

DeviceUsers WhoMayUse(const QString&) { return {}; }

// An overlapped WriteFile of our own on the port's handle. The serial
// library's own write waits for a zero timer to call WriteFile, and hears
// of its end through its completion port's thread, which posts back to
// this one; this is the WriteFile alone. The event's low bit keeps the
// completion off that port. Nobody waits for the write: whether it has
// finished is read from its OVERLAPPED, and its result at the next write.
struct StraightWriter::State {
  OVERLAPPED overlapped{};
  HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  QByteArray bytes;  // the system reads them until the write is done
  bool started = false;

  ~State() { ::CloseHandle(done); }
  bool finished() const { return !started || HasOverlappedIoCompleted(&overlapped); }
};

StraightWriter::StraightWriter() : state_(std::make_unique<State>()) {}
StraightWriter::~StraightWriter() = default;

StraightWrite StraightWriter::write(DeviceHandle device, QByteArrayView bytes) {
  State& state = *state_;
  if (!state.finished()) {
    return {};  // the line has not taken the last write yet
  }
  if (state.started) {
    state.started = false;
    DWORD written = 0;
    if (!::GetOverlappedResult(device, &state.overlapped, &written, FALSE)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_OPERATION_ABORTED) {  // dropped on purpose
        return {0, qt_error_string(int(error))};
      }
    }
  }
  state.bytes = bytes.toByteArray();
  state.overlapped = {};
  state.overlapped.hEvent = HANDLE(ULONG_PTR(state.done) | 1);
  if (!::WriteFile(device, state.bytes.constData(), DWORD(state.bytes.size()), nullptr, &state.overlapped) &&
      ::GetLastError() != ERROR_IO_PENDING) {
    return {0, qt_error_string(int(::GetLastError()))};
  }
  state.started = true;
  return {bytes.size(), {}};
}

qint64 StraightWriter::unfinished() const { return state_->finished() ? 0 : state_->bytes.size(); }

void StraightWriter::discard(DeviceHandle device) {
  if (!state_->finished()) {
    ::CancelIoEx(device, &state_->overlapped);
  }
}

void StraightWriter::release(DeviceHandle device) {
  if (!state_->finished()) {
    ::CancelIoEx(device, &state_->overlapped);
    ::WaitForSingleObject(state_->done, INFINITE);
  }
  state_->started = false;
}

bool ReportsQueue(DeviceHandle) { return false; }
qint64 SystemQueued(DeviceHandle) { return 0; }

// Windows programs keep no lock files.
QStringList LockDirectories() { return {}; }
QStringList SerialLibraryLockDirectories() { return {}; }

// Never asked: there are no lock folders.
FoundLockFile FindLockFile(const QString&) { return {}; }
DeviceUse UseOfDevice(long, const QString&) { return DeviceUse::Unseen; }
QString ProcessName(long) { return {}; }

bool ProcessAlive(long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (process == nullptr) {
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  DWORD code = 0;
  const bool alive = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return alive;
}

}  // namespace quintrel::platform
