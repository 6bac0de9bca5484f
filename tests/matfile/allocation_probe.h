// Watches the heap around a call of the library: counts the allocations,
// remembers the largest request, can make the n-th allocation fail, and tells
// which of the blocks allocated meanwhile are still alive. Linking
// allocation_probe.cpp interposes malloc, calloc, realloc and free; under
// AddressSanitizer, which owns the allocator, nothing is interposed and
// PLOVIX_ALLOCATION_PROBE is not defined (the sanitizer finds leaks there).
#pragma once

#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__)
#define PLOVIX_ALLOCATION_PROBE 1
#endif

// Starts watching; failAt > 0 makes that allocation (counted from 1) fail.
void probeStart(long failAt = 0);
// Lets every further allocation succeed; blocks are still watched.
void probeStopFailing();
// Stops watching new allocations (frees of watched blocks are still seen).
void probeStop();
long probeAllocations();
std::size_t probeLargestRequest();
// Blocks allocated while watching and not yet released.
long probeLiveBlocks();
