#include "app/HeapArenas.h"

#include <malloc.h>

namespace quintrel {

void KeepOneHeap() {
  // Each further arena costs its pages once touched (about 80 kB at the
  // first paint) and buys nothing without contention.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace quintrel
