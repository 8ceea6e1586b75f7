#pragma once

namespace quintrel {

// Qt's own threads (the X event reader, the session bus, the painter's
// pool) would each get a heap of their own at their first allocation; the
// program's work is all on one thread, and one heap serves them all.
// Call before the application object. One file per platform:
// HeapArenasLinux.cpp (glibc), and HeapArenasPortable.cpp.
void KeepOneHeap();

}  // namespace quintrel
