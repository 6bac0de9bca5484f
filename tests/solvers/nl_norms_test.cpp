// Guarded norms and the dogleg step (against cminpack's dogleg).
#include <cminpack.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "solvers/nl_hybrid_core.h"
#include "solvers/nl_norms.h"

namespace {

// The largest finite double, which the norms return in place of a sum they cannot form.
constexpr double kGiant = 1.7976931348623157e308;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(NlNorms, ThreeFormsOnOneTable)
{
    // The 1e200 and 1e-200 rows need scaling inside the norm: their squares overflow to infinity
    // or underflow to 0. With two or more elements a NaN or infinity comes back as the finite
    // kGiant, while a single element comes back as its absolute value.
    struct Case {
        std::vector<double> v;
        double expected;  // NaN: expect NaN
    } cases[] = {
        {{}, 0.0},
        {{-3.0}, 3.0},
        {{kNaN}, kNaN},  // one element: no check
        {{kInf}, kInf},
        {{3.0, 4.0}, 5.0},
        {{0.0, 3.0, 0.0, -4.0}, 5.0},
        {{1e200, 1e200}, 1.4142135623730951e200},
        {{1e-200, 1e-200}, 1.4142135623730951e-200},
        {{1.0, kInf}, kGiant},
        {{kNaN, 1.0}, kGiant},
        {{1.0, 2.0, kNaN}, kGiant},
        {{0.0, 0.0, 0.0}, 0.0},
    };
    for (const Case& c : cases) {
        int n = static_cast<int>(c.v.size());
        // Strided data: the values at even positions, garbage between.
        std::vector<double> strided(2 * n + 1, kNaN);
        // The other slots stay NaN, so a form that ignores the stride or runs past the end spoils
        // an ordinary row. For n = 2 the values sit at 0 and 2 of five slots.
        for (int i = 0; i < n; ++i) strided[2 * i] = c.v[i];
        int inc = 2;
        double forms[3] = {guardedNorm2(n, c.v.data()), guardedNorm2Strided(n, strided.data(), 2),
                           guardedDnrm2(&n, strided.data(), &inc)};
        for (double got : forms) {
            // NaN compares unequal even to itself, so it is tested first. Infinity, kGiant and 0
            // must match exactly; the other rows allow a relative error, 5e-15 for an expected 5.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(got)) << n;
            else if (std::isinf(c.expected) || c.expected == kGiant || c.expected == 0.0)
                EXPECT_EQ(got, c.expected) << n;
            else
                EXPECT_NEAR(got, c.expected, 1e-15 * c.expected) << n;
        }
    }
    const double two[2] = {3.0, 4.0};
    int n = 2, zero = 0, minus = -1;
    // A stride of zero or below, or a negative length, gives 0 although the data has norm 5.
    EXPECT_EQ(guardedNorm2Strided(2, two, 0), 0.0);
    EXPECT_EQ(guardedNorm2Strided(2, two, -1), 0.0);
    EXPECT_EQ(guardedDnrm2(&n, two, &zero), 0.0);
    EXPECT_EQ(guardedDnrm2(&n, two, &minus), 0.0);
    EXPECT_EQ(guardedNorm2(-3, two), 0.0);
}

TEST(NlNorms, MatchesPlainNormOnRandomData)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    // At most 38 values within 10 keep the plain sum of squares at 3800 or less, so it cannot
    // overflow and its root can serve as reference.
    for (int n = 2; n < 40; n += 3) {
        std::vector<double> v(n);
        double ssq = 0.0;
        for (double& a : v) {
            a = u(rng);
            ssq += a * a;
        }
        EXPECT_NEAR(guardedNorm2(n, v.data()), std::sqrt(ssq), 1e-14 * std::sqrt(ssq));
    }
}

TEST(NlDogleg, AgreesWithMinpackDogleg)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int regimes[3] = {0, 0, 0};  // Gauss-Newton, gradient, combination
    for (int trial = 0; trial < 300; ++trial) {
        int n = 1 + trial % 9;
        // R is an upper triangle packed by rows. For n = 3 it has 6 entries with the diagonal at
        // 0, 3 and 5, the positions l takes below.
        int lr = n * (n + 1) / 2;
        std::vector<double> r(lr), diag(n), qtb(n);
        for (double& a : r) a = u(rng);
        // Diagonal of R kept away from 0, except one zero in some cases.
        int l = 0;
        for (int j = 0; j < n; ++j) {
            r[l] = (u(rng) > 0 ? 1.0 : -1.0) * (0.5 + std::fabs(u(rng)));
            // Makes R singular, so both routines must cope with a zero pivot; trial 3 has n = 4
            // and zeroes entry 7.
            if (trial % 7 == 3 && j == n / 2) r[l] = 0.0;
            l += n - j;
        }
        for (double& a : diag) a = 0.2 + std::fabs(u(rng));
        for (double& a : qtb) a = u(rng);
        // The exponent lies between -2 and 2, so delta runs from 0.01 to 100.
        double delta = std::pow(10.0, 2.0 * u(rng));
        std::vector<double> ours(n), ref(n), w1(n), w2(n), w3(n), w4(n);
        nlDogleg(n, r.data(), lr, diag.data(), qtb.data(), delta, ours.data(), w1.data(), w2.data());
        __cminpack_func__(dogleg)(n, r.data(), lr, diag.data(), qtb.data(), delta, ref.data(),
                                  w3.data(), w4.data());
        double scaledNorm = 0.0;
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(ours[j], ref[j], 1e-12 * (1.0 + std::fabs(ref[j]))) << trial << " " << j;
            scaledNorm += (diag[j] * ours[j]) * (diag[j] * ours[j]);
        }
        scaledNorm = std::sqrt(scaledNorm);
        EXPECT_LE(scaledNorm, delta * (1 + 1e-12) + 1e-300) << trial;
        // A scaled length below delta means the step ended inside the trust region; otherwise it
        // should end on the boundary.
        if (scaledNorm < delta * (1 - 1e-9))
            ++regimes[0];
        else if (std::fabs(scaledNorm - delta) <= 1e-9 * delta)
            ++regimes[1 + (trial % 2)];
    }
    // Both outcomes must be frequent, or the comparison would say little about one of them.
    EXPECT_GT(regimes[0], 20);
    EXPECT_GT(regimes[1] + regimes[2], 20);
}

}  // namespace
