// Counts heap allocations while block calls run: after initialisation a block
// call allocates nothing. malloc and friends are interposed here; the block
// library's calls resolve to them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "demo_model.h"
#include "host_console.h"
#include "loaded_block.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<long> allocations{0};
bool counting = false;
}  // namespace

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

namespace {

TEST(Allocation, NoneInBlockCallsAfterInitialisation)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
    hostConsoleSetEcho(nullptr);
    std::vector<double> p(demo::NumParameters, 0.0);
    p[demo::ParScenario] = demo::ScenarioRestart;
    p[demo::ParRate] = 1.0;
    p[demo::ParScenarioTime] = 5.0;
    b.start(p);
    b.major(0.0);

    counting = true;
    for (int n = 1; n <= 10000; ++n) {
        double t = 0.001 * n;
        b.major(t);  // includes a restart at t = 5
        b.record.majorTimeStep = 0;
        b.call(HostOutputs);
        b.call(HostDerivatives);
        b.call(HostZeroCrossings);
        b.call(HostUpdate);
    }
    b.call(HostTerminate);
    counting = false;
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
