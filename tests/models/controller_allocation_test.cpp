// The controller block allocates nothing from the heap in its block calls
// once it is initialised: malloc and friends are interposed and counted while
// the loaded library runs tap-changer cycles and limiter switches.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "controller_model.h"
#include "host_console.h"
#include "loaded_block.h"

namespace {

using namespace controller;

TEST(ControllerAllocation, NoneInBlockCallsAfterInitialisation)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_CONTROLLER_BLOCK));
    hostConsoleSetEcho(nullptr);
    auto get = reinterpret_cast<void (*)(double*, double*, void*)>(
        dlsym(b.library, "getModelDefaults"));
    ASSERT_NE(get, nullptr);
    std::vector<double> p(NumParameters), x(NumStates);
    get(x.data(), p.data(), nullptr);
    p[P::Delay(1)] = p[P::Delay(2)] = p[P::Delay(3)] = 2.0;
    b.start(p);
    for (int k = 1; k <= 3; ++k) b.inputs[U::TapVref(k)] = 1.0;
    b.inputs[U::Vload(1)] = 0.9;
    b.inputs[U::Vload(2)] = 1.1;
    b.inputs[U::Vload(3)] = 1.0;
    b.inputs[U::Vgen(1)] = 0.95;
    b.inputs[U::Vgen(2)] = 1.03;
    b.major(0.0);
    ASSERT_EQ(b.record.errorStatus, nullptr);

    allocationCountingStart();
    for (int n = 1; n <= 2000; ++n) {
        const double t = 0.01 * n;
        if (n == 1000) b.inputs[U::Vgen(1)] = 1.05;  // releases limiter 1
        b.major(t);
        b.record.majorTimeStep = 0;
        b.call(HostOutputs);
        b.call(HostDerivatives);
        b.call(HostZeroCrossings);
        b.call(HostUpdate);
        for (int m = 0; m < NumStates; ++m) b.states[m] += 0.01 * 0.2 * b.derivatives[m];
    }
    b.call(HostTerminate);
    const long allocations = allocationCountingStop();
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(b.outputs[Y::pos(1)], -1.0);  // the run did move the taps
    EXPECT_LT(b.outputs[Y::pos(2)], 3.0);
}

}  // namespace
