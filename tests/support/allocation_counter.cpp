#include "allocation_counter.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
}  // namespace

void allocationCountingStart()
{
    allocations = 0;
    counting = true;
}

long allocationCountingStop()
{
    counting = false;
    return allocations.load();
}

#if defined(PLOVIX_COUNT_ALLOCATIONS)
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

extern "C" void* malloc(std::size_t n)
{
    if (counting) ++allocations;
    return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t n, std::size_t m)
{
    if (counting) ++allocations;
    return __libc_calloc(n, m);
}

extern "C" void* realloc(void* p, std::size_t n)
{
    if (counting) ++allocations;
    return __libc_realloc(p, n);
}
#endif
