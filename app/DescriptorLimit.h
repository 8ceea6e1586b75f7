#pragma once

namespace quintrel {

// The program goes on where no descriptor is left to it, or where it may
// wait on fewer than its event loop watches (RLIMIT_NOFILE lowered on the
// running program): it still ticks, shows its warnings and can be closed.
// Call before the application object.
void KeepRunningOutOfDescriptors();

}  // namespace quintrel
