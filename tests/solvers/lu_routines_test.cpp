// LU routines (dense and band) against LAPACK's factorisations and numpy's
// solutions, the condition estimate against exact condition numbers, and the
// dot products against BLAS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "lapack_oracles.h"
#include "solvers/blas_kernels.h"
#include "solvers/lu_routines.h"

namespace {

#include "fixtures/linear_cases.inc"

const double kNaN = std::numeric_limits<double>::quiet_NaN();

double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

// Factor and solve with the dense pair; x for b under job.
std::vector<double> denseSolve(std::vector<double> a, int n, std::vector<double> b, int job)
{
    std::vector<int> ipvt(n);
    int info = -7;
    luFactor(a.data(), &n, &n, ipvt.data(), &info);
    EXPECT_EQ(info, 0);
    luSolve(a.data(), &n, &n, ipvt.data(), b.data(), &job);
    return b;
}

TEST(LuRoutines, SmallCasesByHand)
{
    struct Case {
        const char* what;
        int n;
        std::vector<double> a;  // by columns
        std::vector<int> ipvt;
        int info;
        std::vector<double> b, x, xTransposed;  // empty: no solve
    } cases[] = {
        {"1x1 zero", 1, {0.0}, {1}, 1, {}, {}, {}},
        {"1x1", 1, {4.0}, {1}, 0, {2.0}, {0.5}, {0.5}},
        {"permutation", 2, {0.0, 1.0, 1.0, 0.0}, {2, 2}, 0, {1.0, 2.0}, {2.0, 1.0}, {2.0, 1.0}},
        // [[1, 2], [3, 4]]: pivot row 2; A x = (5, 11) at (1, 2), A' x = (5, 11) at (6.5, -0.5).
        {"2x2", 2, {1.0, 3.0, 2.0, 4.0}, {2, 2}, 0, {5.0, 11.0}, {1.0, 2.0}, {6.5, -0.5}},
        // Column 2 zero: info 2, and the other columns are still eliminated.
        {"zero column 2", 3, {2.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 3.0}, {1, 2, 3}, 2, {}, {}, {}},
        // Columns 1 and 3 zero: the last zero pivot is reported.
        {"zero columns 1, 3", 3, {0.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, 0.0, 0.0}, {1, 2, 3}, 3, {}, {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> a = c.a;
        std::vector<int> ipvt(c.n, -1);
        int n = c.n, info = -7;
        EXPECT_EQ(luFactor(a.data(), &n, &n, ipvt.data(), &info), 0);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(ipvt, c.ipvt);
        if (c.b.empty()) continue;
        for (int job : {0, 1}) {
            std::vector<double> b = c.b;
            EXPECT_EQ(luSolve(a.data(), &n, &n, ipvt.data(), b.data(), &job), 0);
            const std::vector<double>& expected = job == 0 ? c.x : c.xTransposed;
            for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], expected[i], 1e-15) << job;
        }
    }
    // 2x2, transposed: [[1, 3], [2, 4]] (-1, 2) = (5, 6).
    std::vector<double> a = {1.0, 3.0, 2.0, 4.0}, b = {5.0, 6.0};
    std::vector<double> x = denseSolve(a, 2, b, 1);
    EXPECT_NEAR(x[0], -1.0, 1e-15);
    EXPECT_NEAR(x[1], 2.0, 1e-15);
}

// LINPACK keeps the multipliers of step k as they were at step k, where
// LAPACK applies the interchanges of later steps to them too. After those
// interchanges LINPACK's multipliers are LAPACK's L negated; U and the pivots
// are the same.
TEST(LuRoutines, FactorsAndSolutionsMatchLapackAndNumpy)
{
    for (const RegularCase& c : kRegularCases) {
        SCOPED_TRACE(c.name);
        int n = c.n;
        std::vector<double> a(c.a, c.a + n * n), lapack = a;
        std::vector<int> ipvt(n), ipiv(n);
        int info = -7, linfo = -7;
        luFactor(a.data(), &n, &n, ipvt.data(), &info);
        dgetrf_(&n, &n, lapack.data(), &n, ipiv.data(), &linfo);
        ASSERT_EQ(info, 0);
        ASSERT_EQ(linfo, 0);
        EXPECT_EQ(ipvt, ipiv);
        const double scale = maxAbs(std::vector<double>(c.a, c.a + n * n));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i <= j; ++i)
                EXPECT_NEAR(a[j * n + i], lapack[j * n + i], 1e-13 * scale) << i << "," << j;
        for (int k = 0; k < n - 1; ++k) {
            std::vector<double> m(a.begin() + k * n, a.begin() + (k + 1) * n);
            for (int s = k + 1; s < n - 1; ++s) std::swap(m[s], m[ipvt[s] - 1]);
            for (int i = k + 1; i < n; ++i) EXPECT_NEAR(m[i], -lapack[k * n + i], 1e-13) << i << "," << k;
        }
        // Solutions: A x = b against numpy, A' x = b against dgetrs.
        std::vector<double> b(c.b, c.b + n);
        std::vector<double> x = b, xt = b, lt = b;
        int job0 = 0, job1 = 1, one = 1, sinfo = 0;
        luSolve(a.data(), &n, &n, ipvt.data(), x.data(), &job0);
        luSolve(a.data(), &n, &n, ipvt.data(), xt.data(), &job1);
        dgetrs_("T", &n, &one, lapack.data(), &n, ipiv.data(), lt.data(), &n, &sinfo, 1);
        const double bound = 1e-14 / c.rcond1;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], c.x[i], bound * maxAbs(std::vector<double>(c.x, c.x + n))) << i;
            EXPECT_NEAR(xt[i], lt[i], bound * maxAbs(lt)) << i;
        }
    }
}

TEST(LuRoutines, ConditionEstimate)
{
    // The identity and a matrix of zeros.
    for (int n : {1, 4}) {
        std::vector<double> eye(n * n, 0.0), zeros(n * n, 0.0), z(n);
        for (int i = 0; i < n; ++i) eye[i * n + i] = 1.0;
        std::vector<int> ipvt(n);
        double rcond = -1.0;
        luFactorCondition(eye.data(), &n, &n, ipvt.data(), &rcond, z.data());
        EXPECT_EQ(rcond, 1.0) << n;
        luFactorCondition(zeros.data(), &n, &n, ipvt.data(), &rcond, z.data());
        EXPECT_EQ(rcond, 0.0) << n;
    }
    // The estimate is a lower bound of the inverse's norm, so rcond is at
    // least the exact value; LINPACK's estimate stays within a small factor
    // of it. z is the vector the estimate was read from: |A·z| = rcond·|A|
    // with |z| = 1, all 1-norms.
    for (const RegularCase& c : kRegularCases) {
        SCOPED_TRACE(c.name);
        int n = c.n;
        std::vector<double> a(c.a, c.a + n * n), plain = a, z(n);
        std::vector<int> ipvt(n), plainPivots(n);
        double rcond = -1.0;
        luFactorCondition(a.data(), &n, &n, ipvt.data(), &rcond, z.data());
        EXPECT_GE(rcond, c.rcond1 * (1.0 - 1e-12));
        EXPECT_LE(rcond, 3.0 * c.rcond1);
        int info = 0;
        luFactor(plain.data(), &n, &n, plainPivots.data(), &info);
        EXPECT_EQ(a, plain);  // the same factorisation
        EXPECT_EQ(ipvt, plainPivots);
        double anorm = 0.0, znorm = 0.0, aznorm = 0.0;
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += std::fabs(c.a[j * n + i]);
            anorm = std::max(anorm, s);
            znorm += std::fabs(z[j]);
        }
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = 0; j < n; ++j) s += c.a[j * n + i] * z[j];
            aznorm += std::fabs(s);
        }
        EXPECT_NEAR(znorm, 1.0, 1e-14);
        EXPECT_NEAR(aznorm, rcond * anorm, 1e-9 * rcond * anorm);
    }
    // A singular matrix with no exactly zero pivot: a tiny estimate.
    std::vector<double> s = {1.0, 2.0, 3.0, 2.0, 4.0, 6.0000000000001, 1.0, 1.0, 1.0}, z(3);
    std::vector<int> ipvt(3);
    int n = 3;
    double rcond = -1.0;
    luFactorCondition(s.data(), &n, &n, ipvt.data(), &rcond, z.data());
    EXPECT_GT(rcond, 0.0);
    EXPECT_LT(rcond, 1e-12);
}

// Band matrices: bandLuFactor's pivots are dgbtrf's (the storage is the same:
// LINPACK's abd(i - j + m, j) is LAPACK's AB(kl + ku + 1 + i - j, j)), and
// the band solves agree with the dense pair on the same matrix. The fill-in
// rows hold NaN on entry: the factorisation must not read them.
TEST(LuRoutines, BandAgainstLapackAndDense)
{
    struct Case {
        const char* what;
        int n, ml, mu;
    } cases[] = {{"tridiagonal", 6, 1, 1}, {"ml 2, mu 1", 9, 2, 1}, {"upper band", 7, 0, 2},
                 {"lower band", 8, 3, 0}, {"wider than the order", 3, 3, 2}, {"n 1", 1, 1, 1}};
    std::mt19937 rng(1229);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = c.n, ml = c.ml, mu = c.mu, m = ml + mu + 1, lda = 2 * ml + mu + 1;
        std::vector<double> dense(n * n, 0.0), abd(lda * n, kNaN);
        for (int j = 1; j <= n; ++j)
            for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) {
                double v = u(rng);
                dense[(j - 1) * n + (i - 1)] = v;
                abd[(j - 1) * lda + (i - j + m - 1)] = v;
            }
        for (int j = 1; j <= n; ++j)  // the band's unused corners are zeros
            for (int r = ml + 1; r <= lda; ++r) {
                double& e = abd[(j - 1) * lda + (r - 1)];
                if (std::isnan(e)) e = 0.0;
            }
        std::vector<double> lapack = abd;
        for (double& e : lapack)
            if (std::isnan(e)) e = 0.0;
        std::vector<int> ipvt(n), ipiv(n);
        int info = -7, linfo = -7;
        EXPECT_EQ(bandLuFactor(abd.data(), &lda, &n, &ml, &mu, ipvt.data(), &info), 0);
        dgbtrf_(&n, &n, &ml, &mu, lapack.data(), &lda, ipiv.data(), &linfo);
        ASSERT_EQ(info, 0);
        ASSERT_EQ(linfo, 0);
        EXPECT_EQ(ipvt, ipiv);
        std::vector<double> b(n);
        for (double& e : b) e = u(rng);
        for (int job : {0, 1}) {
            std::vector<double> x = b, lx = b;
            EXPECT_EQ(bandLuSolve(abd.data(), &lda, &n, &ml, &mu, ipvt.data(), x.data(), &job), 0);
            std::vector<double> dx = denseSolve(dense, n, b, job);
            int one = 1, sinfo = 0;
            dgbtrs_(job == 0 ? "N" : "T", &n, &ml, &mu, &one, lapack.data(), &lda, ipiv.data(),
                    lx.data(), &n, &sinfo, 1);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x[i], dx[i], 1e-11 * maxAbs(dx)) << job << " " << i;
                EXPECT_NEAR(x[i], lx[i], 1e-11 * maxAbs(lx)) << job << " " << i;
            }
        }
    }
    // A zero pivot in a band: info names it.
    int n = 3, ml = 1, mu = 1, lda = 4;
    std::vector<double> abd = {0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 2, 0};  // column 2 zero
    std::vector<int> ipvt(3);
    int info = -7;
    bandLuFactor(abd.data(), &lda, &n, &ml, &mu, ipvt.data(), &info);
    EXPECT_EQ(info, 2);
}

// Arguments that would take a routine outside the caller's arrays are refused
// with everything untouched; an empty order touches nothing and succeeds.
TEST(LuRoutines, RefusedAndEmptyArguments)
{
    std::vector<double> a(4, 5.0), b(2, 7.0), z(2, 9.0);
    std::vector<int> ipvt(2, -3);
    int zero = 0, minus = -2, two = 2, one = 1, job = 0, info = -7;
    double rcond = -1.0;
    EXPECT_EQ(luFactor(a.data(), &two, &zero, ipvt.data(), &info), 0);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(luFactor(a.data(), &two, &minus, ipvt.data(), &info), 0);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(luFactor(a.data(), &one, &two, ipvt.data(), &info), -2);
    EXPECT_EQ(info, -2);
    EXPECT_EQ(luSolve(a.data(), &two, &zero, ipvt.data(), b.data(), &job), 0);
    EXPECT_EQ(luSolve(a.data(), &one, &two, ipvt.data(), b.data(), &job), -2);
    EXPECT_EQ(luSolve(a.data(), &two, &two, ipvt.data(), b.data(), &job), -4);  // ipvt(1) = -3
    EXPECT_EQ(luFactorCondition(a.data(), &two, &zero, ipvt.data(), &rcond, z.data()), 0);
    EXPECT_EQ(rcond, 0.0);
    rcond = -1.0;
    EXPECT_EQ(luFactorCondition(a.data(), &one, &two, ipvt.data(), &rcond, z.data()), -2);
    EXPECT_EQ(rcond, 0.0);
    int ml = 1, mu = 1, shortLda = 3, lda = 4, negative = -1;
    std::vector<double> abd(8, 5.0);
    EXPECT_EQ(bandLuFactor(abd.data(), &shortLda, &two, &ml, &mu, ipvt.data(), &info), -2);
    EXPECT_EQ(info, -2);
    EXPECT_EQ(bandLuFactor(abd.data(), &lda, &two, &negative, &mu, ipvt.data(), &info), -4);
    EXPECT_EQ(bandLuFactor(abd.data(), &lda, &two, &ml, &negative, ipvt.data(), &info), -5);
    EXPECT_EQ(bandLuFactor(abd.data(), &lda, &zero, &ml, &mu, ipvt.data(), &info), 0);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(bandLuSolve(abd.data(), &shortLda, &two, &ml, &mu, ipvt.data(), b.data(), &job), -2);
    EXPECT_EQ(bandLuSolve(abd.data(), &lda, &two, &ml, &mu, ipvt.data(), b.data(), &job), -6);
    std::vector<int> farPivot = {3, 2};  // beyond the one subdiagonal of row 1
    EXPECT_EQ(bandLuSolve(abd.data(), &lda, &two, &ml, &mu, farPivot.data(), b.data(), &job), -6);
    EXPECT_EQ(a, std::vector<double>(4, 5.0));
    EXPECT_EQ(abd, std::vector<double>(8, 5.0));
    EXPECT_EQ(b, std::vector<double>(2, 7.0));
    EXPECT_EQ(z, std::vector<double>(2, 9.0));
    EXPECT_EQ(ipvt, std::vector<int>(2, -3));
}

TEST(LuRoutines, AxpyUnit)
{
    std::vector<double> x = {kNaN, 1.0, 2.0}, y = {1.0, 2.0, 3.0};
    int n = 3, none = 0;
    double zero = 0.0, two = 2.0;
    axpyUnit(&n, &zero, x.data(), y.data());  // alpha 0: x is not even read
    EXPECT_EQ(y, (std::vector<double>{1.0, 2.0, 3.0}));
    axpyUnit(&none, &two, x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{1.0, 2.0, 3.0}));
    x[0] = -1.0;
    axpyUnit(&n, &two, x.data(), y.data());
    EXPECT_EQ(y, (std::vector<double>{-1.0, 4.0, 7.0}));
}

// Integer-valued data make every sum exact, so the BLAS reference must agree
// bit for bit whatever the order of summation.
TEST(LuRoutines, DotProductsAgainstBlas)
{
    std::vector<double> x(40), y(40);
    for (int i = 0; i < 40; ++i) {
        x[i] = (i * 7) % 11 - 5;
        y[i] = (i * 5) % 13 - 6;
    }
    const int increments[][2] = {{1, 1}, {2, -1}, {-1, -1}, {-2, 3}, {1, 2}, {3, 1}};
    for (int n = -1; n <= 11; ++n)
        for (const auto& inc : increments) {
            EXPECT_EQ(dotProductUnrolled(&n, x.data(), &inc[0], y.data(), &inc[1]),
                      ddot_(&n, x.data(), &inc[0], y.data(), &inc[1]))
                << n << " " << inc[0] << " " << inc[1];
        }
    int one = 1;
    for (int n = -1; n <= 11; ++n)
        EXPECT_EQ(dotUnit(&n, x.data(), y.data()), n <= 0 ? 0.0 : ddot_(&n, x.data(), &one, y.data(), &one));
}

}  // namespace
