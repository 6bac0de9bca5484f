// A block whose model calls LAPACK, loaded the way a host loads it, in a
// process that defines no argument-error routine of its own: an illegal
// argument comes back as info, and the process goes on. (The reference
// routine prints and stops the process with status 0, so the call runs in a
// child whose exit code says how far it got.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "loaded_block.h"

namespace {

enum : int { ExitLoadFailed = 2, ExitSurvived = 3, ExitWrongResult = 4 };

[[noreturn]] void evaluateTheBlock()
{
    LoadedBlock b;
    if (!b.load(PLOVIX_LAPACK_PROBE_BLOCK)) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::_Exit(ExitLoadFailed);
    }
    b.start({0.0});
    b.major(0.0);
    std::fflush(stdout);
    bool right = b.record.errorStatus == nullptr && b.outputs.size() == 3 &&
                 b.outputs[0] == -1.0 && std::fabs(b.outputs[1] - 0.8) < 1e-15 &&
                 std::fabs(b.outputs[2] - 1.4) < 1e-15;
    std::_Exit(right ? ExitSurvived : ExitWrongResult);
}

TEST(BlockLapack, IllegalArgumentReturnsInsideTheBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(evaluateTheBlock(), ::testing::ExitedWithCode(ExitSurvived), "");
}

}  // namespace
