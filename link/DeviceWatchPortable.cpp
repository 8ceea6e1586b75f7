#include "link/DeviceWatch.h"

namespace quintrel {

// No watch here: the ports are those of the start-up probe. On macOS it
// would be IOKit's: IOServiceAddMatchingNotification for
// kIOSerialBSDServiceValue, on first match and on terminate, with its
// notification port's run-loop source on the main CFRunLoop, which Qt's
// event loop runs there.
std::unique_ptr<DeviceWatch> WatchSystemDevices() { return std::make_unique<DeviceWatch>(); }

}  // namespace quintrel
