#include "app/HeapArenas.h"

namespace quintrel {

// The system's allocator is left as it is.
void KeepOneHeap() {}

}  // namespace quintrel
