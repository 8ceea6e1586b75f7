#include "app/DescriptorLimit.h"

namespace quintrel {

// Nothing here waits in a way that the descriptor limit can stop.
void KeepRunningOutOfDescriptors() {}

}  // namespace quintrel
