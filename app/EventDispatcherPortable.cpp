#include "app/EventDispatcher.h"

namespace quintrel {

// Qt's own dispatcher: on Linux it already waits on the transmit timer's
// descriptor; on Windows, with a Qt the program's own was not checked
// against, the timer's expiries run as completion routines in its wait.
void UseOwnEventDispatcher() {}

}  // namespace quintrel
