#include "runtime/Memory.hpp"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane::Memory {

void returnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after each large free, which would
    // keep the next large blocks on the heap.
    constexpr int largeBlock = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, largeBlock);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace korvane::Memory
