// Systems on both sides of the linear solver's two tolerances (2.2e-9, and
// 1e4 times that when the host's solver had a fixed step at the solver's
// first call), shared by the test binary of each tolerance. LAPACK is the
// oracle: DGECON places each matrix in its band, DGESV gives the LU answer
// and DGELSX, at the tolerance in force, the minimum-norm one with its rank
// and pivot tail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "lapack_oracles.h"
#include "solvers/linear_solver.h"

inline constexpr double kVariableStepTolerance = 2.220446049250313e-09;
inline constexpr double kFixedStepTolerance = 2.220446049250313e-05;

struct ToleranceBandCase {
    const char* name;
    std::vector<double> a;  // 2 x 2, by columns
    std::vector<double> b;
    double rcondLow, rcondHigh;  // DGECON's estimate lies in [low, high]
    bool minimumNormWithVariableStep;
    bool minimumNormWithFixedStep;
};

// A reciprocal condition equal to a tolerance is rejected (the LU factors
// are kept only above it); each band between and beyond the tolerances is
// narrow enough that a tolerance ten times too large or too small moves one
// of the cases to the other path.
inline const std::vector<ToleranceBandCase>& toleranceBandCases()
{
    static const std::vector<ToleranceBandCase> cases = {
        {"between the tolerances", {1.0, 1.0, 1.0, 1.0 + 4e-5}, {2.0, 2.0 + 2e-5}, 2.3e-6, 2.2e-5,
         false, true},
        {"at the fixed-step tolerance", {1.0, 0.0, 0.0, kFixedStepTolerance},
         {1.0, kFixedStepTolerance}, kFixedStepTolerance, kFixedStepTolerance, false, true},
        {"just above the fixed-step tolerance", {1.0, 0.0, 0.0, 1e-4}, {1.0, 1e-4}, 2.3e-5, 2.2e-4,
         false, false},
        {"just above the variable-step tolerance", {1.0, 0.0, 0.0, 1e-8}, {1.0, 1e-8}, 2.3e-9,
         2.2e-8, false, true},
        {"at the variable-step tolerance", {1.0, 0.0, 0.0, kVariableStepTolerance},
         {1.0, kVariableStepTolerance}, kVariableStepTolerance, kVariableStepTolerance, true,
         true},
    };
    return cases;
}

// Solves every case through linSysSolve and checks the path the tolerance in
// force chooses and its answer.
inline void expectToleranceBands(bool fixedStep)
{
    const double tol = fixedStep ? kFixedStepTolerance : kVariableStepTolerance;
    int n = 2, one = 1;
    for (const ToleranceBandCase& c : toleranceBandCases()) {
        SCOPED_TRACE(c.name);
        {
            std::vector<double> lu = c.a, work(8);
            std::vector<int> ipiv(2), iwork(2);
            int info = -1;
            double anorm = dlange_("1", &n, &n, lu.data(), &n, work.data(), 1), rcond = -1.0;
            dgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
            ASSERT_EQ(info, 0);
            dgecon_("1", &n, lu.data(), &n, &anorm, &rcond, work.data(), iwork.data(), &info, 1);
            ASSERT_GE(rcond, c.rcondLow);
            ASSERT_LE(rcond, c.rcondHigh);
        }
        const bool minimumNorm = fixedStep ? c.minimumNormWithFixedStep
                                           : c.minimumNormWithVariableStep;
        std::vector<double> a = c.a, x = c.b;
        std::vector<double> work(2 * 8, std::numeric_limits<double>::quiet_NaN());
        std::vector<int> iwork(5, -3);
        int system = 4, flags = 0, warnSwitch = 1, warnLevel = 80, state = 0, ierr = -1;
        double time = 1.25;
        ConsoleCapture console;
        linSysSolve(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch, &warnLevel,
                    work.data(), iwork.data(), &state, nullptr, &ierr);
        EXPECT_EQ(ierr, 0);
        const std::string text = console.take();

        std::vector<double> expected = c.b;
        std::string warning;
        if (!minimumNorm) {
            EXPECT_EQ(state, linSysLuValid);
            std::vector<double> f = c.a;
            std::vector<int> ipiv(2);
            int info = -1;
            dgesv_(&n, &one, f.data(), &n, ipiv.data(), expected.data(), &n, &info);
            EXPECT_EQ(info, 0);
        } else {
            EXPECT_EQ(state, linSysQrValid);
            std::vector<double> f = c.a, lwork(4 * n + 1);
            std::vector<int> jpvt(2, 0);
            int rank = -1, info = -1;
            dgelsx_(&n, &n, &one, f.data(), &n, expected.data(), &n, jpvt.data(), &tol, &rank,
                    lwork.data(), &info);
            EXPECT_EQ(info, 0);
            EXPECT_EQ(iwork[2], rank);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(iwork[3 + i], i + 1 == jpvt[1] && rank < n ? 1 : 0) << i;
            if (rank < n)
                warning = "... System of equations is singular at Time = 1.25\n"
                          "...    Linear system of equations number = 4\n"
                          "...    Variables X(i) which cannot be uniquely computed:\n"
                          "... " + std::to_string(jpvt[1]) + "\n"
                          "... Simulation continues with minimum norm solution.\n";
        }
        EXPECT_EQ(text, warning);
        const double scale = std::max(std::fabs(expected[0]), std::fabs(expected[1]));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12 * scale) << i;
    }
}

// A singular system off its matrix's range by d: A = [[1, 1], [1, 1]] and
// b = (2, 2 + d). The minimum-norm answer leaves the residual (-d/2, d/2),
// which linSysSolve checks; the older core checks Q'b's component beyond
// the rank, d/sqrt(2), against its own tolerance (the variable-step one
// always). Each is put a fifth inside and a quarter outside its tolerance:
// only outside is the system inconsistent, and the solve fails.
inline void expectConsistencyBands(bool fixedStep)
{
    const double solveTol = fixedStep ? kFixedStepTolerance : kVariableStepTolerance;
    for (bool older : {false, true}) {
        for (double ratio : {0.8, 1.25}) {
            SCOPED_TRACE(std::string(older ? "linSysSolveMinNorm" : "linSysSolve") + " at " +
                         std::to_string(ratio) + " of the tolerance");
            const double d = older ? std::sqrt(2.0) * ratio * kVariableStepTolerance
                                   : 2.0 * ratio * solveTol;
            std::vector<double> a = {1.0, 1.0, 1.0, 1.0}, x = {2.0, 2.0 + d};
            const double minimumNorm = (x[0] + x[1]) / 4;
            std::vector<double> work(2 * 8, std::numeric_limits<double>::quiet_NaN());
            std::vector<int> iwork(5, -3);
            int system = 4, flags = 0, n = 2, warnSwitch = 0, warnLevel = 0, state = 0, ierr = -1;
            double time = 1.25;
            ConsoleCapture console;
            if (older)
                linSysSolveMinNorm(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch,
                                   &warnLevel, work.data(), iwork.data(), &ierr);
            else
                linSysSolve(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch,
                            &warnLevel, work.data(), iwork.data(), &state, nullptr, &ierr);
            console.take();
            EXPECT_EQ(ierr, ratio > 1 ? 1 : 0);
            if (ratio < 1)
                for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], minimumNorm, 1e-15) << i;
        }
    }
}
