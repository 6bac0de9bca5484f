// Counts heap allocations while block calls run: after initialisation a block
// call allocates nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "allocation_counter.h"
#include "demo_model.h"
#include "host_console.h"
#include "loaded_block.h"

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

    // The counter sees an allocation made in this process.
    allocationCountingStart();
    void* volatile probe = std::malloc(16);
    std::free(probe);
    ASSERT_EQ(allocationCountingStop(), 1);

    allocationCountingStart();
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
    long allocations = allocationCountingStop();
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
