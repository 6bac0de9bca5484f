// Counts heap allocations while block calls run: after initialisation a block
// call allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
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

// The delay scenario stores and looks up at every call, stepping back in time
// as a variable-step integrator does; its rings come from the initial call.
TEST(Allocation, NoneInDelayAndDerivativeCallsAfterTheInitialCall)
{
    for (double records : {0.0, 1.0}) {
        LoadedBlock b;
        ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
        hostConsoleSetEcho(nullptr);
        std::vector<double> p(demo::NumParameters, 0.0);
        p[demo::ParScenario] = demo::ScenarioDelays;
        p[demo::ParRate] = 1.0;
        p[demo::ParDelayTime] = 0.5;
        p[demo::ParDelayBuffer] = 1000.0;
        p[demo::ParDelayRecords] = records;
        p[demo::ParThreshold] = 1e30;
        p[demo::ParEventTime] = 1e30;
        b.start(p);
        b.major(0.0);

        allocationCountingStart();
        for (int n = 1; n <= 5000; ++n) {
            double t = 0.001 * n;
            b.inputs[0] = std::sin(t);
            b.states[0] = t + 0.0004;
            b.record.time = t + 0.0004;  // a trial step, then rejected
            b.record.majorTimeStep = 0;
            b.call(HostOutputs);
            b.call(HostDerivatives);
            b.states[0] = t;
            b.major(t);
            b.call(HostZeroCrossings);
        }
        b.call(HostTerminate);
        long allocations = allocationCountingStop();
        EXPECT_EQ(b.record.errorStatus, nullptr) << b.record.errorStatus;
        EXPECT_EQ(allocations, 0) << "records " << records;
        EXPECT_NEAR(b.outputs[demo::OutDelayedX], 5.0 - 0.5, 1e-9);
        EXPECT_NEAR(b.outputs[demo::OutInputSlope], std::cos(5.0), 1e-3);
    }
}

}  // namespace
