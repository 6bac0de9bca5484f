// Window buffers: the start profile, reads and writes at both ends against
// the oracle of make_delay_cases.py (numpy.interp over the samples kept),
// the spacing limit, ends moving back and past the whole profile, sizes.
#include <cmath>
#include <string>
#include <vector>

#include "delay_cases.h"
#include "delay_test_support.h"
#include "tables/delay_buffers.h"
#include "tables/window_buffers.h"

namespace {

using WindowBuffers = DelayTest;
using Samples = std::vector<std::pair<double, double>>;

TEST_F(WindowBuffers, StartProfileIsFlatOverTheWindowWithItsInnerPoints)
{
    delayInit(0.1, 10.0, 0.0, 0.0);  // windows take delay-table records
    int id = delayInitWindow(40.0, 0.0, 2.5);
    EXPECT_EQ(id, 1);
    const DelayBuffer& b = delayTable[1];
    EXPECT_EQ(b.size, 40);
    EXPECT_EQ(b.delayTime, 1.0);
    Samples expected;
    for (double x : {0.0, 1e-9, 0.125, 0.375, 0.625, 0.875, 1.0 - 1e-9, 1.0}) expected.emplace_back(x, 2.5);
    EXPECT_EQ(liveSamples(b), expected);

    // Any position, either side: u0 on the side read, the other input passed.
    for (double position : {-3.0, 0.0, 0.3, 0.999, 5.0}) {
        double left = 0.0, right = 0.0;
        delayRead(7.0, 8.0, position, 0, id, &left, &right);
        EXPECT_EQ(left, 2.5);
        EXPECT_EQ(right, 8.0);
        delayRead(7.0, 8.0, position, 1, id, &left, &right);
        EXPECT_EQ(left, 7.0);
        EXPECT_EQ(right, 2.5);
        ASSERT_TRUE(ringConsistent(b));
    }
    // A buffer of fewer than 10 slots has no inner points.
    int small = delayInitWindow(4.0, 1.0, 0.0);
    EXPECT_EQ(liveSamples(delayTable[small]), (Samples{{1.0, 0.0}, {1.0 + 1e-9, 0.0}, {2.0 - 1e-9, 0.0}, {2.0, 0.0}}));
}

TEST_F(WindowBuffers, RightEndSamplesCloserThanTheSpacingReplaceTheHead)
{
    // Size 10: one inner point (0.5), spacing 0.07 from the sample before the head.
    int id = delayInitWindow(10.0, 0.0, 0.0);
    const DelayBuffer& b = delayTable[id];
    delayWrite(0.0, 1.0, 0.05, 0, id);  // right end 1.05: 0.05 from 1 - 1e-9
    EXPECT_EQ(liveSamples(b), (Samples{{0.0, 0.0}, {1e-9, 0.0}, {0.5, 0.0}, {1.0 - 1e-9, 0.0}, {1.05, 1.0}}));
    delayWrite(0.0, 2.0, 0.2, 0, id);  // 1.2 lies 0.2 from 1 - 1e-9: a new slot
    delayWrite(0.0, 3.0, 0.25, 0, id);  // 1.25 lies 0.2 from 1.05: a new slot
    delayWrite(0.0, 4.0, 0.26, 0, id);  // 1.26 lies 0.06 from 1.2: replaces 1.25
    EXPECT_EQ(liveSamples(b), (Samples{{0.0, 0.0}, {1e-9, 0.0}, {0.5, 0.0}, {1.0 - 1e-9, 0.0},
                                       {1.05, 1.0}, {1.2, 2.0}, {1.26, 4.0}}));
    // Reading the profile at the left end of a window that has moved on.
    double left = 0.0, right = 0.0;
    delayRead(0.0, 9.0, 1.1, 0, id, &left, &right);
    EXPECT_NEAR(left, 1.0 + (1.1 - 1.05) / (1.2 - 1.05), 1e-14);
    EXPECT_EQ(right, 9.0);
}

TEST_F(WindowBuffers, LeftEndIsTheMirrorImage)
{
    int id = delayInitWindow(10.0, 0.0, 0.0);
    const DelayBuffer& b = delayTable[id];
    delayWrite(1.0, 0.0, -0.05, 1, id);  // 0.05 from 1e-9: replaces the tail sample
    delayWrite(2.0, 0.0, -0.2, 1, id);   // a new slot
    delayWrite(3.0, 0.0, -0.21, 1, id);  // 0.16 from -0.05: a new slot
    delayWrite(4.0, 0.0, -0.22, 1, id);  // 0.02 from -0.2: replaces -0.21
    EXPECT_EQ(liveSamples(b), (Samples{{-0.22, 4.0}, {-0.2, 2.0}, {-0.05, 1.0}, {1e-9, 0.0},
                                       {0.5, 0.0}, {1.0 - 1e-9, 0.0}, {1.0, 0.0}}));
    double left = 0.0, right = 0.0;
    delayRead(5.0, 0.0, -1.1, 1, id, &left, &right);  // reads at -0.1
    EXPECT_EQ(left, 5.0);
    EXPECT_NEAR(right, 2.0 + (-0.1 + 0.2) / (-0.05 + 0.2) * (1.0 - 2.0), 1e-14);
}

TEST_F(WindowBuffers, EndsMovingBackDropSamplesAndPastTheWholeProfileStartFlat)
{
    int id = delayInitWindow(20.0, 0.0, 0.0);
    const DelayBuffer& b = delayTable[id];
    // The right end back to 0.5: the samples beyond it go, the head is replaced.
    delayWrite(0.0, 6.0, -0.5, 0, id);
    EXPECT_EQ(liveSamples(b), (Samples{{0.0, 0.0}, {1e-9, 0.0}, {0.25, 0.0}, {0.5, 6.0}}));
    // Back before the whole profile: a flat profile over the new window.
    delayWrite(0.0, 7.0, -3.0, 0, id);
    EXPECT_EQ(liveSamples(b), (Samples{{-3.0, 7.0}, {-2.0, 7.0}}));
    // The left end beyond the whole profile.
    delayWrite(8.0, 0.0, 4.0, 1, id);
    EXPECT_EQ(liveSamples(b), (Samples{{4.0, 8.0}, {5.0, 8.0}}));
    // The left end moving on inside the profile drops the samples before it.
    delayWrite(0.0, 9.0, 4.5, 0, id);  // right end 5.5
    delayWrite(1.0, 0.0, 5.2, 1, id);
    EXPECT_EQ(liveSamples(b), (Samples{{5.2, 1.0}, {5.5, 9.0}}));
    EXPECT_TRUE(ringConsistent(b));
}

TEST_F(WindowBuffers, FullRingDropsTheFarEnd)
{
    int id = delayInitWindow(4.0, 0.0, 0.0);
    const DelayBuffer& b = delayTable[id];
    delayWrite(0.0, 1.0, 1.0, 0, id);  // right end 2: the oldest sample (0) goes
    EXPECT_EQ(liveSamples(b), (Samples{{1e-9, 0.0}, {1.0 - 1e-9, 0.0}, {1.0, 0.0}, {2.0, 1.0}}));
    delayWrite(5.0, 0.0, -1.0, 1, id);  // left end -1: the newest (2) goes
    EXPECT_EQ(liveSamples(b), (Samples{{-1.0, 5.0}, {1e-9, 0.0}, {1.0 - 1e-9, 0.0}, {1.0, 0.0}}));
    EXPECT_TRUE(ringConsistent(b));
}

TEST_F(WindowBuffers, RandomMovesMatchTheProfileOracle)
{
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        clearRegistries();
        int id = delayInitWindow(c.bufferSize, c.x0, c.u0);
        const DelayBuffer& b = delayTable[id];
        for (int k = 0; k < c.stepCount; ++k) {
            const WindowStep& s = c.steps[k];
            SCOPED_TRACE(testing::Message() << "step " << k << " at " << s.position);
            double left = -99.0, right = -99.0;
            if (s.op == 0) delayRead(s.inLeft, s.inRight, s.position, c.direction, id, &left, &right);
            if (s.op == 1) delayWrite(s.inLeft, s.inRight, s.position, c.direction, id);
            if (s.op == 2) delayReadWrite(s.inLeft, s.inRight, s.position, c.direction, id, &left, &right);
            if (s.op != 1) {
                EXPECT_NEAR(left, s.outLeft, 1e-12);
                EXPECT_NEAR(right, s.outRight, 1e-12);
            }
            ASSERT_TRUE(ringConsistent(b));
        }
        auto kept = liveSamples(b);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(c.keptCount));
        for (int k = 0; k < c.keptCount; ++k) {
            EXPECT_EQ(kept[k].first, c.kept[k][0]) << "sample " << k;
            EXPECT_EQ(kept[k].second, c.kept[k][1]) << "sample " << k;
        }
    }
}

TEST_F(WindowBuffers, SizesBelowFourAndUnknownIdsAreRefused)
{
    EXPECT_EQ(trapText([] { delayInitWindow(3.85, 0.0, 0.0); }),
              trapReport("Buffersize(=3.85) of a delay is out of range: it must be at least 4 and at "
                         "most 268435456\n"));
    EXPECT_EQ(delayCount, -1);
    double left = 0.0, right = 0.0;
    EXPECT_EQ(trapText([&] { delayRead(0.0, 0.0, 0.0, 0, 0, &left, &right); }),
              trapReport("ID (= 0) of a delay is used, but no delay is set up\n"));
    delayInitWindow(3.9, 0.0, 0.0);  // trunc(4.0) = 4
    EXPECT_EQ(trapText([] { delayWrite(0.0, 0.0, 0.0, 0, 1); }),
              trapReport("ID (= 1) of a delay is not in the range 0 .. 0\n"));
    EXPECT_EQ(trapText([&] { delayReadWrite(0.0, 0.0, 0.0, 1, -1, &left, &right); }),
              trapReport("ID (= -1) of a delay is not in the range 0 .. 0\n"));
}

}  // namespace
