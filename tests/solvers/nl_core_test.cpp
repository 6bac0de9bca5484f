// Stages of the hybrid core, driven by a scripted caller: scales and step
// bound, rejections, failed evaluations, numeric Jacobians, terminations,
// the singular-point escape and its back-off, bounded starts and restarts,
// and the diagnostic line search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "core/block_types.h"
#include "capture.h"
#include "nl_caller.h"
#include "solvers/nl_hybrid_core.h"
#include "solvers/nl_norms.h"
#include "solvers/nonlinear_solver.h"

namespace {

const double kSqrtEps = std::sqrt(2.220446049250313e-16);

// f = A x - b with A = [[2, 1], [1, 3]], b = (3, 5).
void linear2(int, const double* x, double* f, double* J)
{
    f[0] = 2.0 * x[0] + x[1] - 3.0;
    f[1] = x[0] + 3.0 * x[1] - 5.0;
    if (!J) return;
    J[0] = 2.0;
    J[1] = 1.0;
    J[2] = 1.0;
    J[3] = 3.0;
}

// Rosenbrock's residuals: a curved valley that takes several steps.
void rosenbrock2(int, const double* x, double* f, double* J)
{
    f[0] = 1.0 - x[0];
    f[1] = 10.0 * (x[1] - x[0] * x[0]);
    if (!J) return;
    J[0] = -1.0;
    J[1] = -20.0 * x[0];
    J[2] = 0.0;
    J[3] = 10.0;
}

// f = (x1^2 - 1, x2 - 1): singular Jacobian on x1 = 0.
void singularAtZero(int, const double* x, double* f, double* J)
{
    f[0] = x[0] * x[0] - 1.0;
    f[1] = x[1] - 1.0;
    if (!J) return;
    J[0] = 2.0 * x[0];
    J[1] = 0.0;
    J[2] = 0.0;
    J[3] = 1.0;
}

// f = (x2 - 1, x2 + 1): the Jacobian's first column is zero everywhere, and
// there is no root.
void zeroColumn(int, const double* x, double* f, double* J)
{
    f[0] = x[1] - 1.0;
    f[1] = x[1] + 1.0;
    if (!J) return;
    J[0] = 0.0;
    J[1] = 0.0;
    J[2] = 1.0;
    J[3] = 1.0;
}

// f = (x1^2, x2 - 1 + 10 [x1 > 0]): moving x1 off 0 makes the Jacobian
// regular but the residual worse.
void jumpAtZero(int, const double* x, double* f, double* J)
{
    f[0] = x[0] * x[0];
    f[1] = x[1] - 1.0 + (x[0] > 0.0 ? 10.0 : 0.0);
    if (!J) return;
    J[0] = 2.0 * x[0];
    J[1] = 0.0;
    J[2] = 0.0;
    J[3] = 1.0;
}

struct TraceFlags {
    explicit TraceFlags(int flags) { logFlags = flags; }
    ~TraceFlags() { logFlags = 0; }
};

TEST(NlCore, ScalesAndFirstStepBound)
{
    NlCaller c(2, linear2);
    const double nominal[2] = {2.0, 0.5};
    c.nominal = nominal;
    c.x = {1.0, -1.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    // rowScale_i = 1 / (1 + sum_j |J_ij| (|x_j| + nominal_j)).
    EXPECT_DOUBLE_EQ(c.rowScale()[0], 1.0 / (1.0 + 2.0 * 3.0 + 1.0 * 1.5));
    EXPECT_DOUBLE_EQ(c.rowScale()[1], 1.0 / (1.0 + 1.0 * 3.0 + 3.0 * 1.5));
    // diag_j = 1 / (|x_j| + nominal_j), from the point of the Jacobian.
    EXPECT_DOUBLE_EQ(c.diag()[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.diag()[1], 1.0 / 1.5);
    // First step: the Newton step (it fits the bound 100); delta := pnorm.
    EXPECT_NEAR(c.x[0], 0.8, 1e-14);
    EXPECT_NEAR(c.x[1], 1.4, 1e-14);
    double pnorm = std::hypot(-0.2 / 3.0, 2.4 / 1.5);
    EXPECT_NEAR(c.work[4], pnorm, 1e-14);
    EXPECT_EQ(c.work[1], c.work[4]);
    // While the trial is out: wa3 holds the point, wa4 its scaled residual.
    const double* wa3 = c.work.data() + 20 + 4 * 2;
    const double* wa4 = c.work.data() + 20 + 5 * 2;
    EXPECT_EQ(wa3[0], 1.0);
    EXPECT_EQ(wa3[1], -1.0);
    EXPECT_DOUBLE_EQ(wa4[0], (2.0 - 1.0 - 3.0) * c.rowScale()[0]);
    // The row scales are recomputed at a new Jacobian, not kept.
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
}

TEST(NlCore, RejectedStepsForceANewJacobianOnlyAtTheSecond)
{
    NlCaller c(2, linear2);
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    std::vector<int> codes{c.call()};
    const std::vector<double> rBefore(c.r(), c.r() + 3);
    for (int k = 0; k < 5; ++k) {
        if (c.request == nlEvalResidualJacobian) {
            c.answer();
        } else {
            c.f = {1e6, 1e6};  // ten and more times worse: rejected, no update
        }
        codes.push_back(c.call());
        if (k == 0) {
            // After a trial ten times worse the factor is unchanged.
            EXPECT_EQ(std::vector<double>(c.r(), c.r() + 3), rBefore);
            EXPECT_EQ(c.iwork[8], 1);  // ncfail
        }
    }
    EXPECT_EQ(codes, (std::vector<int>{4, 4, 2, 4, 4, 4}));
}

TEST(NlCore, FailedTrialRestoresThePointAndShrinksTheStep)
{
    TraceFlags trace(LogSolverTrace | LogSolverIterates);
    ConsoleCapture console;
    NlCaller c(2, rosenbrock2);
    c.x = {-1.2, 1.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    const std::vector<double> trial = c.x;
    const double delta = c.work[1];
    const double fnorm = c.work[2];
    const std::vector<double> rBefore(c.r(), c.r() + 3);
    std::vector<double> fScaled(c.work.begin() + 20 + 5 * 2, c.work.begin() + 20 + 6 * 2);
    console.take();
    c.f = {NAN, NAN};
    c.request += nlEvalFailedOffset;
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_NE(console.take().find("Handled error by setting error to max\n"), std::string::npos);
    EXPECT_EQ(c.work[3], giant);               // fnorm1
    EXPECT_EQ(c.work[2], fnorm);               // fnorm of the point kept
    EXPECT_EQ(c.work[1], 0.5 * delta);         // delta halved
    EXPECT_LE(c.work[4], 0.5 * delta * (1 + 1e-12));  // the new step fits
    EXPECT_NE(c.x, trial);
    // The point the new trial comes from is the start, with its residual.
    const double* wa3 = c.work.data() + 20 + 4 * 2;
    EXPECT_EQ(wa3[0], -1.2);
    EXPECT_EQ(wa3[1], 1.0);
    const double* wa4 = c.work.data() + 20 + 5 * 2;
    EXPECT_EQ(wa4[0], fScaled[0]);
    EXPECT_EQ(wa4[1], fScaled[1]);
    // No rank-one update from the failed trial.
    EXPECT_EQ(std::vector<double>(c.r(), c.r() + 3), rBefore);
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    EXPECT_NEAR(c.x[0], 1.0, 1e-9);
}

TEST(NlCore, FailedJacobianIsFormedByDifferences)
{
    NlCaller c(2, rosenbrock2);
    const double nominal[2] = {3.0, 0.5};
    c.nominal = nominal;
    c.x = {-1.2, 1.0};
    c.request = nlStartFresh;
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalResidualJacobian);
    c.answer();  // residual evaluated, Jacobian "failed"
    c.request += nlEvalFailedOffset;
    const int nfev = c.iwork[0];
    const std::vector<double> base = c.x;
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    EXPECT_EQ(c.x[0], base[0] + kSqrtEps * 3.0);  // max(|x|, nominal) = 3
    EXPECT_EQ(c.x[1], base[1]);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    EXPECT_EQ(c.x[0], base[0]);
    EXPECT_EQ(c.x[1], base[1] + kSqrtEps * 1.0);
    c.answer();
    EXPECT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(c.iwork[0], nfev + 2);
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    EXPECT_NEAR(c.x[1], 1.0, 1e-9);
}

TEST(NlCore, CentralDifferencesAfterSlowProgress)
{
    NlCaller c(2, rosenbrock2);
    c.type = nlJacobianNumeric;
    c.x = {-1.2, 1.0};
    c.request = nlStartFresh;
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.iwork[11] = 6;  // nslow2 > 5
    c.answer();
    const std::vector<double> base = c.x;
    const double h0 = 1e-6 * 1.2, h1 = 1e-6 * 1.0;
    const double expected[4][2] = {{base[0] + h0, base[1]},
                                   {base[0] - h0, base[1]},
                                   {base[0], base[1] + h1},
                                   {base[0], base[1] - h1}};
    for (const auto& point : expected) {
        ASSERT_EQ(c.call(), nlEvalDifferencePoint);
        EXPECT_EQ(c.x[0], point[0]);
        EXPECT_EQ(c.x[1], point[1]);
        c.answer();
    }
    EXPECT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(c.iwork[0], 1 + 2);  // n per Jacobian, though 2n evaluations
}

TEST(NlCore, FailedDifferencePointEndsAtTheBasePoint)
{
    ConsoleCapture console;
    NlCaller c(2, rosenbrock2);
    c.type = nlJacobianNumeric;
    c.x = {-1.2, 1.0};
    c.request = nlStartFresh;
    c.call();
    c.answer();
    const std::vector<double> fBase = c.f;
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    c.f = {NAN, NAN};
    c.request += nlEvalFailedOffset;
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.x, (std::vector<double>{-1.2, 1.0}));
    EXPECT_EQ(c.f, fBase);
    EXPECT_NE(console.take().find("   Iteration is not making good progress.\n"), std::string::npos);
}

TEST(NlCore, Terminations)
{
    struct Case {
        const char* what;
        int nfevBefore;       // -1: leave
        int nslow1Before;     // -1: leave
        int nslow2Before;     // -1: leave
        double deltaBefore;   // < 0: leave
        double tol1;
        double x0;
        int expectedInfo;
        const char* traceLine;
    } cases[] = {
        {"call limit", 299, -1, -1, -1.0, 1e-12, -1.2, 2, nullptr},
        {"call limit within tolA", 299, -1, -1, -1.0, 0.1, 0.99, 1, nullptr},
        {"slow steps", -1, 44, -1, -1.0, 1e-12, -1.2, 4, "Too many slow iterations with no progress\n"},
        {"slow Jacobians", -1, -1, 9, -1.0, 1e-12, -1.2, 4, "Too many Jacobians due to slow iterations\n"},
        {"step bound", -1, -1, -1, 1e-300, 1e-12, -1.2, 3, "Cannot reach precision since step bound is "},
    };
    for (const Case& k : cases) {
        TraceFlags trace(LogSolverTrace);
        ConsoleCapture console;
        NlCaller c(2, rosenbrock2);
        c.flags = LogQuiet;
        c.tol1 = k.tol1;
        c.tol2 = 1e-14;
        c.x = {k.x0, 1.0};
        c.startWithJacobian();
        ASSERT_EQ(c.call(), nlEvalTrialPoint);
        if (k.nfevBefore >= 0) c.iwork[0] = k.nfevBefore;
        if (k.nslow1Before >= 0) c.iwork[10] = k.nslow1Before;
        if (k.nslow2Before >= 0) c.iwork[11] = k.nslow2Before;
        if (k.deltaBefore >= 0) {
            c.work[1] = k.deltaBefore;
            c.work[4] = 0.0;
        }
        c.f = c.work[2] > 0 ? std::vector<double>{10.0, 10.0} : c.f;  // no progress
        if (k.expectedInfo == 1) c.answer();
        c.call();
        // With the trace, a failure runs the line search first.
        int probes = 0;
        while (c.request == nlEvalLineSearchPoint && probes < 1000) {
            c.answer();
            c.call();
            ++probes;
        }
        EXPECT_EQ(c.request, nlDone) << k.what;
        EXPECT_EQ(c.info, k.expectedInfo) << k.what;
        std::string text = console.take();
        if (k.traceLine) {
            EXPECT_NE(text.find(k.traceLine), std::string::npos) << k.what;
        }
        if (k.expectedInfo != 1) {
            EXPECT_GE(probes, 10) << k.what;
        }
    }
}

TEST(NlCore, SingularJacobianEscapeMovesOneVariable)
{
    NlCaller c(2, singularAtZero);
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalResidual);
    EXPECT_EQ(c.x[0], 1e-5);
    EXPECT_EQ(c.x[1], 0.0);
    EXPECT_EQ(c.iwork[18], 1);
    c.answer();
    EXPECT_EQ(c.call(), nlEvalResidualJacobian);
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    EXPECT_EQ(c.iwork[18], 0);
    EXPECT_NEAR(std::fabs(c.x[0]), 1.0, 1e-9);
    EXPECT_NEAR(c.x[1], 1.0, 1e-9);
}

TEST(NlCore, EscapeTriesEveryVariableAndFactorThenGivesUp)
{
    NlCaller c(2, zeroColumn);
    c.flags = LogQuiet;
    c.x = {0.0, 0.5};
    c.startWithJacobian();
    std::vector<std::vector<double>> moves;
    c.call();
    while (c.request == nlEvalResidual || c.request == nlEvalResidualJacobian) {
        if (c.request == nlEvalResidual) moves.push_back(c.x);
        if (moves.size() == 21) break;
        c.answer();
        c.call();
    }
    ASSERT_EQ(moves.size(), 21u);
    const double factors[10] = {1e-5, -1e-5, 1e-4, -1e-4, 1e-3, -1e-3, 0.01, -0.01, 0.1, -0.1};
    for (int m = 0; m < 20; ++m) {
        int k = m % 2;
        double p = factors[m / 2];
        std::vector<double> expected{0.0, 0.5};
        expected[k] += p * 1.0;  // max(|x_k|, 1) = 1
        // Each move is undone by subtracting it again: exact up to rounding.
        EXPECT_NEAR(moves[m][0], expected[0], 1e-15) << m;
        EXPECT_NEAR(moves[m][1], expected[1], 1e-15) << m;
        EXPECT_NE(moves[m][k], k == 0 ? 0.0 : 0.5);
    }
    // Given up: back at the start, where the solve goes on with the factor.
    EXPECT_NEAR(moves[20][0], 0.0, 1e-15);
    EXPECT_NEAR(moves[20][1], 0.5, 1e-15);
    EXPECT_EQ(c.iwork[18], -1);
    c.answer();
    c.call();
    c.runToEnd(100000);
    EXPECT_EQ(c.request, nlDone);
    EXPECT_TRUE(c.info >= 2 && c.info <= 4) << c.info;
    EXPECT_EQ(c.ierr, 1);
    EXPECT_TRUE(std::isfinite(c.x[0]) && std::isfinite(c.x[1]));
}

TEST(NlCore, BackoffHalvesTheMoveToTheFloor)
{
    TraceFlags trace(LogSolverTrace | LogSolverIterates);
    ConsoleCapture console;
    NlCaller c(2, jumpAtZero);
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalResidual);
    EXPECT_EQ(c.x[0], 1e-5);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalResidualJacobian);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalBackoffPoint);
    EXPECT_NE(console.take().find("Have found non-singular matrix, but larger error\n"),
              std::string::npos);
    std::vector<double> path{c.x[0]};
    int backoffs = 1;
    while (c.request == nlEvalBackoffPoint && backoffs < 100) {
        if (backoffs == 3) {
            c.request += nlEvalFailedOffset;  // a failed back-off point: keep halving
        } else {
            c.answer();
        }
        c.call();
        if (c.request == nlEvalBackoffPoint) {
            path.push_back(c.x[0]);
            ++backoffs;
        }
        EXPECT_EQ(c.x[1], 0.0);
    }
    // Each point halves the move towards 0, down to 1e-14 relative.
    EXPECT_EQ(path[0], 5e-6);
    for (std::size_t k = 1; k < path.size(); ++k) EXPECT_DOUBLE_EQ(path[k], path[k - 1] / 2);
    EXPECT_EQ(backoffs, 30);
    // Given up: a new Jacobian at the last point.
    EXPECT_EQ(c.request, nlEvalResidualJacobian);
    EXPECT_EQ(c.iwork[18], -1);
}

TEST(NlCore, BoundedStartTakesAtMostItsSteps)
{
    // -12: one step, not evaluated.
    NlCaller c(2, linear2);
    c.x = {0.0, 0.0};
    c.startWithJacobian(-12);
    const std::vector<double> f0 = c.f;
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 1);
    EXPECT_EQ(c.ierr, 0);
    EXPECT_NEAR(c.x[0], 0.8, 1e-14);
    EXPECT_NEAR(c.x[1], 1.4, 1e-14);
    // f holds the row-scaled residual of the start.
    EXPECT_EQ(c.f[0], f0[0] * c.rowScale()[0]);
    EXPECT_EQ(c.f[1], f0[1] * c.rowScale()[1]);

    // -14: three steps; codes count down.
    NlCaller d(2, rosenbrock2);
    d.x = {-1.2, 1.0};
    d.startWithJacobian(-14);
    std::vector<int> codes{d.call()};
    for (int code : d.runToEnd()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{12, 11, 0}));
    EXPECT_EQ(d.info, 1);

    // A failed bounded trial is a rejected step and the count goes on.
    NlCaller e(2, rosenbrock2);
    e.x = {-1.2, 1.0};
    e.startWithJacobian(-15);
    ASSERT_EQ(e.call(), 13);
    const int nfev = e.iwork[0];
    e.request += nlEvalFailedOffset;
    EXPECT_EQ(e.call(), 12);
    EXPECT_EQ(e.iwork[0], nfev + 1);
    const double* wa3 = e.work.data() + 20 + 4 * 2;
    EXPECT_EQ(wa3[0], -1.2);
    EXPECT_EQ(wa3[1], 1.0);
}

TEST(NlCore, RestartFromFactors)
{
    NlCaller c(2, rosenbrock2);
    c.x = {-1.2, 1.0};
    c.startWithJacobian();
    c.call();
    c.runToEnd();
    ASSERT_EQ(c.info, 1);
    const std::vector<double> rowScale(c.rowScale(), c.rowScale() + 2);
    // A nearby problem solved again from the kept factors.
    c.x = {1.01, 1.02};
    rosenbrock2(2, c.x.data(), c.f.data(), nullptr);
    c.request = nlRestartFromFactors;
    const int residualsBefore = c.residualCounts[0], jacobiansBefore = c.jacobianCounts[0];
    EXPECT_EQ(c.call(), nlEvalTrialPoint);  // no new Jacobian
    EXPECT_EQ(std::vector<double>(c.rowScale(), c.rowScale() + 2), rowScale);
    EXPECT_EQ(c.residualCounts[0], residualsBefore + 1);
    EXPECT_EQ(c.jacobianCounts[0], jacobiansBefore);
    EXPECT_EQ(c.iwork[0], 1);
    EXPECT_LE(c.work[1], 100.0);  // bound reset to 100, then the step's norm
    const int jacobians = c.jacobianCounts[0];
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    EXPECT_NEAR(c.x[0], 1.0, 1e-8);
    EXPECT_EQ(c.iwork[1], c.jacobianCounts[0] - jacobians);

    // -21: one step, not evaluated.
    c.x = {1.01, 1.02};
    rosenbrock2(2, c.x.data(), c.f.data(), nullptr);
    c.request = -21;
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 1);
}

TEST(NlCore, TypeThreeRestartDoesNotTakeQAsTheJacobian)
{
    NlCaller c(2, rosenbrock2);
    c.type = nlJacobianFirstSupplied;
    c.x = {-1.2, 1.0};
    c.startWithJacobian();
    EXPECT_EQ(c.call(), nlEvalTrialPoint);  // the caller's Jacobian was taken
    c.runToEnd();
    ASSERT_EQ(c.info, 1);
    c.x = {0.5, 0.5};
    rosenbrock2(2, c.x.data(), c.f.data(), nullptr);
    c.request = nlRestartFromFactors;
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    c.f = {1e6, 1e6};
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    c.f = {1e6, 1e6};
    // Two rejections: a new Jacobian, formed by differences.
    EXPECT_EQ(c.call(), nlEvalDifferencePoint);
}

TEST(NlCore, LineSearchAfterAFailure)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.flags = LogQuiet;
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    const std::vector<double> trial = c.x;
    c.iwork[10] = 44;  // the next slow step ends the solve
    c.f = {3.0, 5.0};  // no better than the start
    ASSERT_EQ(c.call(), nlEvalLineSearchPoint);
    // The probes run along 0.001 times the last step, alternating and 1.1
    // times farther each time.
    const double p0 = 0.001 * (trial[0] - 0.0);
    EXPECT_DOUBLE_EQ(c.x[0], p0);
    std::vector<double> probes{c.x[0]};
    while (c.request == nlEvalLineSearchPoint && probes.size() < 200) {
        c.answer();
        c.call();
        if (c.request == nlEvalLineSearchPoint) probes.push_back(c.x[0]);
    }
    EXPECT_EQ(c.request, nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.x, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(c.f, (std::vector<double>{-3.0, -5.0}));
    ASSERT_GE(probes.size(), 10u);
    for (std::size_t k = 1; k < probes.size(); ++k)
        EXPECT_NEAR(probes[k], -1.1 * probes[k - 1], 1e-15);
    std::string text = console.take();
    // The first row: -|probe step|, the scaled residual norm, the residual.
    const double step[2] = {0.0008, 0.0014};
    double c1[2];
    linear2(2, step, c1, nullptr);
    double scaled[2] = {c1[0] * c.rowScale()[0], c1[1] * c.rowScale()[1]};
    char row[200];
    std::snprintf(row, sizeof row, "{ %.16g, %.16g, %.16g, %.16g},\n", -guardedNorm2(2, step),
                  guardedNorm2(2, scaled), c1[0], c1[1]);
    EXPECT_EQ(text.substr(0, text.find("\n{ -") + 1),
              "Too many slow iterations with no progress\n"
              "Line search: dx-norm scaled-residua-norm residual (unscaled)\n"
              "Search direction{ 0.0008, 0.0014 }\n"
              "Use in Quorva: Amat=<copy following lines>; plotArray(Amat[:,1],Amat[:,2],-1);\n"
              "If the graph has discontinuities and/or knees this explains the problem.\n"
              "{\n");
    EXPECT_EQ(text.substr(text.find("\n{ -") + 1, std::strlen(row)), row);
    // Rows: signed probe distance, scaled residual norm, then the residual;
    // the last row closes the matrix.
    EXPECT_NE(text.find("\n{ -"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "}}\n");
    EXPECT_EQ(text.find("}}\n"), text.size() - 3);
}

TEST(NlCore, LineSearchEndsWhenTheResidualIsInfinite)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.flags = LogQuiet;
    c.request = nlStartFresh;
    c.call();
    c.request += nlEvalFailedOffset;  // fnorm becomes giant: the growth test never fails
    c.call();
    int probes = 0;
    while (c.request == nlEvalLineSearchPoint && probes < 1000) {
        c.answer();
        c.call();
        ++probes;
    }
    EXPECT_EQ(c.request, nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_GE(probes, 10);
    EXPECT_LE(probes, 100);
}

TEST(NlCore, FailedProbeEndsTheLineSearch)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.flags = LogQuiet;
    c.request = nlStartFresh;
    c.x = {0.25, 0.5};
    c.call();
    c.f = {1.0, 2.0};
    c.request += nlEvalFailedOffset;
    ASSERT_EQ(c.call(), nlEvalLineSearchPoint);
    c.request += nlEvalFailedOffset;
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_EQ(c.x, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(c.f, (std::vector<double>{1.0, 2.0}));
}

void nanAboveHalf(int, const double* x, double* f, double* J)
{
    f[0] = x[0] > 0.5 ? NAN : x[0] - 1.0;
    if (J) J[0] = 1.0;
}

TEST(NlCore, OneUnknownWithNonFiniteResidual)
{
    NlCaller c(1, nanAboveHalf);
    c.flags = LogQuiet;
    c.x = {0.0};
    c.startWithJacobian();
    c.call();
    c.runToEnd();
    EXPECT_EQ(c.request, nlDone);
    EXPECT_NE(c.info, 1);
    EXPECT_EQ(c.ierr, 1);
    EXPECT_TRUE(std::isfinite(c.x[0]));
    EXPECT_LE(c.x[0], 0.5);
    EXPECT_TRUE(std::isfinite(c.f[0]));
}

TEST(NlCore, PositiveCodeStartAfterAFailedFirstEvaluation)
{
    // The first solve ends at its failed first evaluation; an unlisted
    // positive code then starts again from x with the saved state loaded.
    // That solve's end must hand back the unscaled residual again.
    NlCaller c(2, linear2);
    c.flags = LogQuiet;
    c.x = {0.0, 0.0};
    c.request = nlStartFresh;
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.request += nlEvalFailedOffset;
    ASSERT_EQ(c.call(), nlDone);
    ASSERT_EQ(c.info, 4);
    c.request = 6;
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalResidualJacobian);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    ASSERT_LT(c.rowScale()[0], 1.0);
    c.iwork[10] = 44;  // the next slow step ends the solve
    c.f = {3.0, 5.0};  // no better than the start
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_EQ(c.x, (std::vector<double>{0.0, 0.0}));
    EXPECT_DOUBLE_EQ(c.f[0], -3.0);
    EXPECT_DOUBLE_EQ(c.f[1], -5.0);
}

TEST(NlCore, UnwrittenStateWithAPositiveCodeStartsFresh)
{
    NlCaller c(2, linear2);
    c.iwork.assign(19, 12345);  // garbage indices
    c.request = nlEvalBackoffPoint;
    EXPECT_EQ(c.call(), nlEvalResidual);
    c.iwork.assign(19, -77);
    c.request = nlEvalDifferencePoint;
    EXPECT_EQ(c.call(), nlEvalResidual);
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
}

}  // namespace

namespace {

TEST(NlCore, FirstCodeByStartCodeAndType)
{
    struct Case {
        int start, type, first;
    } cases[] = {
        {-1, 1, 1},  {-1, 2, 1},  {-1, 3, 1},  {0, 1, 1},   {-5, 1, 1},  {-31, 1, 1},
        {-10, 1, 2}, {-10, 2, 3}, {-10, 3, 4}, {-11, 1, 4}, {-11, 2, 3}, {-11, 3, 4},
        {-12, 1, 0}, {-12, 2, 3}, {-12, 3, 4}, {-13, 1, 11}, {-19, 1, 17},
    };
    for (const Case& k : cases) {
        NlCaller c(2, rosenbrock2);
        c.type = k.type;
        c.x = {-1.2, 1.0};
        c.startWithJacobian(k.start);
        EXPECT_EQ(c.call(), k.first) << k.start << " type " << k.type;
        // Every one of them then solves (bounded ones end early).
        c.runToEnd();
        EXPECT_EQ(c.info, 1) << k.start << " type " << k.type;
    }
}

TEST(NlCore, FailedEvaluationDuringAnEscape)
{
    // Supplied Jacobians: a new Jacobian at the moved point.
    NlCaller c(2, singularAtZero);
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.request += nlEvalFailedOffset;
    EXPECT_EQ(c.call(), nlEvalResidualJacobian);
    EXPECT_EQ(c.x[0], 1e-5);
    // Numeric Jacobians need the residual there: the escape moves on.
    NlCaller d(2, zeroColumn);
    d.type = nlJacobianNumeric;
    d.x = {0.0, 0.5};
    d.request = nlStartFresh;
    d.call();
    d.answer();
    while (d.call() == nlEvalDifferencePoint) d.answer();
    ASSERT_EQ(d.request, nlEvalResidual);
    EXPECT_EQ(d.x[0], 1e-5);
    d.request += nlEvalFailedOffset;
    EXPECT_EQ(d.call(), nlEvalResidual);
    EXPECT_EQ(d.x[0], 0.0);
    EXPECT_EQ(d.x[1], 0.5 + 1e-5);
}

void tridiagonal6(int n, const double* x, double* f, double* J)
{
    for (int i = 0; i < n; ++i) {
        double left = i > 0 ? x[i - 1] : 0.0;
        double right = i < n - 1 ? x[i + 1] : 0.0;
        f[i] = (3.0 - 2.0 * x[i]) * x[i] - left - 2.0 * right + 1.0;
    }
    if (!J) return;
    for (int k = 0; k < n * n; ++k) J[k] = 0.0;
    for (int i = 0; i < n; ++i) {
        J[i + i * n] = 3.0 - 4.0 * x[i];
        if (i > 0) J[i + (i - 1) * n] = -1.0;
        if (i < n - 1) J[i + (i + 1) * n] = -2.0;
    }
}

TEST(NlCore, BandedDifferenceJacobian)
{
    const int n = 6;
    double x[n] = {-1, -0.5, 0.25, 0, 1.5, -2}, f[n], fjac[n * n], J[n * n], wa1[n], wa2[n];
    double saved[3] = {};
    int savedInts[2] = {};
    int state = 0, evaluations = 0;
    tridiagonal6(n, x, f, nullptr);
    const std::vector<double> x0(x, x + n), f0(f, f + n);
    for (;;) {
        nlNumericJacobian(&state, n, x, f, fjac, n, 1, 1, nullptr, wa1, wa2, saved, savedInts, 0, 0);
        if (state != 1) break;
        ++evaluations;
        tridiagonal6(n, x, f, nullptr);
    }
    EXPECT_EQ(evaluations, 3);  // one per group of columns
    EXPECT_EQ(std::vector<double>(x, x + n), x0);
    EXPECT_EQ(std::vector<double>(f, f + n), f0);
    tridiagonal6(n, x, f, J);
    for (int k = 0; k < n * n; ++k) EXPECT_NEAR(fjac[k], J[k], 1e-6) << k;

    // The core with band widths 1 solves the system with those Jacobians.
    std::vector<double> work(nlSolverWorkLength(n));
    std::vector<int> iwork(19);
    for (int j = 0; j < n; ++j) x[j] = -1.0;
    tridiagonal6(n, x, f, nullptr);
    int request = nlStartWithResidual, info = -1;
    double* w = work.data();
    int codes3 = 0;
    for (int guard = 0; guard < 1000 && request != 0; ++guard) {
        nlHybridCore(&request, 2, n, x, f, fjac, n, 1e-10, 1e-10, 1000, 1, 1, nullptr, w + 20,
                     w + 20 + 6 * n, 100.0, &info, &iwork[0], &iwork[1], w + 20 + 7 * n,
                     n * (n + 1) / 2, w + 20 + n, w + 20 + 2 * n, w + 20 + 3 * n, w + 20 + 4 * n,
                     w + 20 + 5 * n, 0, w, iwork.data());
        if (request == 3) ++codes3;
        if (request) tridiagonal6(n, x, f, nullptr);
    }
    EXPECT_EQ(info, 1);
    EXPECT_EQ(codes3 % 3, 0);
    EXPECT_GT(codes3, 0);
    double fx[n];
    tridiagonal6(n, x, fx, nullptr);
    for (double v : fx) EXPECT_LE(std::fabs(v), 1e-8);
}

void identity4(int, const double* x, double* f, double* J)
{
    for (int i = 0; i < 4; ++i) f[i] = x[i] - (i + 1);
    if (!J) return;
    for (int k = 0; k < 16; ++k) J[k] = k % 5 == 0 ? 1.0 : 0.0;
}

TEST(NlCore, LineSearchRowsBreakAfterTheThirdComponent)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    NlCaller c(4, identity4);
    c.flags = LogQuiet;
    c.x = {0.5, 0.5, 0.5, 0.5};
    c.request = nlStartFresh;
    c.call();
    c.f = {1, 2, 3, 4};
    c.request += nlEvalFailedOffset;
    c.call();
    ASSERT_EQ(c.request, nlEvalLineSearchPoint);
    c.answer();
    c.call();
    std::string text = console.take();
    // The direction is 0 (no step was made), so the probe is x itself.
    char expected[200];
    std::snprintf(expected, sizeof expected, "{ -0, %.16g, -0.5, -1.5, -2.5\n, -3.5},\n",
                  guardedNorm2(4, std::vector<double>{-0.5, -1.5, -2.5, -3.5}.data()));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// Rows of numbers that print at full length (sign, 16 digits, a three-digit
// exponent) come out whole: three components on the first line, five on the
// next, the rest and the closing braces on the last.
TEST(NlCore, LineSearchRowsOfTheLongestNumbersAreWhole)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    const int n = 9;
    NlCaller c(n, nullptr);
    c.flags = LogQuiet;
    c.request = nlStartFresh;
    c.call();
    c.request += nlEvalFailedOffset;
    c.call();
    ASSERT_EQ(c.request, nlEvalLineSearchPoint);
    std::vector<double> residual(n);
    for (int i = 0; i < n; ++i) residual[i] = -(1.0 + (i + 1) / 11.0) * 1e-300;
    c.f = residual;
    c.call();
    std::string text = console.take();
    // No step was made and the row scales are 1: the distance is 0 and the
    // norm is that of the residual.
    char expected[1000];
    int pos = std::snprintf(expected, sizeof expected, "{ -0, %.16g",
                            guardedNorm2(n, residual.data()));
    for (int i = 0; i < n; ++i) {
        char number[40];
        std::snprintf(number, sizeof number, "%.16g", residual[i]);
        ASSERT_EQ(std::strlen(number), 23u);
        pos += std::snprintf(expected + pos, sizeof expected - pos, ", %s%s", number,
                             i == 2 || i == 7 ? "\n" : "");
    }
    std::snprintf(expected + pos, sizeof expected - pos, "},\n");
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

}  // namespace

namespace {

void linear1(int, const double* x, double* f, double* J)
{
    f[0] = 2.0 * x[0] - 1.0;
    if (J) J[0] = 2.0;
}

TEST(NlCore, IterationTraceLines)
{
    TraceFlags trace(LogSolverTrace | LogSolverIterates);
    ConsoleCapture console;
    NlCaller c(1, linear1);
    c.x = {0.0};
    c.request = nlStartFresh;
    ASSERT_EQ(c.call(), nlEvalResidual);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalResidualJacobian);
    EXPECT_EQ(console.take(), "");
    c.answer();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(c.x[0], 0.5);
    EXPECT_EQ(console.take(), "Residual scale row 1, J_sum=2\nCondition estimate 1\n");
    c.answer();
    ASSERT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(console.take(),
              "Scaled residual 0\n"
              "Old Residual 0.3333333333333333\n"
              "Predicted relative decrease 1\n"
              "Actual relative decrease 1\n");
    // Numeric Jacobians announce themselves.
    NlCaller d(1, linear1);
    d.type = nlJacobianNumeric;
    d.request = nlStartFresh;
    d.call();
    d.answer();
    EXPECT_EQ(d.call(), nlEvalDifferencePoint);
    EXPECT_EQ(console.take(), "Compute numeric Jacobian\n");
}

}  // namespace

namespace {

void kink1(int, const double* x, double* f, double* J)
{
    f[0] = 1000.0 * (x[0] > 0.0 ? x[0] : 0.0) + x[0] - 1.0;
    if (J) J[0] = 1.0;
}

TEST(NlCore, CentralDifferencesReportDisagreeingQuotients)
{
    TraceFlags trace(LogSolverTrace);
    ConsoleCapture console;
    NlCaller c(1, kink1);
    c.type = nlJacobianNumeric;
    c.x = {0.0};
    c.request = nlStartFresh;
    c.call();
    c.iwork[11] = 6;
    c.answer();
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    EXPECT_EQ(c.x[0], 1e-6);
    c.answer();
    ASSERT_EQ(c.call(), nlEvalDifferencePoint);
    EXPECT_EQ(c.x[0], -1e-6);
    c.answer();
    EXPECT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(console.take(), "Jacobian element(1,1)= is 1001 or 1 [sum=1001]\n");
    // The Jacobian used is the mean of the two quotients: the Newton step is
    // 1 / 501.
    EXPECT_NEAR(c.x[0], 1.0 / 501.0, 1e-9);
    EXPECT_EQ(c.iwork[0], 2);  // n evaluations counted for the Jacobian
}

}  // namespace
