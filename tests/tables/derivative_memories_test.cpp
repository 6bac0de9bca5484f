// Derivative memories: quotients against the exact secant slopes of
// polynomial inputs, with the steps back and the near-equal times of a
// variable-step integrator; the start, the registry's limits and ids.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "delay_test_support.h"
#include "tables/derivative_memories.h"

namespace {

using DerivativeMemories = DelayTest;

TEST_F(DerivativeMemories, StartGivesZeroThenTheQuotientFromTheStartSample)
{
    double id = derivativeInit(1.0, 3.0);
    EXPECT_EQ(id, 0.0);
    const DelayBuffer& b = derivativeTable[0];
    EXPECT_EQ(b.size, 5);
    EXPECT_EQ(b.delayTime, 0.0);
    // The start samples, and the unused slots holding the oldest of them.
    const double times[5] = {1.0 - 1e6, 1.0, 1.0 - 1e6, 1.0 - 1e6, 1.0 - 1e6};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(b.times[k], times[k]) << k;
        EXPECT_EQ(b.values[k], 3.0) << k;
    }
    EXPECT_EQ(derivativeBlock(id, 1.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 1.5, 4.0), 2.0);
    // Within 1e-11 of the newest sample nothing is stored and the quotient
    // reaches to the time asked for.
    EXPECT_NEAR(derivativeBlock(id, 1.5 + 5e-12, 99.0), 2.0, 1e-10);
    EXPECT_NEAR(derivativeBlock(id, 1.5 - 5e-12, 99.0), 2.0, 1e-10);
    EXPECT_EQ(b.values[b.head], 4.0);
}

TEST_F(DerivativeMemories, ATimeJustAfterTheStartGivesZero)
{
    // No store (within 1e-11 of t0) and a search that steps past the newest
    // sample onto an unused slot: it must stop there, not read it.
    double id = derivativeInit(0.0, 7.0);
    EXPECT_EQ(derivativeBlock(id, 5e-12, 8.0), 0.0);
    EXPECT_EQ(derivativeBlock(id, 1e-11, 8.0), 0.0);
}

// Stores at a sequence of times as an integrator makes them: forward steps,
// the same time again, times within the tolerance of the last, and steps back
// into the last interval (a rejected step). The quotient of a polynomial p
// between the new sample and the one kept before it is the exact secant
// slope (p(b) - p(a)) / (b - a), written out here as the polynomial's own
// divided difference.
struct Polynomial {
    const char* name;
    double (*value)(double);
    double (*secant)(double a, double b);
};

const Polynomial kPolynomials[] = {
    {"linear", [](double t) { return 3.0 - 2.0 * t; }, [](double, double) { return -2.0; }},
    {"quadratic", [](double t) { return t * t + 0.5 * t; },
     [](double a, double b) { return a + b + 0.5; }},
    {"cubic", [](double t) { return t * t * t - t; },
     [](double a, double b) { return a * a + a * b + b * b - 1.0; }},
};

TEST_F(DerivativeMemories, QuotientsAreTheSecantSlopesOfPolynomialInputsWithStepsBack)
{
    for (const Polynomial& p : kPolynomials) {
        SCOPED_TRACE(p.name);
        clearRegistries();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double id = derivativeInit(0.0, p.value(0.0));
        std::vector<double> kept{0.0};  // sample times kept, oldest first
        double t = 0.0;
        int backSteps = 0;
        for (int k = 0; k < 2000; ++k) {
            double r = unit(rng);
            if (r < 0.15 && kept.size() >= 2) {
                // Into the last interval: the newest sample is dropped.
                std::size_t n = kept.size();
                t = kept[n - 2] + (0.2 + 0.6 * unit(rng)) * (kept[n - 1] - kept[n - 2]);
                kept.pop_back();
                ++backSteps;
            } else if (r < 0.2) {
                // The same time once more: nothing changes.
            } else if (r < 0.25) {
                // Within the tolerance of the newest sample: nothing stored,
                // the quotient reaches to the time asked for.
                double near = kept.back() + (unit(rng) - 0.5) * 1.8e-11;
                double q = derivativeBlock(id, near, p.value(near) + 1.0);
                double a = kept.size() >= 2 ? kept[kept.size() - 2] : kept.back();
                double expected = kept.size() >= 2
                                      ? (p.value(kept.back()) - p.value(a)) / ((near > kept.back() ? near : kept.back()) - a)
                                      : 0.0;
                ASSERT_NEAR(q, expected, 1e-9 * (1.0 + std::fabs(expected))) << "call " << k;
                continue;
            } else {
                t += 1e-3 + 0.05 * unit(rng);
            }
            if (kept.back() != t) kept.push_back(t);
            double q = derivativeBlock(id, t, p.value(t));
            double expected = kept.size() >= 2 ? p.secant(kept[kept.size() - 2], t) : 0.0;
            ASSERT_NEAR(q, expected, 1e-9 * (1.0 + std::fabs(expected))) << "call " << k << " at " << t;
        }
        EXPECT_GT(backSteps, 100);
    }
}

TEST_F(DerivativeMemories, StepBackOverTheSampleLastUsedLeavesTheRejectedStepOut)
{
    double id = derivativeInit(0.0, 0.0);
    derivativeBlock(id, 1.0, 1.0);
    derivativeBlock(id, 2.0, 4.0);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 3.0, 9.0), 5.0);
    // Back to 2.5: the quotient is that of (2, 4) and (2.5, 6.25), not of the
    // sample at 3 that the search stopped at before.
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 2.5, 6.25), 4.5);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 2.75, 2.75 * 2.75), 5.25);
    // Over two samples back (4 overwrote the oldest slot): 3 and 4 go.
    derivativeBlock(id, 3.0, 9.0);
    derivativeBlock(id, 4.0, 16.0);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 2.9, 2.9 * 2.9), 2.75 + 2.9);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 3.5, 3.5 * 3.5), 2.9 + 3.5);
}

TEST_F(DerivativeMemories, TimeJustAfterTheNewestNeverReachesTheSamplesOfARejectedStep)
{
    // A step back over two samples leaves the later one (3, 9) in the slot
    // after the new head; a time within 1e-11 after the head stores nothing
    // and must take the quotient up to itself, not up to that sample.
    double id = derivativeInit(0.0, 0.0);
    for (double t : {1.0, 2.0, 3.0}) derivativeBlock(id, t, t * t);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 1.5, 2.25), 2.5);
    EXPECT_NEAR(derivativeBlock(id, 1.5 + 5e-12, 99.0), 2.5, 1e-9);
    EXPECT_NEAR(derivativeBlock(id, 1.5 + 9e-12, 99.0), 2.5, 1e-9);
    // Then on as usual.
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 1.75, 1.75 * 1.75), 3.25);
}

TEST_F(DerivativeMemories, StepBackBeforeEverySampleHeldStartsTheMemoryAnew)
{
    double id = derivativeInit(0.0, 0.0);
    for (double t : {10.0, 11.0, 12.0, 13.0, 14.0, 15.0}) derivativeBlock(id, t, t);
    const DelayBuffer& b = derivativeTable[0];
    for (int k = 0; k < 5; ++k) ASSERT_GE(b.times[k], 11.0);
    EXPECT_EQ(derivativeBlock(id, 1.0, 5.0), 0.0);  // all five later: a fresh start at (1, 5)
    EXPECT_EQ(b.times[b.head], 1.0);
    EXPECT_DOUBLE_EQ(derivativeBlock(id, 2.0, 7.0), 2.0);
}

TEST_F(DerivativeMemories, ByReferenceRoutinesAreTheHalvesOfTheBlock)
{
    double id = derivativeInit(0.0, 1.0);
    double t = 0.5, u = 2.0;
    EXPECT_EQ(derivativeStore(&id, &t, &u), 2.0);
    EXPECT_DOUBLE_EQ(derivativeQuotient(&id, &t), 2.0);
}

TEST_F(DerivativeMemories, TableOf2000ThenTheFullTextIdsAndTheFree)
{
    for (int k = 0; k < kDerivativeCapacity; ++k) ASSERT_EQ(derivativeInit(0.0, 0.0), k);
    EXPECT_EQ(trapText([] { derivativeInit(0.0, 0.0); }),
              trapReport("The maximum number of derivatives (= 2000) is reached.\nNo more delay "
                         "memory is available\n"));
    EXPECT_EQ(derivativeCount, kDerivativeCapacity - 1);
    // Ids truncate id + 0.2: 1998.85 names the last record, 1999.85 none.
    EXPECT_EQ(trapText([] { derivativeBlock(1998.85, 1.0, 1.0); }), "(no trap)");
    EXPECT_EQ(derivativeTable[1999].times[derivativeTable[1999].head], 1.0);
    EXPECT_EQ(trapText([] { derivativeBlock(1999.85, 1.0, 1.0); }),
              trapReport("ID (= 2000) of a derivative is not in the range 0 .. 1999\n"));
    EXPECT_EQ(trapText([] { derivativeBlock(2000.0, 1.0, 1.0); }),
              trapReport("ID (= 2000) of a derivative is not in the range 0 .. 1999\n"));
    EXPECT_EQ(trapText([] { derivativeBlock(-1.3, 1.0, 1.0); }),
              trapReport("ID (= -1) of a derivative is not in the range 0 .. 1999\n"));
    delayFreeAll();
    EXPECT_EQ(derivativeCount, -1);
    EXPECT_EQ(derivativeTable[0].times, nullptr);
    double id = 0.0, t = 1.0;
    EXPECT_EQ(trapText([&] { derivativeQuotient(&id, &t); }),
              trapReport("ID (= 0) of a derivative is used, but no derivative is set up\n"));
    EXPECT_EQ(derivativeInit(0.0, 0.0), 0.0);
}

}  // namespace
