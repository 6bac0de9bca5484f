/*
 * Stands in front of the C allocator and records what happens on the heap while a test watches it.
 * A request is first counted and possibly refused, then passed to the C library's own `__libc_`
 * function, and the block obtained is entered in a hash table until it is freed. The table is a
 * static array because bookkeeping that allocated would call back into these same functions.
 * probeStart resets the table and the counts, so it comes before the measured call.
 */
#include "allocation_probe.h"

#include <cerrno>
#include <cstdint>

namespace {
bool watching = false;
long failAt = 0;
long allocations = 0;
std::size_t largest = 0;

// Watched blocks, by address: open addressing, tombstones as 1.
constexpr std::size_t TableSize = 1 << 16;
void* table[TableSize];
long live = 0;
void* const Removed = reinterpret_cast<void*>(1);

std::size_t slotOf(void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) >> 4) * 2654435761u % TableSize;
}

[[maybe_unused]] void remember(void* p)
{
    for (std::size_t i = slotOf(p), n = 0; n < TableSize; i = (i + 1) % TableSize, ++n)
        if (table[i] == nullptr || table[i] == Removed) {
            table[i] = p;
            ++live;
            return;
        }
}

[[maybe_unused]] void forget(void* p)
{
    if (live == 0 || p == nullptr)
        return;
    // Only a null slot ends the search; a Removed one is stepped over, since a colliding block may
    // have been placed beyond it.
    for (std::size_t i = slotOf(p), n = 0; n < TableSize && table[i] != nullptr; i = (i + 1) % TableSize, ++n)
        if (table[i] == p) {
            table[i] = Removed;
            --live;
            return;
        }
}

// Whether this allocation is to fail.
[[maybe_unused]] bool failing(std::size_t size)
{
    if (!watching)
        return false;
    ++allocations;
    if (size > largest)
        largest = size;
    // The count already includes this request, so failAt 3 refuses the third and lets the fourth
    // pass; 0 never matches.
    if (allocations == failAt) {
        errno = ENOMEM;
        return true;
    }
    return false;
}
}  // namespace

void probeStart(long fail)
{
    for (auto& slot : table)
        slot = nullptr;
    live = 0;
    allocations = 0;
    largest = 0;
    failAt = fail;
    watching = true;
}

void probeStopFailing() { failAt = 0; }
void probeStop() { watching = false; }
long probeAllocations() { return allocations; }
std::size_t probeLargestRequest() { return largest; }
long probeLiveBlocks() { return live; }

#if defined(PLOVIX_ALLOCATION_PROBE)
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(std::size_t n)
{
    if (failing(n))
        return nullptr;
    void* p = __libc_malloc(n);
    if (p && watching)
        remember(p);
    return p;
}

extern "C" void* calloc(std::size_t n, std::size_t m)
{
    if (failing(n * m))
        return nullptr;
    void* p = __libc_calloc(n, m);
    if (p && watching)
        remember(p);
    return p;
}

extern "C" void* realloc(void* old, std::size_t n)
{
    if (failing(n))
        return nullptr;
    void* p = __libc_realloc(old, n);
    // A null result for n > 0 means the old block is still alive and stays recorded.
    if (p || n == 0) {
        forget(old);
        if (p && watching)
            remember(p);
    }
    return p;
}

extern "C" void free(void* p)
{
    forget(p);
    __libc_free(p);
}
#endif
