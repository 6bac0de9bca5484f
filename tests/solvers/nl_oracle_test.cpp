// The solver against MINPACK's hybrj (cminpack) on the classic test problems.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solvers/nl_hybrid_core.h"
#include "solvers/nl_norms.h"
#include "nl_problems.h"
#include "core/block_types.h"
#include "solvers/nonlinear_solver.h"

namespace {

int hybrjCallback(void* p, int n, const double* x, double* fvec, double* fjac, int ldfjac,
                  int iflag)
{
    const TestProblem* problem = static_cast<const TestProblem*>(p);
    if (iflag == 1) {
        problem->eval(n, x, fvec, nullptr);
    } else if (iflag == 2) {
        std::vector<double> f(n), J(static_cast<std::size_t>(n) * n);
        problem->eval(n, x, f.data(), J.data());
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) fjac[i + j * ldfjac] = J[i + j * n];
    }
    return 0;
}

struct HybrjResult {
    int info;
    std::vector<double> x, f;
};

HybrjResult runHybrj1(const TestProblem& problem, const double* x0)
{
    int n = problem.n;
    HybrjResult out;
    out.x.assign(x0, x0 + n);
    out.f.assign(n, 0.0);
    std::vector<double> fjac(static_cast<std::size_t>(n) * n);
    int lwa = n * (n + 13) / 2;
    std::vector<double> wa(lwa);
    out.info = __cminpack_func__(hybrj1)(hybrjCallback, const_cast<TestProblem*>(&problem), n,
                                         out.x.data(), out.f.data(), fjac.data(), n,
                                         std::sqrt(2.220446049250313e-16), wa.data(), lwa);
    problem.eval(n, out.x.data(), out.f.data(), nullptr);
    return out;
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double a : v) m = std::fmax(m, std::fabs(a));
    return m;
}

bool allFinite(const std::vector<double>& v)
{
    for (double a : v)
        if (!std::isfinite(a)) return false;
    return true;
}

TEST(NlOracle, ProblemJacobiansMatchDifferences)
{
    for (const TestProblem& p : minpackProblems()) {
        int n = p.n;
        std::vector<double> x(n), f(n), fp(n), fm(n), J(static_cast<std::size_t>(n) * n);
        p.start(n, x.data());
        for (int j = 0; j < n; ++j) x[j] = 0.7 * x[j] + 0.1 * (j + 1);  // away from symmetric points
        p.eval(n, x.data(), f.data(), J.data());
        for (int j = 0; j < n; ++j) {
            double h = 1e-6 * std::fmax(1.0, std::fabs(x[j]));
            double keep = x[j];
            x[j] = keep + h;
            p.eval(n, x.data(), fp.data(), nullptr);
            x[j] = keep - h;
            p.eval(n, x.data(), fm.data(), nullptr);
            x[j] = keep;
            for (int i = 0; i < n; ++i) {
                double d = (fp[i] - fm[i]) / (2 * h);
                EXPECT_NEAR(J[i + j * n], d, 1e-5 * (1.0 + std::fabs(d)))
                    << p.name << " n=" << n << " (" << i << "," << j << ")";
            }
        }
    }
}

// The documented MINPACK example: Broyden tridiagonal, n = 9, x0 = -1.
TEST(NlOracle, DocumentedBroydenTridiagonalExample)
{
    const double documented[9] = {-0.5706545, -0.6816283, -0.7017325, -0.7042129, -0.7013690,
                                  -0.6918656, -0.6657920, -0.5960342, -0.4164121};
    TestProblem p{13, "Broyden tridiagonal", 9, nullptr, nullptr, true};
    for (const TestProblem& q : minpackProblems())
        if (q.number == 13) p.eval = q.eval;
    std::vector<double> x0(9, -1.0);
    HybrjResult ref = runHybrj1(p, x0.data());
    ASSERT_EQ(ref.info, 1);
    for (int j = 0; j < 9; ++j) EXPECT_NEAR(ref.x[j], documented[j], 1e-7);

    for (int type : {1, 2}) {
        ScriptedSolve ours = runScriptedSolve(p.eval, 9, x0.data(), type, 1e-10, 1e-10, -1, 0);
        EXPECT_EQ(ours.info, 1) << "type " << type;
        EXPECT_EQ(ours.ierr, 0);
        std::vector<double> f(9);
        p.eval(9, ours.x.data(), f.data(), nullptr);
        EXPECT_LE(guardedNorm2(9, f.data()), 1e-8);
        for (int j = 0; j < 9; ++j) EXPECT_NEAR(ours.x[j], documented[j], 1e-6) << j;
    }
}

// Starts from which hybrj reaches a root but the row- and variable-scaled
// iteration stalls in a region of slow progress (a local minimum of the scaled
// residual norm): the solve must end there as "not making good progress".
struct KnownStall {
    int problem;
    double scale;
    int type;  // 0: both types
};
constexpr KnownStall kKnownStalls[] = {
    {4, 100.0, 0},   // Wood
    {8, 100.0, 1},   // Brown almost-linear, supplied Jacobian
    {11, 10.0, 0},   // Trigonometric
    {11, 100.0, 0},  // Trigonometric
};

bool knownStall(int problem, double scale, int type)
{
    for (const KnownStall& k : kKnownStalls)
        if (k.problem == problem && k.scale == scale && (k.type == 0 || k.type == type)) return true;
    return false;
}

// Where hybrj converges to a regular root from the standard start times 1, 10
// and 100, ours converges too (supplied and numeric Jacobians), to the same
// root where the root is unique, with its row-scaled residual inside the
// tolerance.
TEST(NlOracle, ClassicProblemsAgainstHybrj)
{
    int compared = 0;
    for (const TestProblem& p : minpackProblems()) {
        const int n = p.n;
        for (double scale : {1.0, 10.0, 100.0}) {
            std::vector<double> x0(n);
            p.start(n, x0.data());
            for (double& v : x0) v *= scale;
            HybrjResult ref = runHybrj1(p, x0.data());
            bool refSolved = ref.info == 1 && allFinite(ref.x) && maxAbs(ref.f) <= 1e-6;
            for (int type : {1, 2}) {
                SCOPED_TRACE(testing::Message() << p.name << " n=" << n << " x" << scale
                                                << " type " << type);
                ScriptedSolve ours =
                    runScriptedSolve(p.eval, n, x0.data(), type, 1e-10, 1e-10, -1, LogQuiet);
                std::vector<double> f(n);
                p.eval(n, ours.x.data(), f.data(), nullptr);
                // Every solve ends within the call limit.
                EXPECT_NE(ours.info, -1);
                EXPECT_LE(ours.residualEvaluations, (type == 2 ? 200 : 100) * (n + 1) + 2 * n + 2);
                if (!refSolved || p.number == 2) continue;  // Powell singular: singular root
                if (knownStall(p.number, scale, type)) {
                    EXPECT_EQ(ours.info, 4);
                    EXPECT_EQ(ours.ierr, 1);
                    EXPECT_TRUE(allFinite(ours.x));
                    continue;
                }
                ++compared;
                EXPECT_EQ(ours.info, 1);
                EXPECT_EQ(ours.ierr, 0);
                const double* rowScale = ours.work.data() + 20 + 6 * n;
                std::vector<double> scaled(n);
                for (int i = 0; i < n; ++i) scaled[i] = f[i] * rowScale[i];
                EXPECT_LE(guardedNorm2(n, scaled.data()), 1e-10 * std::sqrt(n) * 1.0001);
                EXPECT_LE(maxAbs(f), 1e-6);
                if (p.uniqueRoot) {
                    for (int j = 0; j < n; ++j)
                        EXPECT_NEAR(ours.x[j], ref.x[j], 1e-6 * std::fabs(ref.x[j]) + 1e-8) << j;
                }
            }
        }
    }
    EXPECT_GE(compared, 60);
}

// Powell singular: the root at 0 has a singular Jacobian; the solver still
// drives the residual down and ends in bounded time.
TEST(NlOracle, PowellSingularReachesSmallResidual)
{
    for (const TestProblem& p : minpackProblems()) {
        if (p.number != 2) continue;
        std::vector<double> x0(4);
        p.start(4, x0.data());
        ScriptedSolve ours = runScriptedSolve(p.eval, 4, x0.data(), 1, 1e-10, 1e-10, -1, 0x400);
        std::vector<double> f(4);
        p.eval(4, ours.x.data(), f.data(), nullptr);
        EXPECT_TRUE(ours.info == 1 || ours.info == 4 || ours.info == 3) << ours.info;
        EXPECT_LE(maxAbs(f), 1e-8);
    }
}

}  // namespace
