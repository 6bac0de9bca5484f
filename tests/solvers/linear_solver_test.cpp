// The linear-system solver: its LU and QR paths against LAPACK's drivers
// (dgesv, dgelsx) and numpy's solutions, the factor cache, equilibration, the
// checks, every report text byte for byte, the older reverse-communication
// builder and LINPACK solve, and the returning argument-error routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "capture.h"
#include "lapack_oracles.h"
#include "solvers/linear_solver.h"
#include "solvers/xerbla.h"
#include "tolerance_bands.h"

namespace {

#include "fixtures/linear_cases.inc"

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double kTolerance = 2.220446049250313e-09;  // the solver's without a fixed step

double maxAbs(const double* v, int n)
{
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

// One system and the caller's arrays of linSysSolve. The work arrays start
// as garbage: the solver must not read what it has not written.
struct LinearSystem {
    int n;
    int lda;
    std::vector<double> a;  // by columns, leading dimension lda
    std::vector<double> work;
    std::vector<int> iwork;
    int state = 0;
    int info = -1;

    LinearSystem(int order, const std::vector<double>& columns, int leading = 0)
        : n(order), lda(leading > 0 ? leading : order), a(columns),
          work(static_cast<std::size_t>(order * (order + 6)), kNaN),
          iwork(static_cast<std::size_t>(2 * order + 1), -12345)
    {
    }
    LinearSystem(int order, const double* columns)
        : LinearSystem(order, std::vector<double>(columns, columns + order * order))
    {
    }

    // linSysSolve; returns ierr.
    int solve(std::vector<double>& x, int flags, int system = 1, double time = 0.0,
              int warnSwitch = 0, int warnLevel = 0, const char* const* names = nullptr)
    {
        int ierr = -1;
        EXPECT_EQ(linSysSolve(&system, &flags, a.data(), &lda, &n, x.data(), &time, &warnSwitch,
                              &warnLevel, work.data(), iwork.data(), &state, names, &ierr),
                  0);
        return ierr;
    }
    // linSysFactorSolve with the stated tolerance; returns INFO.
    int core(std::vector<double>& x, int flags, double tol = kTolerance, int system = 1)
    {
        linSysFactorSolve(&flags, a.data(), &lda, &n, x.data(), &tol, iwork.data(), work.data(),
                          iwork.data() + n + 1, &state, &info, &system, nullptr);
        return info;
    }
    std::vector<int> undetermined() const
    {
        return std::vector<int>(iwork.begin() + n + 1, iwork.begin() + 2 * n + 1);
    }
    int rank() const { return iwork[n]; }
};

// dgesv's solution of A x = b.
std::vector<double> lapackSolve(int n, const double* a, const double* b)
{
    std::vector<double> f(a, a + n * n), x(b, b + n);
    std::vector<int> ipiv(n);
    int one = 1, info = -1;
    dgesv_(&n, &one, f.data(), &n, ipiv.data(), x.data(), &n, &info);
    EXPECT_EQ(info, 0);
    return x;
}

// dgelsx's minimum-norm solution with the solver's tolerance, its rank and
// the variables beyond the rank in its column order (the pivot tail).
struct RankRevealing {
    std::vector<double> x;
    int rank;
    std::set<int> tail;  // 1-based variables
};
RankRevealing lapackMinimumNorm(int n, const double* a, const double* b, double rcond)
{
    std::vector<double> f(a, a + n * n), x(b, b + n), work(4 * n + 1);
    std::vector<int> jpvt(n, 0);
    int one = 1, rank = -1, info = -1;
    dgelsx_(&n, &n, &one, f.data(), &n, x.data(), &n, jpvt.data(), &rcond, &rank, work.data(),
            &info);
    EXPECT_EQ(info, 0);
    RankRevealing r{x, rank, {}};
    for (int i = rank; i < n; ++i) r.tail.insert(jpvt[i]);
    return r;
}

std::set<int> flagged(const std::vector<int>& flags)
{
    std::set<int> s;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        EXPECT_TRUE(flags[i] == 0 || flags[i] == 1) << flags[i];
        if (flags[i] != 0) s.insert(static_cast<int>(i) + 1);
    }
    return s;
}

// The equilibration LAPACK chooses for A: the state bits the solver must
// record.
int expectedScaleBits(int n, const double* a)
{
    std::vector<double> r(n), c(n), f(a, a + n * n);
    double rowcnd, colcnd, amax;
    int info = -1;
    dgeequ_(&n, &n, a, &n, r.data(), c.data(), &rowcnd, &colcnd, &amax, &info);
    if (info != 0) return 0;
    char equed = '?';
    dlaqge_(&n, &n, f.data(), &n, r.data(), c.data(), &rowcnd, &colcnd, &amax, &equed, 1);
    return equed == 'B' ? 0x300 : equed == 'C' ? 0x200 : equed == 'R' ? 0x100 : 0;
}

TEST(LinearSolver, RegularSystemsOnEveryPath)
{
    for (const RegularCase& c : kRegularCases) {
        const int n = c.n;
        std::vector<double> oracle = lapackSolve(n, c.a, c.b);
        const double bound = 1e-14 / c.rcond1 * maxAbs(c.x, n);
        for (int flags : {0, linSysForceQr, linSysEquilibrate, linSysForceQr | linSysEquilibrate}) {
            SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
            LinearSystem s(n, c.a);
            std::vector<double> x(c.b, c.b + n);
            ConsoleCapture console;
            EXPECT_EQ(s.solve(x, flags), 0);
            EXPECT_EQ(console.take(), "");
            EXPECT_EQ(s.state & linSysFactorMask, flags & linSysForceQr ? 2 : 1);
            EXPECT_EQ(s.state & ~linSysFactorMask,
                      flags & linSysEquilibrate ? expectedScaleBits(n, c.a) : 0);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x[i], c.x[i], bound) << i;
                EXPECT_NEAR(x[i], oracle[i], bound) << i;
            }
            EXPECT_EQ(s.a, std::vector<double>(c.a, c.a + n * n));  // A is not changed
            // DGECON's sign work shares the flags' place: nothing of it stays.
            EXPECT_EQ(s.undetermined(), std::vector<int>(n, 0));
        }
    }
}

// Rows and columns over many decades: equilibration is chosen as LAPACK
// chooses it, recorded in the state word, and undone in the answer.
TEST(LinearSolver, EquilibratedSystems)
{
    const RegularCase& c = kRegularCases[1];  // random8
    const int n = c.n;
    const double rowDecades[] = {0, 8, -6, 3, 0, -4, 7, 1};
    const double columnDecades[] = {2, -3, 0, 5, -1, 0, 4, -7};
    std::set<int> seen;
    for (int withColumns : {0, 1}) {
        SCOPED_TRACE(withColumns ? "rows and columns" : "rows");
        std::vector<double> a(c.a, c.a + n * n), b(c.b, c.b + n), expected(c.x, c.x + n);
        for (int i = 0; i < n; ++i) {
            double r = std::pow(10.0, rowDecades[i]);
            b[i] *= r;
            for (int j = 0; j < n; ++j) a[j * n + i] *= r;
        }
        if (withColumns)
            for (int j = 0; j < n; ++j) {
                double s = std::pow(10.0, columnDecades[j]);
                for (int i = 0; i < n; ++i) a[j * n + i] *= s;
                expected[j] /= s;  // (A·S)(S⁻¹x) = b
            }
        for (int flags : {linSysEquilibrate, linSysEquilibrate | linSysForceQr}) {
            LinearSystem s(n, a);
            std::vector<double> x = b;
            EXPECT_EQ(s.solve(x, flags), 0);
            int bits = expectedScaleBits(n, a.data());
            EXPECT_EQ(s.state, bits | (flags & linSysForceQr ? 2 : 1));
            seen.insert(bits);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], expected[i], 1e-11 * std::fabs(expected[i]) + 1e-300) << i;
        }
    }
    EXPECT_TRUE(seen.count(0x100) && seen.count(0x300));  // both kinds exercised
}

// With a nonzero state the factors in the work arrays are used as they are:
// changing A without clearing the state still solves with the old matrix.
TEST(LinearSolver, FactorsAreReusedUntilTheStateIsCleared)
{
    const RegularCase& c = kRegularCases[0];
    const int n = c.n;
    for (int flags : {0, linSysForceQr | linSysEquilibrate}) {
        SCOPED_TRACE(flags);
        LinearSystem s(n, c.a);
        std::vector<double> x(c.b, c.b + n);
        s.solve(x, flags);
        const int state = s.state;
        for (double& e : s.a) e *= 2.0;  // the caller's A changes, the state stays
        std::vector<double> again(c.b, c.b + n);
        EXPECT_EQ(s.solve(again, flags), 0);
        EXPECT_EQ(s.state, state);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(again[i], c.x[i], 1e-13) << i;
        s.state = 0;  // now the new matrix is factorised: x halves
        std::vector<double> fresh(c.b, c.b + n);
        s.solve(fresh, flags);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(fresh[i], 0.5 * c.x[i], 1e-13) << i;
    }
}

// A state word that claims factors the arrays do not hold (pivots out of
// range, a rank beyond n, a column order that is no permutation) is
// factorised afresh instead of followed out of bounds or in circles.
TEST(LinearSolver, ClaimedFactorsThatCannotBeUsedAreRebuilt)
{
    const RegularCase& c = kRegularCases[0];
    const int n = c.n;
    struct Claim {
        int state;
        std::vector<int> pivots;
        int rank;
    } claims[] = {{1, {0, 2, 3}, 0},  {1, {1, 9, 3}, 0},   {2, {1, 2, 2}, 3},
                  {2, {3, 1, 2}, 4},  {2, {3, 1, 2}, -1},  {3, {1, 2, 3}, 3},
                  {0x302, {2, 3, 1}, 7}};
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.state);
        LinearSystem s(n, c.a);
        s.state = claim.state;
        std::copy(claim.pivots.begin(), claim.pivots.end(), s.iwork.begin());
        s.iwork[n] = claim.rank;
        std::vector<double> x(c.b, c.b + n);
        EXPECT_EQ(s.solve(x, 0), 0);
        EXPECT_EQ(s.state, 1);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-13) << i;
    }
}

// Rank-deficient consistent systems: the minimum-norm solution (numpy's SVD
// and LAPACK's dgelsx agree with it), the rank, and the undetermined flags on
// exactly the variables of the pivot tail.
TEST(LinearSolver, MinimumNormOnRankDeficientSystems)
{
    for (const DeficientCase& c : kDeficientCases) {
        const int n = c.n;
        RankRevealing oracle = lapackMinimumNorm(n, c.a, c.b, kTolerance);
        ASSERT_EQ(oracle.rank, c.rank) << c.name;
        for (int flags : {0, linSysForceQr}) {
            SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
            LinearSystem s(n, c.a);
            std::vector<double> x(c.b, c.b + n);
            ConsoleCapture console;
            EXPECT_EQ(s.core(x, flags), linSysMinimumNorm);
            EXPECT_EQ(console.take(), "");
            EXPECT_EQ(s.state, linSysQrValid);
            EXPECT_EQ(s.rank(), c.rank);
            EXPECT_EQ(flagged(s.undetermined()), oracle.tail);
            const double scale = maxAbs(c.x, n);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x[i], c.x[i], 1e-12 * scale) << i;
                EXPECT_NEAR(x[i], oracle.x[i], 1e-12 * scale) << i;
            }
            // A second right-hand side from the cached factors: b = A·e_1.
            std::vector<double> b2(c.a, c.a + n), x2 = b2;
            EXPECT_EQ(s.core(x2, flags), linSysMinimumNorm);
            RankRevealing second = lapackMinimumNorm(n, c.a, b2.data(), kTolerance);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(x2[i], second.x[i], 1e-12) << i;
        }
    }
}

// The warning of a singular but consistent system, in both forms, and when
// it stays silent.
TEST(LinearSolver, SingularSystemWarning)
{
    const std::vector<double> ones = {1.0, 1.0, 1.0, 1.0};
    {
        LinearSystem s(2, ones);
        std::vector<double> x = {2.0, 2.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 3, 1.5, 1, 80), 0);
        EXPECT_EQ(console.take(),
                  "... System of equations is singular at Time = 1.5\n"
                  "...    Linear system of equations number = 3\n"
                  "...    Variables X(i) which cannot be uniquely computed:\n"
                  "... 2\n"
                  "... Simulation continues with minimum norm solution.\n");
        EXPECT_NEAR(x[0], 1.0, 1e-15);
        EXPECT_NEAR(x[1], 1.0, 1e-15);
        EXPECT_EQ(s.undetermined(), (std::vector<int>{0, 1}));
    }
    {
        const char* names[] = {"System.first",
                               "System.a_variable_name_that_runs_on_for_more_than_seventy_"
                               "characters_before_it_ends"};
        LinearSystem s(2, ones);
        std::vector<double> x = {-4.0, -4.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 12, 0.25, 1, 99, names), 0);
        EXPECT_EQ(console.take(),
                  "... System of equations is singular at Time = 0.25\n"
                  "...    Linear system of equations number = 12\n"
                  "... Variables which cannot be uniquely computed:\n"
                  "System.a_variable_name_that_runs_on_for_more_than_seventy_characters_b = -2\n"
                  "... Simulation continues with minimum norm solution.\n");
    }
    for (auto [warnSwitch, warnLevel] : {std::pair{1, 79}, {0, 80}, {2, 100}}) {
        LinearSystem s(2, ones);
        std::vector<double> x = {2.0, 2.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 3, 1.5, warnSwitch, warnLevel), 0);
        EXPECT_EQ(console.take(), "") << warnSwitch << " " << warnLevel;
    }
}

// An inconsistent system: the residual lines, the error block and ierr; with
// ignoreLinearSolveErrors the lines but no failure.
TEST(LinearSolver, InconsistentSystemReport)
{
    const std::vector<double> ones = {1.0, 1.0, 1.0, 1.0};
    const std::string residuals = "Residual component 1 of system 3 is -5.000000e-01\n"
                                  "Residual component 2 of system 3 is 5.000000e-01\n";
    {
        LinearSystem s(2, ones);
        std::vector<double> x = {2.0, 3.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 3, 1.5, 1, 80), 1);
        EXPECT_EQ(console.take(), residuals +
                                      " \n"
                                      "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 1.5\n"
                                      "   linear system of equations number = 3\n"
                                      " \n");
    }
    {
        ignoreLinearSolveErrors = 1;
        LinearSystem s(2, ones);
        std::vector<double> x = {2.0, 3.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 3, 1.5), 0);
        ignoreLinearSolveErrors = 0;
        EXPECT_EQ(console.take(), residuals);
        EXPECT_NEAR(x[0], 1.25, 1e-15);
        EXPECT_NEAR(x[1], 1.25, 1e-15);
    }
}

// An equilibrated system that the LU refuses (rank 2 of 3, one row a thousand
// times another): the QR factorises a fresh copy scaled as the LU's was, and
// gives the minimum-norm solution of x1 + 2 x2 + 3 x3 = 6, x1 + x3 = 2, which
// row scaling does not change: (1, 1, 1) less its part along the null
// direction (1, 1, -1), that is (2/3, 2/3, 4/3).
TEST(LinearSolver, EquilibratedSystemThatTheLuRefusesGoesToTheQr)
{
    const std::vector<double> columns = {1.0, 2e3, 1.0, 2.0, 4e3, 0.0, 3.0, 6e3, 1.0};
    for (int flags : {linSysEquilibrate, linSysEquilibrate | linSysForceQr}) {
        SCOPED_TRACE(flags);
        LinearSystem s(3, columns);
        std::vector<double> x = {6.0, 1.2e4, 2.0};
        EXPECT_EQ(s.core(x, flags), linSysMinimumNorm);
        EXPECT_EQ(s.state, expectedScaleBits(3, columns.data()) | linSysQrValid);
        EXPECT_EQ(s.state & linSysRowsScaled, linSysRowsScaled);
        EXPECT_EQ(s.rank(), 2);
        const double expected[3] = {2.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12) << i;
    }
}

// Equilibration of a matrix with a zero row fails, and the QR path solves the
// unscaled system.
TEST(LinearSolver, ZeroRowSkipsEquilibration)
{
    LinearSystem s(2, {1.0, 0.0, 2.0, 0.0});  // [[1, 2], [0, 0]]
    std::vector<double> x = {3.0, 0.0};
    EXPECT_EQ(s.solve(x, linSysEquilibrate), 0);
    EXPECT_EQ(s.state, linSysQrValid);
    EXPECT_NEAR(x[0], 0.6, 1e-15);
    EXPECT_NEAR(x[1], 1.2, 1e-15);
}

// Non-finite data: a right-hand side is only reported; a non-finite solution
// fails in both of its forms; a NaN answer of the rank-deficient path fails
// the residual check instead of passing it.
TEST(LinearSolver, NonFiniteData)
{
    {
        // An infinite component: only the last one computed in the back
        // substitution stays clear of 0·inf.
        LinearSystem s(2, {0.5, 0.0, 0.0, 1.0});
        std::vector<double> x = {1e308, 1.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, 0, 4, 2.0), 1);
        EXPECT_EQ(console.take(), "Solution component 1 of system 4 is inf\n"
                                  " \n"
                                  "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 2\n"
                                  "   linear system of equations number = 4\n"
                                  " \n");
        const char* names[] = {nullptr, "v2"};
        LinearSystem named(2, {0.5, 0.0, 0.0, 1.0});
        std::vector<double> y = {-1e308, 1.0};
        EXPECT_EQ(named.solve(y, 0, 4, 2.0, 0, 0, names), 1);
        EXPECT_EQ(console.take(), "In system 4  = -inf\n"
                                  " \n"
                                  "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 2\n"
                                  "   linear system of equations number = 4\n"
                                  " \n");
        const char* one[] = {"v1"};
        LinearSystem single(1, {2.0});
        std::vector<double> z = {-kInf};
        EXPECT_EQ(single.solve(z, 0, 4, 2.0, 0, 0, one), 1);
        EXPECT_EQ(console.take(), "Rhs component 1 of system 4 is -inf\n"
                                  "In system 4 v1 = -inf\n"
                                  " \n"
                                  "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 2\n"
                                  "   linear system of equations number = 4\n"
                                  " \n");
    }
    for (int flags : {0, linSysForceQr}) {
        LinearSystem s(2, {1.0, 1.0, 1.0, 1.0});  // rank 1
        std::vector<double> x = {kNaN, 2.0};
        ConsoleCapture console;
        EXPECT_EQ(s.core(x, flags, kTolerance, 5), linSysFailed) << flags;
        std::string text = console.take();
        EXPECT_EQ(text.rfind("Rhs component 1 of system 5 is nan\n", 0), 0u) << text;
        EXPECT_NE(text.find("Residual component 1 of system 5 is "), std::string::npos) << text;
    }
    {
        LinearSystem s(2, {1.0, 3.0, 2.0, 4.0});  // regular: the NaN reaches x
        std::vector<double> x = {kNaN, 2.0};
        EXPECT_EQ(s.core(x, 0), linSysFailed);
    }
}

// A matrix of zeros has rank 0: x = 0 with every variable flagged, and the
// residual check decides: b = 0 is solved, b ≠ 0 is not.
TEST(LinearSolver, ZeroMatrixHasRankZero)
{
    for (int flags : {0, linSysEquilibrate, linSysForceQr}) {
        SCOPED_TRACE(flags);
        LinearSystem s(3, std::vector<double>(9, 0.0));
        std::vector<double> x = {0.0, 0.0, 0.0};
        ConsoleCapture console;
        EXPECT_EQ(s.solve(x, flags, 2, 0.0, 1, 80), 0);
        EXPECT_EQ(console.take(),
                  "... System of equations is singular at Time = 0\n"
                  "...    Linear system of equations number = 2\n"
                  "...    Variables X(i) which cannot be uniquely computed:\n"
                  "... 1\n... 2\n... 3\n"
                  "... Simulation continues with minimum norm solution.\n");
        EXPECT_EQ(s.rank(), 0);
        EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 0.0}));
        std::vector<double> y = {0.0, 1.0, 0.0};
        EXPECT_EQ(s.core(y, flags), linSysFailed);
        EXPECT_EQ(y, (std::vector<double>{0.0, 0.0, 0.0}));
        EXPECT_EQ(console.take(), "Residual component 2 of system 1 is 1.000000e+00\n");
    }
}

// An empty system touches nothing.
TEST(LinearSolver, EmptyOrder)
{
    LinearSystem empty(0, std::vector<double>{});
    std::vector<double> x = {7.0};
    empty.work.assign(3, 8.0);
    empty.iwork.assign(3, 9);
    empty.state = 0;
    ConsoleCapture console;
    EXPECT_EQ(empty.solve(x, 0), 0);
    EXPECT_EQ(x, std::vector<double>{7.0});
    EXPECT_EQ(empty.work, std::vector<double>(3, 8.0));
    EXPECT_EQ(empty.iwork, std::vector<int>(3, 9));
    EXPECT_EQ(empty.state, 0);
    EXPECT_EQ(console.take(), "");
}

// A leading dimension below the order is an argument error in every entry
// point that takes one: nothing was solved, so its own line is the whole
// report (no singular-system block), the failure code is set and the
// caller's arrays are as they were. Clearing a matrix larger than its
// storage keeps its own line.
TEST(LinearSolver, ShortLeadingDimensionIsAnArgumentError)
{
    struct Arrays {
        std::vector<double> a = {1.0, 2.0, 3.0, 4.0}, x = {1.0, 1.0};
        std::vector<double> work = std::vector<double>(20, 8.0);
        std::vector<int> iwork = std::vector<int>(5, 9);
        int state = 0;
        int n = 2, lda = 1, system = 6, warnSwitch = 1, warnLevel = 80;
        double time = 0.5, tol = kTolerance;
    };
    const std::string refusal =
        "Leading dimension 1 is less than the order 2 of the linear system\n";
    struct EntryCase {
        const char* name;
        int (*call)(Arrays&);  // the failure code the entry point reports
        int failure;
        std::string text;
    };
    const EntryCase cases[] = {
        {"linSysSolve",
         [](Arrays& r) {
             int flags = 0, ierr = -1;
             linSysSolve(&r.system, &flags, r.a.data(), &r.lda, &r.n, r.x.data(), &r.time,
                         &r.warnSwitch, &r.warnLevel, r.work.data(), r.iwork.data(), &r.state,
                         nullptr, &ierr);
             return ierr;
         },
         1, refusal},
        {"linSysSolveNoNames",
         [](Arrays& r) {
             int flags = linSysEquilibrate, ierr = -1;
             linSysSolveNoNames(&r.system, &flags, r.a.data(), &r.lda, &r.n, r.x.data(), &r.time,
                                &r.warnSwitch, &r.warnLevel, r.work.data(), r.iwork.data(),
                                &r.state, &ierr);
             return ierr;
         },
         1, refusal},
        {"linSysFactorSolve",
         [](Arrays& r) {
             int flags = 0, info = -1;
             linSysFactorSolve(&flags, r.a.data(), &r.lda, &r.n, r.x.data(), &r.tol,
                               r.iwork.data(), r.work.data(), r.iwork.data() + 3, &r.state, &info,
                               &r.system, nullptr);
             return info;
         },
         linSysFailed, refusal},
        {"linSysSolveMinNorm",
         [](Arrays& r) {
             int flags = 0, ierr = -1;
             linSysSolveMinNorm(&r.system, &flags, r.a.data(), &r.lda, &r.n, r.x.data(), &r.time,
                                &r.warnSwitch, &r.warnLevel, r.work.data(), r.iwork.data(),
                                &ierr);
             return ierr;
         },
         1, refusal},
        {"linSysFactorSolveMinNorm",
         [](Arrays& r) {
             int flags = 1, info = -1;
             linSysFactorSolveMinNorm(&flags, r.a.data(), &r.lda, &r.n, r.x.data(), &r.tol,
                                      r.iwork.data(), r.work.data(), r.iwork.data() + 2, &info);
             return info;
         },
         linSysFailed, refusal},
        {"QRVLIN",
         [](Arrays& r) {
             int invRev = -1, ierr = 0;
             QRVLIN(&invRev, &r.n, r.x.data(), r.work.data(), r.a.data(), &r.lda,
                    r.work.data() + 2, r.iwork.data(), &r.time, &r.warnSwitch, &r.warnLevel,
                    &r.system, &ierr);
             EXPECT_EQ(invRev, 0);
             return ierr;
         },
         1, refusal},
        {"linSysSolveLinpack",
         [](Arrays& r) {
             int ierr = -1;
             linSysSolveLinpack(r.a.data(), &r.lda, &r.n, r.x.data(), r.work.data(),
                                r.iwork.data(), &ierr);
             return ierr;
         },
         1, refusal},
        {"linSysClear",
         [](Arrays& r) {
             int ierr = -1;
             linSysClear(r.a.data(), &r.lda, &r.n, r.x.data(), &ierr);
             return ierr;
         },
         1, "--- Too large matrix. MaxMat in kxmodel needs to be increased.\n"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Arrays r;
        const Arrays before = r;
        ConsoleCapture console;
        EXPECT_EQ(c.call(r), c.failure);
        EXPECT_EQ(console.take(), c.text);
        EXPECT_EQ(r.a, before.a);
        EXPECT_EQ(r.x, before.x);
        EXPECT_EQ(r.work, before.work);
        EXPECT_EQ(r.iwork, before.iwork);
        EXPECT_EQ(r.state, before.state);
    }
}

// Without a fixed-step host solver (this process's first call) the tolerance
// is 2.2e-9: a reciprocal condition of 1e-6 is regular.
TEST(LinearSolver, VariableStepTolerance)
{
    LinearSystem s(2, {1.0, 0.0, 0.0, 1e-6});
    std::vector<double> x = {1.0, 1.0};
    EXPECT_EQ(s.solve(x, 0), 0);
    EXPECT_EQ(s.state, linSysLuValid);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1e6, 1e-9);
}

// The same systems on both sides of the tolerances with a variable-step host
// solver: only a reciprocal condition at most 2.2e-9 leaves the LU path.
TEST(LinearSolver, VariableStepToleranceBands) { expectToleranceBands(false); }

// A singular system just inside or just outside consistency, for both
// drivers.
TEST(LinearSolver, VariableStepConsistencyBands) { expectConsistencyBands(false); }

#ifdef PLOVIX_COUNT_ALLOCATIONS
TEST(LinearSolver, NoHeapAllocation)
{
    const RegularCase& c = kRegularCases[2];
    const DeficientCase& d = kDeficientCases[1];
    LinearSystem regular(c.n, c.a), deficient(d.n, d.a);
    std::vector<double> x(c.b, c.b + c.n), y(d.b, d.b + d.n);
    allocationCountingStart();
    regular.solve(x, linSysEquilibrate);
    deficient.solve(y, 0);
    EXPECT_EQ(allocationCountingStop(), 0);
}
#endif

// The older core factorises on every call and runs QR on the caller's matrix
// itself; its flags lie from iwork element n on.
TEST(LinearSolverMinNorm, OlderDriverAndCore)
{
    const RegularCase& c = kRegularCases[1];
    {
        std::vector<double> a(c.a, c.a + c.n * c.n), x(c.b, c.b + c.n), work(c.n * (c.n + 4), kNaN);
        std::vector<int> iwork(2 * c.n, -5);
        int system = 1, flags = 0, n = c.n, warnSwitch = 1, warnLevel = 80, ierr = -1;
        double time = 0.0;
        ConsoleCapture console;
        linSysSolveMinNorm(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch,
                           &warnLevel, work.data(), iwork.data(), &ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(console.take(), "");
        EXPECT_EQ(a, std::vector<double>(c.a, c.a + c.n * c.n));  // the LU path works on a copy
        EXPECT_EQ(std::vector<int>(iwork.begin() + n, iwork.end()), std::vector<int>(n, 0));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << i;
    }
    for (const DeficientCase& d : kDeficientCases) {
        for (int flags : {0, 1}) {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(flags));
            int n = d.n, info = -1;
            std::vector<double> a(d.a, d.a + n * n), x(d.b, d.b + n), work(n * (n + 4), kNaN);
            std::vector<int> iwork(2 * n, -5);
            double tol = kTolerance;
            linSysFactorSolveMinNorm(&flags, a.data(), &n, &n, x.data(), &tol, iwork.data(),
                                     work.data(), iwork.data() + n, &info);
            EXPECT_EQ(info, linSysMinimumNorm);
            RankRevealing oracle = lapackMinimumNorm(n, d.a, d.b, kTolerance);
            // After a rejected LU attempt the flags hold nothing of it.
            EXPECT_EQ(flagged(std::vector<int>(iwork.begin() + n, iwork.end())), oracle.tail);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], d.x[i], 1e-12 * maxAbs(d.x, n)) << i;
            EXPECT_NE(a, std::vector<double>(d.a, d.a + n * n));  // QR overwrote A
        }
    }
    {
        // Inconsistent: a Q'b component beyond the rank ends the call at once.
        std::vector<double> a = {1.0, 1.0, 1.0, 1.0}, x = {2.0, 3.0}, work(12);
        std::vector<int> iwork(4);
        int system = 9, flags = 0, n = 2, warnSwitch = 1, warnLevel = 80, ierr = -1;
        double time = 4.0;
        ConsoleCapture console;
        linSysSolveMinNorm(&system, &flags, a.data(), &n, &n, x.data(), &time, &warnSwitch,
                           &warnLevel, work.data(), iwork.data(), &ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(console.take(), " \n"
                                  "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 4\n"
                                  "   linear system of equations number = 9\n"
                                  " \n");
    }
    {
        // Any other flags value leaves x as b.
        std::vector<double> a = {1.0, 0.0, 0.0, 1.0}, x = {2.0, 3.0}, work(12);
        std::vector<int> iwork(4);
        int flags = 2, n = 2, info = -1;
        double tol = kTolerance;
        linSysFactorSolveMinNorm(&flags, a.data(), &n, &n, x.data(), &tol, iwork.data(),
                                 work.data(), iwork.data() + n, &info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(x, (std::vector<double>{2.0, 3.0}));
    }
}

// QRVLIN assembles res(x) = A·x - b column by column from n + 1 evaluations.
struct AffineResidual {
    int n;
    std::vector<double> a, b;
    int evaluations = 0;
    std::vector<std::vector<double>> points;
    std::vector<double> operator()(const std::vector<double>& x)
    {
        ++evaluations;
        points.push_back(x);
        std::vector<double> r(n);
        for (int i = 0; i < n; ++i) {
            r[i] = -b[i];
            for (int j = 0; j < n; ++j) r[i] += a[j * n + i] * x[j];
        }
        return r;
    }
};

TEST(LinearSolverMinNorm, QrvlinBuildsAndSolves)
{
    AffineResidual f{2, {2.0, 1.0, 1.0, 3.0}, {3.0, 5.0}, 0, {}};  // [[2, 1], [1, 3]]
    int n = 2, lda = 2, invRev = -1, warnSwitch = 1, warnLevel = 80, system = 1, ierr = -1;
    double time = 0.0;
    std::vector<double> x(2, 9.0), res(2, 0.0), a(4, kNaN), work(2 + 2 * 6, kNaN);
    std::vector<int> iwork(5, -1), codes;
    ConsoleCapture console;
    for (int calls = 0; calls < 10; ++calls) {
        QRVLIN(&invRev, &n, x.data(), res.data(), a.data(), &lda, work.data(), iwork.data(), &time,
               &warnSwitch, &warnLevel, &system, &ierr);
        codes.push_back(invRev);
        if (invRev == 0) break;
        res = f(x);
    }
    EXPECT_EQ(codes, (std::vector<int>{1, 3, 3, 0}));
    EXPECT_EQ(f.points, (std::vector<std::vector<double>>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(x[0], 0.8, 1e-15);
    EXPECT_NEAR(x[1], 1.4, 1e-15);
    EXPECT_EQ(a, (std::vector<double>{2.0, 1.0, 1.0, 3.0}));
    EXPECT_EQ(console.take(), "");

    for (int wrong : {0, 2, 4}) {
        invRev = wrong;
        ierr = 0;
        QRVLIN(&invRev, &n, x.data(), res.data(), a.data(), &lda, work.data(), iwork.data(), &time,
               &warnSwitch, &warnLevel, &system, &ierr);
        EXPECT_EQ(invRev, 0);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(console.take(),
                  "... Wrong input argument of QRVLIN, InvRev = " + std::to_string(wrong) + "\n");
    }
    // A column counter the caller lost is refused rather than written through.
    invRev = 3;
    iwork[0] = 7;
    ierr = 0;
    QRVLIN(&invRev, &n, x.data(), res.data(), a.data(), &lda, work.data(), iwork.data(), &time,
           &warnSwitch, &warnLevel, &system, &ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(console.take(), "... Wrong input argument of QRVLIN, InvRev = 3\n");
}

// A whole QRVLIN solve of f from the start code given, the singular-system
// warning switched on; the work arrays start as garbage.
struct QrvlinSolve {
    int invRev;
    int ierr = -1;
    std::vector<double> x;
    std::vector<int> iwork;
};
QrvlinSolve solveByQrvlin(AffineResidual& f, int start, int system, double time)
{
    int n = f.n, lda = f.n, warnSwitch = 1, warnLevel = 80;
    QrvlinSolve run{start, -1, std::vector<double>(n), std::vector<int>(2 * n + 1, -7)};
    std::vector<double> res(n), a(n * n), work(n + n * (n + 4), kNaN);
    for (int calls = 0; calls < n + 8 && run.invRev != 0; ++calls) {
        QRVLIN(&run.invRev, &n, run.x.data(), res.data(), a.data(), &lda, work.data(),
               run.iwork.data(), &time, &warnSwitch, &warnLevel, &system, &run.ierr);
        if (run.invRev != 0) res = f(run.x);
    }
    return run;
}

TEST(LinearSolverMinNorm, QrvlinOnASingularConsistentResidual)
{
    // [[1, 2], [2, 4]] x = (3, 6): minimum norm (0.6, 1.2), variable 2 undetermined.
    AffineResidual f{2, {1.0, 2.0, 2.0, 4.0}, {3.0, 6.0}, 0, {}};
    ConsoleCapture console;
    QrvlinSolve run = solveByQrvlin(f, -5, 2, 3.0);
    EXPECT_EQ(run.invRev, 0);
    EXPECT_EQ(run.ierr, 0);
    EXPECT_NEAR(run.x[0], 0.6, 1e-14);
    EXPECT_NEAR(run.x[1], 1.2, 1e-14);
    EXPECT_EQ(console.take(), "... System of equations is singular at Time = 3\n"
                              "...    Linear system of equations number = 2\n"
                              "...    Variables X(i) which cannot be uniquely computed:\n"
                              "... 1\n"
                              "... Simulation continues with minimum norm solution.\n");
}

// A nearly singular, consistent residual: the older core's LU attempt
// factorises without a zero pivot, so DGECON runs, with its sign work in the
// place of the undetermined flags, and rejects the estimate; the
// rank-revealing path must then flag only the variable of DGELSX's pivot
// tail, not whatever DGECON left in the others.
TEST(LinearSolverMinNorm, QrvlinOnANearlySingularResidualFlagsOnlyTheUndetermined)
{
    AffineResidual f{2, {1.0, 1.0, 1.0, 1.0 + 1e-12}, {2.0, 2.0}, 0, {}};
    int n = 2;
    ConsoleCapture console;
    QrvlinSolve run = solveByQrvlin(f, -1, 7, 2.5);
    ASSERT_EQ(run.invRev, 0);
    EXPECT_EQ(run.ierr, 0);
    EXPECT_EQ(f.evaluations, 3);

    // The matrix QRVLIN assembles (column j = res(e_j) + b, b = -res(0)), as
    // the oracles see it.
    AffineResidual g = f;
    std::vector<double> b = g({0.0, 0.0}), m(4);
    for (double& e : b) e = -e;
    for (int j = 0; j < 2; ++j) {
        std::vector<double> unit = {0.0, 0.0};
        unit[j] = 1.0;
        std::vector<double> r = g(unit);
        for (int i = 0; i < 2; ++i) m[j * 2 + i] = r[i] + b[i];
    }
    // The premise: DGETRF finds no zero pivot and DGECON's estimate is below
    // the tolerance, so the LU attempt is made and rejected.
    {
        std::vector<double> lu = m, cwork(8);
        std::vector<int> ipiv(2), ciwork(2);
        int finfo = -1, cinfo = -1;
        double anorm = dlange_("1", &n, &n, lu.data(), &n, cwork.data(), 1), rcond = -1.0;
        dgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &finfo);
        ASSERT_EQ(finfo, 0);
        dgecon_("1", &n, lu.data(), &n, &anorm, &rcond, cwork.data(), ciwork.data(), &cinfo, 1);
        ASSERT_EQ(cinfo, 0);
        ASSERT_LE(rcond, kTolerance);
    }
    RankRevealing oracle = lapackMinimumNorm(2, m.data(), b.data(), kTolerance);
    ASSERT_EQ(oracle.rank, 1);
    ASSERT_EQ(oracle.tail.size(), 1u);
    const int undetermined = *oracle.tail.begin();
    EXPECT_EQ(console.take(), "... System of equations is singular at Time = 2.5\n"
                              "...    Linear system of equations number = 7\n"
                              "...    Variables X(i) which cannot be uniquely computed:\n"
                              "... " + std::to_string(undetermined) + "\n"
                              "... Simulation continues with minimum norm solution.\n");
    std::vector<int> flags(run.iwork.begin() + 1 + n, run.iwork.begin() + 1 + 2 * n);
    EXPECT_EQ(flagged(flags), oracle.tail);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(run.x[i], oracle.x[i], 1e-12) << i;
}

TEST(LinearSolverMinNorm, Clear)
{
    std::vector<double> a(20, 3.0), b(5, 4.0);
    int lda = 4, n = 5, ierr = -1;
    ConsoleCapture console;
    linSysClear(a.data(), &lda, &n, b.data(), &ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(console.take(), "--- Too large matrix. MaxMat in kxmodel needs to be increased.\n");
    EXPECT_EQ(a, std::vector<double>(20, 3.0));
    EXPECT_EQ(b, std::vector<double>(5, 4.0));
    n = 3;
    linSysClear(a.data(), &lda, &n, b.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a[j * 4 + i], i < 3 && j < 3 ? 0.0 : 3.0) << i << "," << j;
    EXPECT_EQ(b, (std::vector<double>{0.0, 0.0, 0.0, 4.0, 4.0}));
}

TEST(LinearSolverMinNorm, LinpackSolve)
{
    const RegularCase& c = kRegularCases[2];
    int n = c.n, ierr = -1;
    std::vector<double> a(c.a, c.a + n * n), b(c.b, c.b + n), z(n);
    std::vector<int> ipvt(n);
    linSysSolveLinpack(a.data(), &n, &n, b.data(), z.data(), ipvt.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<double> oracle = lapackSolve(n, c.a, c.b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], oracle[i], 1e-12) << i;

    ConsoleCapture console;
    for (auto [matrix, condition] : {std::pair{std::vector<double>(4, 0.0), std::string("INF")},
                                     {std::vector<double>{1.0, 2.0, 2.0, 4.0}, std::string()}}) {
        int two = 2;
        std::vector<double> x = {1.0, 2.0}, w(2);
        std::vector<int> p(2);
        linSysSolveLinpack(matrix.data(), &two, &two, x.data(), w.data(), p.data(), &ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
        std::string text = console.take();
        const std::string head = "--- Error in Quorva model:\n"
                                 "---    System of equations is singular.\n"
                                 "---   Condition number = ";
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        if (!condition.empty()) {
            EXPECT_EQ(text.substr(head.size()), condition + "\n");
        }
    }
}

// The LINPACK solve calls A singular when 1 + rcond/100 rounds to 1, that is
// for a reciprocal condition up to about 1.1e-14: diag(1, 5e-15) is refused
// (with DGECON's condition number, which is exact for a diagonal, printed as
// %G), diag(1, 2e-14) is solved as DGESV solves it. Both have nonzero pivots.
TEST(LinearSolverMinNorm, LinpackSolveAroundItsSingularThreshold)
{
    struct Case {
        double d;
        bool singular;
    } cases[] = {{5e-15, true}, {2e-14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        int n = 2, one = 1, ierr = -1, info = -1;
        const std::vector<double> a0 = {1.0, 0.0, 0.0, c.d}, b0 = {1.0, c.d};
        std::vector<double> lu = a0, cwork(8);
        std::vector<int> ipiv(2), ciwork(2);
        double anorm = dlange_("1", &n, &n, lu.data(), &n, cwork.data(), 1), rcond = -1.0;
        dgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
        dgecon_("1", &n, lu.data(), &n, &anorm, &rcond, cwork.data(), ciwork.data(), &info, 1);
        ASSERT_EQ(rcond, c.d);

        std::vector<double> a = a0, b = b0, z(2);
        std::vector<int> ipvt(2);
        ConsoleCapture console;
        linSysSolveLinpack(a.data(), &n, &n, b.data(), z.data(), ipvt.data(), &ierr);
        if (c.singular) {
            char condition[40];
            std::snprintf(condition, sizeof condition, "%G", 1.0 / rcond);
            EXPECT_EQ(ierr, 1);
            EXPECT_EQ(console.take(), std::string("--- Error in Quorva model:\n"
                                                  "---    System of equations is singular.\n"
                                                  "---   Condition number = ") +
                                          condition + "\n");
            EXPECT_EQ(b, b0);
        } else {
            EXPECT_EQ(ierr, 0);
            EXPECT_EQ(console.take(), "");
            std::vector<double> f = a0, expected = b0;
            dgesv_(&n, &one, f.data(), &n, ipiv.data(), expected.data(), &n, &info);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], expected[i], 1e-15) << i;
        }
    }
}

// The reference xerbla_ prints and stops the process; the run-time's returns
// silently, so a LAPACK call with an illegal argument reports it through info
// and the process goes on.
TEST(LinearSolver, ArgumentErrorsReturn)
{
    StdoutCapture out;
    int m = -1, n = 2, lda = 2, info = 0;
    double a[4] = {1.0, 2.0, 3.0, 4.0};
    int ipiv[2] = {0, 0};
    dgetrf_(&m, &n, a, &lda, ipiv, &info);
    EXPECT_EQ(info, -1);
    int one = 1, nrhs = -3;
    double b[2] = {1.0, 1.0};
    dgetrs_("X", &n, &nrhs, a, &lda, ipiv, b, &n, &info, 1);
    EXPECT_EQ(info, -1);
    EXPECT_EQ(XERBLA("DGETRF", &one), 0);
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(a[0], 1.0);
}

}  // namespace
