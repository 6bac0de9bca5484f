// The whole block allocates nothing in its block calls after initialisation,
// through network solves, limiter changes and tap moves. malloc and friends
// are interposed here; the block library's calls resolve to them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "allocation_counter.h"
#include "host_console.h"
#include "loaded_block.h"

namespace {

TEST(WholeAllocation, NoneInBlockCallsAfterInitialisation)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_WHOLE_BLOCK));
    hostConsoleSetEcho(nullptr);
    using Defaults = void(double*, double*, void*);
    auto* defaults = reinterpret_cast<Defaults*>(dlsym(b.library, "getModelDefaults"));
    ASSERT_NE(defaults, nullptr);
    std::vector<double> p(117), x(3);
    defaults(x.data(), p.data(), nullptr);
    b.start(p);
    // Shunts off: G3's limiter engages near 23 s and tap 3 moves at 31 s.
    for (int k = 6; k <= 8; ++k) b.inputs[k] = 1.0;
    b.major(0.0);

    allocationCountingStart();
    const double h = 0.05;
    for (int n = 1; n <= 800; ++n) {
        b.record.majorTimeStep = 0;
        b.record.time = h * (n - 1);
        b.call(HostDerivatives);
        for (std::size_t i = 0; i < b.states.size(); ++i) b.states[i] += h * b.derivatives[i];
        b.record.time = h * n;
        b.call(HostOutputs);
        b.call(HostZeroCrossings);
        b.major(h * n);
        b.call(HostUpdate);
    }
    long allocations = allocationCountingStop();
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(b.outputs[26], 1.0);  // up_limit[2]
    EXPECT_EQ(b.outputs[12], 4.0);  // pos[3]
    EXPECT_EQ(allocations, 0);
    b.call(HostTerminate);
}

}  // namespace
