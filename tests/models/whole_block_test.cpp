// The plovix-whole block library as a host loads it: its defaults entry, and
// no heap allocation in block calls after initialisation (malloc and friends
// are interposed here; the library's calls resolve to them).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "allocation_counter.h"
#include "host_console.h"
#include "loaded_block.h"
#include "whole_slots.h"

namespace {

using DefaultsFunction = void(double*, double*, void*);

// Prefills the states with 1.0, so the check for 0.0 proves that the function wrote them.
// Parameters start at 0.0 and are left for the caller to check. A missing symbol is reported here
// and shows again in the state checks.
std::vector<double> blockDefaults(LoadedBlock& b)
{
    auto* defaults = reinterpret_cast<DefaultsFunction*>(dlsym(b.library, "getModelDefaults"));
    EXPECT_NE(defaults, nullptr);
    std::vector<double> p(whole::NumParameters, 0.0), x(whole::NumStates, 1.0);
    if (defaults) defaults(x.data(), p.data(), nullptr);
    for (double v : x) EXPECT_EQ(v, 0.0);
    return p;
}

TEST(WholeBlock, DeclaresItsSizesAndExportsItsDefaults)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_WHOLE_BLOCK));
    hostConsoleSetEcho(nullptr);
    std::vector<double> p = blockDefaults(b);
    EXPECT_EQ(p[whole::P::Vsrc], 1.03);
    EXPECT_EQ(p[whole::P::pos0(1)], -1.0);
    b.start(p);
    EXPECT_EQ(b.record.sizes.numContinuousStates, 3);
    EXPECT_EQ(b.record.sizes.numInputs, 12);
    EXPECT_EQ(b.record.sizes.numOutputs, 27);
    EXPECT_EQ(b.record.sizes.numNonsampledZeroCrossings, 45);
    EXPECT_EQ(b.record.sizes.numRealWork, 12 + 3 + 27 + 213 + 44 + 7);
}

TEST(WholeBlock, NoAllocationInBlockCallsAfterInitialisation)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_WHOLE_BLOCK));
    hostConsoleSetEcho(nullptr);
    b.start(blockDefaults(b));
    for (int k = 1; k <= 3; ++k) {
        b.inputs[whole::U::ShuntOn(k)] = 1.0;
        b.inputs[whole::U::TapVref(k)] = 1.03;  // the tap changers act
    }
    // The first major step runs before counting starts, so its allocations are not held against
    // the block.
    b.major(0.0);

    allocationCountingStart();
    // 2000 steps of 0.05 s reach t = 100 s, long enough for the tap changers' 30 s default delay
    // to run out.
    for (int n = 1; n <= 2000; ++n) {
        double t = 0.05 * n;
        b.major(t);
        // Repeats the outputs as a minor step and adds the derivative and zero-crossing calls, so
        // these paths are counted too.
        b.record.majorTimeStep = 0;
        b.call(HostOutputs);
        b.call(HostDerivatives);
        b.call(HostZeroCrossings);
    }
    b.call(HostTerminate);
    // Counting ends before the expectations, so memory the test framework takes for itself cannot
    // enter the result.
    long allocations = allocationCountingStop();
    // An error would mean that the loop did not exercise the normal paths, and a count of zero
    // would then say little.
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
