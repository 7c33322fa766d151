#pragma once

// What the C library's heap keeps after a burst of work. Loading and re-analysing a window frees
// tens of megabytes of small blocks that glibc keeps for reuse, and a tray program then idles for
// hours; these hand the free pages back. Both are no-ops where the C library is not glibc.
namespace korvane::Memory {

// Blocks of a megabyte or more (parser buffers, the events file's text) are mapped for themselves
// and unmapped when freed, however large the blocks freed before; and at most two heaps serve all
// threads. Call once at start, before other threads.
void returnLargeBlocksAtOnce();

// Hands every heap's free pages back to the system.
void returnFreePages();

} // namespace korvane::Memory
