// The linear solver's tolerance with a fixed-step host solver: set at the
// solver's first call in the life of the process, so this binary sets the
// block's fixed-step flag before any test runs.
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "core/block_state.h"
#include "solvers/linear_solver.h"
#include "tolerance_bands.h"

namespace {

const int kFixedStepAtLoad = (fixedStepSolverFlag = 1);

struct Diagonal {
    std::vector<double> a = {1.0, 0.0, 0.0, 1e-6};  // reciprocal condition 1e-6
    std::vector<double> work = std::vector<double>(2 * 8 + 4);
    std::vector<int> iwork = std::vector<int>(5);
    int state = 0;
    int solve(std::vector<double>& x)
    {
        int system = 1, flags = 0, n = 2, warnSwitch = 1, warnLevel = 80, ierr = -1;
        double time = 0.5;
        linSysSolve(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch, &warnLevel,
                    work.data(), iwork.data(), &state, nullptr, &ierr);
        return ierr;
    }
};

// With the tolerance 2.2e-5 the LU factors of diag(1, 1e-6) are rejected and
// the rank-revealing path finds rank 1, so b = (1, 1) is inconsistent; the
// tolerance stays when the flag is cleared afterwards.
TEST(LinearSolverFixedStep, ToleranceIsTenThousandTimesLarger)
{
    ASSERT_EQ(kFixedStepAtLoad, 1);
    const std::string failure = "Residual component 2 of system 1 is 1.000000e+00\n"
                                " \n"
                                "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 0.5\n"
                                "   linear system of equations number = 1\n"
                                " \n";
    for (int flag : {1, 0}) {
        fixedStepSolverFlag = flag;
        Diagonal d;
        std::vector<double> x = {1.0, 1.0};
        ConsoleCapture console;
        EXPECT_EQ(d.solve(x), 1) << flag;
        EXPECT_EQ(d.state, linSysQrValid);
        EXPECT_EQ(x, (std::vector<double>{1.0, 0.0}));
        EXPECT_EQ(console.take(), failure);
    }
}

// With the larger tolerance a reciprocal condition between 2.2e-6 and 2.2e-5
// (and one exactly at 2.2e-5) takes the minimum-norm path, one above it
// still the LU path.
TEST(LinearSolverFixedStep, ToleranceBands) { expectToleranceBands(true); }

// A residual just inside or outside the larger tolerance; the older driver
// keeps its own.
TEST(LinearSolverFixedStep, ConsistencyBands) { expectConsistencyBands(true); }

// The older driver keeps its own tolerance, without the fixed-step factor.
TEST(LinearSolverFixedStep, OlderDriverIsUnaffected)
{
    std::vector<double> a = {1.0, 0.0, 0.0, 1e-6}, x = {1.0, 1.0}, work(12);
    std::vector<int> iwork(4);
    int system = 1, flags = 0, n = 2, warnSwitch = 1, warnLevel = 80, ierr = -1;
    double time = 0.0;
    ConsoleCapture console;
    linSysSolveMinNorm(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch, &warnLevel,
                       work.data(), iwork.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(console.take(), "");
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1e6, 1e-9);
}

}  // namespace
