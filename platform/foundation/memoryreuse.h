#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace foundation {

// Image and drawing work allocates and frees buffers from a few hundred kilobytes (codec state,
// pixel copies) to several megabytes (window-sized bitmaps). The C library would hand each back to
// the kernel at once; fresh pages then cost a fault each on every later allocation, and the page
// table flushes stall every other thread. Call once at start-up, before other threads exist: freed
// memory then stays with the process for reuse. Every program and benchmark of the project starts
// with it, so what they measure is what the application does.
inline void retainFreedMemory()
{
#ifdef __GLIBC__
    // Set explicitly, these also stop the library's own threshold adjustment.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace foundation
