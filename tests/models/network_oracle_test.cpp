// The model's initial operating point against an independent nodal solution
// of the same network (network_oracle.py, scipy's hybrid method on the bus
// voltages).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "network_test_support.h"

namespace {

using namespace whole;

struct OracleCase {
    const char* name;
    std::vector<std::pair<int, double>> parameters;
    std::vector<std::pair<int, double>> inputs;
    int upLimit[2];
    double outputs[10];  // Y[0..9]
};

const OracleCase oracleCases[] = {
#include "network_oracle_cases.inc"
};

TEST(NetworkOracle, InitialOperatingPointMatchesTheNodalSolution)
{
    for (const OracleCase& c : oracleCases) {
        SCOPED_TRACE(c.name);
        networktest::WholeRun run;
        for (auto [i, v] : c.parameters) run.p[i] = v;
        for (auto [i, v] : c.inputs) run.u[i] = v;
        ASSERT_EQ(run.start(), 0);
        EXPECT_EQ(run.y[Y::up_limit(1)], c.upLimit[0]);
        EXPECT_EQ(run.y[Y::up_limit(2)], c.upLimit[1]);
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(run.y[i], c.outputs[i], 1e-8) << "Y[" << i << "]";
    }
}

}  // namespace
