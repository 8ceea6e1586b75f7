#include "app/EventDispatcher.h"

namespace quintrel {

// Qt's own dispatcher already waits on the transmit timer's descriptor.
void UseOwnEventDispatcher() {}

}  // namespace quintrel
