// Counts heap allocations. Linking allocation_counter.cpp into a test
// executable interposes malloc, calloc and realloc for the whole process,
// block libraries loaded with dlopen included. Under AddressSanitizer, which
// owns the allocator, nothing is interposed and PLOVIX_COUNT_ALLOCATIONS is
// not defined.
#pragma once

#if !defined(__SANITIZE_ADDRESS__)
#define PLOVIX_COUNT_ALLOCATIONS 1
#endif

// Starts counting from 0.
void allocationCountingStart();
// Stops counting; returns the allocations since the start.
long allocationCountingStop();
