// The plant block allocates nothing from the heap in its block calls once it
// is initialised: malloc and friends are interposed here and counted while
// the loaded library runs a scenario with input steps and tie trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "allocation_counter.h"
#include "host_console.h"
#include "loaded_block.h"
#include "plant_slots.h"

namespace {

using namespace plant;

TEST(PlantAllocation, NoneInBlockCallsAfterInitialisation)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_PLANT_BLOCK));
    hostConsoleSetEcho(nullptr);
    std::vector<double> p(DefaultParameters, DefaultParameters + NumParameters);
    b.start(p);
    b.inputs[U::ShuntOn(1)] = b.inputs[U::ShuntOn(2)] = b.inputs[U::ShuntOn(3)] = 1.0;
    b.inputs[U::Efd(1)] = 1.5578;
    b.inputs[U::Efd(2)] = 1.6254;
    b.major(0.0);
    ASSERT_EQ(b.record.errorStatus, nullptr);

    allocationCountingStart();
    for (int n = 1; n <= 2000; ++n) {
        double t = 0.01 * n;
        if (n == 500) b.inputs[U::LoadStep(3)] = -5.0;
        if (n == 1000) b.inputs[U::faulted(1)] = 1.0;
        if (n == 1500) b.inputs[U::faulted(3)] = 2.0;
        b.inputs[U::Efd(1)] = 1.5578 + 0.05 * std::sin(0.01 * n);
        b.major(t);
        b.record.majorTimeStep = 0;
        b.call(HostOutputs);
        b.call(HostDerivatives);
        b.call(HostZeroCrossings);
        b.call(HostUpdate);
        for (double& x : b.states) x += 0.001 * 0.01;
    }
    b.call(HostTerminate);
    long allocations = allocationCountingStop();
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
