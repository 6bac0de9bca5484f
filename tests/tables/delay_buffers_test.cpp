// Identified delays: the start history, stores and lookups against the
// sampled-history oracle (numpy.interp), the past-extrapolation failure, the
// registry's limits, ids and sizes, and the lifecycle hooks.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "delay_cases.h"
#include "delay_test_support.h"
#include "tables/delay_buffers.h"
#include "tables/window_buffers.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string pastText(int index, double size, double delayTime)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "Extrapolation to past occured in Delay-Block No. %d: \nBuffersize(=%g) too small "
                  "or DelayTime(=%g sec) too big\nfor chosen simulation settings\n",
                  index, size, delayTime);
    return trapReport(text);
}

using IdentifiedDelays = DelayTest;

TEST_F(IdentifiedDelays, StartHistoryHoldsTheStartValueLongBeforeTheStart)
{
    double id = delayInit(1.0, 100.0, 0.0, 5.0);
    EXPECT_EQ(id, 0.0);
    const DelayBuffer& b = delayTable[0];
    EXPECT_EQ(b.size, 100);
    EXPECT_EQ(b.times[0], -1.0 - 1e6);
    EXPECT_EQ(b.times[1], 0.0);
    EXPECT_EQ(b.values[0], 5.0);
    EXPECT_EQ(b.values[1], 5.0);
    EXPECT_EQ(b.tail, 0);
    EXPECT_EQ(b.head, 1);
    EXPECT_EQ(b.lookup, 1);
    // tau = -0.5 lies between the two start samples.
    EXPECT_EQ(delayBlock(id, 1.0, 0.5, 7.0), 5.0);
    // tau = 0.25 lies between (0, 5) and (0.5, 7); then (1.25, 9) is the newest.
    EXPECT_DOUBLE_EQ(delayBlock(id, 1.0, 1.25, 9.0), 6.0);
    // The anchor reaches back by |delayTime|: a negative delay too.
    EXPECT_EQ(delayInit(-3.0, 10.0, 2.0, 1.0), 1.0);
    EXPECT_EQ(delayTable[1].times[0], 2.0 - 3.0 - 1e6);
}

TEST_F(IdentifiedDelays, ZeroDelayGivesTheInputAndNegativeDelayExtrapolatesSilently)
{
    double id = delayInit(0.0, 10.0, 0.0, 1.0);
    for (double t : {0.0, 0.1, 0.3, 0.2, 0.7}) EXPECT_EQ(delayBlock(id, 0.0, t, 3.0 * t + 1.0), 3.0 * t + 1.0);

    ConsoleCapture console;
    StdoutCapture out;
    double line = delayInit(-0.5, 10.0, 0.0, 0.0);
    // tau = time + 0.5 lies beyond the newest sample: the straight line
    // through the two newest, (0, 0) and (1, 2), then (1, 2) and (2, 4).
    EXPECT_DOUBLE_EQ(delayBlock(line, -0.5, 1.0, 2.0), 3.0);
    EXPECT_DOUBLE_EQ(delayBlock(line, -0.5, 2.0, 4.0), 5.0);
    EXPECT_DOUBLE_EQ(delayBlock(line, -0.5, 2.0, 4.0), 5.0);
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(console.take(), "");
}

TEST_F(IdentifiedDelays, StoresReplaceTheSampleAtTheirTimeAndDropLaterOnes)
{
    double id = delayInit(0.5, 10.0, 0.0, 0.0);
    for (double t : {1.0, 2.0, 3.0, 4.0}) delayBlock(id, 0.5, t, 10.0 * t);
    using S = std::vector<std::pair<double, double>>;
    delayBlock(id, 0.5, 4.0, 41.0);  // the newest time again: replaced
    EXPECT_EQ(liveSamples(delayTable[0]),
              (S{{-1e6 - 0.5, 0.0}, {0.0, 0.0}, {1.0, 10.0}, {2.0, 20.0}, {3.0, 30.0}, {4.0, 41.0}}));
    // Back to 2.5 (a rejected step): 3 and 4 are dropped; the lookup at 2.0
    // finds the sample kept there.
    EXPECT_DOUBLE_EQ(delayBlock(id, 0.5, 2.5, 25.0), 20.0);
    EXPECT_EQ(liveSamples(delayTable[0]),
              (S{{-1e6 - 0.5, 0.0}, {0.0, 0.0}, {1.0, 10.0}, {2.0, 20.0}, {2.5, 25.0}}));
    // Exactly onto a kept sample: it is dropped too and replaced.
    delayBlock(id, 0.5, 1.0, 11.0);
    EXPECT_EQ(liveSamples(delayTable[0]), (S{{-1e6 - 0.5, 0.0}, {0.0, 0.0}, {1.0, 11.0}}));
    EXPECT_TRUE(ringConsistent(delayTable[0]));
}

TEST_F(IdentifiedDelays, FullRingDropsItsOldestSampleAndThenTheLookupFails)
{
    // A ring of 4 with delay 3.5: times 1 and 2 give the start value; the
    // store at 3 drops the first start sample and tau = -0.5 lies before the
    // oldest sample kept (time 0).
    delayInit(0.1, 10.0, 0.0, 0.0);  // the failing delay is record 1
    double id = delayInit(3.5, 4.0, 0.0, 2.0);
    EXPECT_EQ(delayBlock(id, 3.5, 1.0, 8.0), 2.0);
    EXPECT_EQ(delayBlock(id, 3.5, 2.0, 9.0), 2.0);
    std::string text = trapText([&] { delayBlock(id, 3.5, 3.0, 10.0); });
    EXPECT_EQ(text, pastText(1, 4, 3.5));
    EXPECT_EQ(text,
              "The following error was detected at time: 0\nExtrapolation to past occured in "
              "Delay-Block No. 1: \nBuffersize(=4) too small or DelayTime(=3.5 sec) too big\nfor "
              "chosen simulation settings\n\n");
    EXPECT_EQ(runtimeErrorCode, ErrorFailed);
    using S = std::vector<std::pair<double, double>>;
    EXPECT_EQ(liveSamples(delayTable[1]), (S{{0.0, 2.0}, {1.0, 8.0}, {2.0, 9.0}, {3.0, 10.0}}));
}

// Random store and lookup sequences (forward steps, rejected steps, steps onto
// kept samples, steps before the whole history, varying delay times) against
// the history model and numpy.interp of make_delay_cases.py.
TEST_F(IdentifiedDelays, RandomSequencesMatchTheSampledHistoryOracle)
{
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        clearRegistries();
        double id = delayInit(c.delayTime, c.size, c.t0, c.u0);
        const DelayBuffer& b = delayTable[0];
        for (int k = 0; k < c.stepCount; ++k) {
            const DelayStep& s = c.steps[k];
            SCOPED_TRACE(testing::Message() << "step " << k << " at " << s.time);
            double value = 0.0;
            std::string text = trapText([&] { value = delayBlock(id, s.delayTime, s.time, s.u); });
            if (s.outcome == 1) {
                EXPECT_EQ(text, pastText(0, c.size, s.delayTime));
                break;
            }
            ASSERT_EQ(text, "(no trap)");
            EXPECT_NEAR(value, s.expected, 1e-12 * (1.0 + std::fabs(s.expected)));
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

TEST_F(IdentifiedDelays, StoreAtOrBeforeTheOldestSampleStartsTheHistoryAnew)
{
    // A ring of 3 after a large step back: nothing kept lies before the new
    // time, so the store restarts the history there instead of walking round.
    double id = delayInit(0.5, 3.0, 0.0, 1.0);
    for (double t : {1.0, 2.0, 3.0}) delayBlock(id, 0.5, t, t);
    EXPECT_EQ(delayTable[0].times[delayTable[0].tail], 1.0);
    EXPECT_EQ(delayBlock(id, 0.5, 1.0, 4.0), 4.0);  // onto the oldest sample
    using S = std::vector<std::pair<double, double>>;
    EXPECT_EQ(liveSamples(delayTable[0]), (S{{1.0 - 0.5 - 1e6, 4.0}, {1.0, 4.0}}));
    // Back, but after the new start sample: an ordinary store.
    EXPECT_DOUBLE_EQ(delayBlock(id, 0.5, -7.0, 6.0), 6.0 - 2.0 * 0.5 / (1e6 - 7.5));
    EXPECT_EQ(liveSamples(delayTable[0]), (S{{1.0 - 0.5 - 1e6, 4.0}, {-7.0, 6.0}}));
    // Before it: a new start again.
    EXPECT_EQ(delayBlock(id, 0.5, -2e6, 8.0), 8.0);
    EXPECT_EQ(liveSamples(delayTable[0]), (S{{-2e6 - 0.5 - 1e6, 8.0}, {-2e6, 8.0}}));
    EXPECT_DOUBLE_EQ(delayBlock(id, 0.5, -2e6 + 1.0, 10.0), 9.0);
    EXPECT_TRUE(ringConsistent(delayTable[0]));
}

TEST_F(IdentifiedDelays, ByReferenceRoutinesAreTheHalvesOfTheBlock)
{
    double id = delayInit(1.0, 10.0, 0.0, 0.0);
    double t = 2.0, u = 4.0, d = 1.0;
    EXPECT_EQ(delayStore(&id, &t, &u), 4.0);
    t = 2.0;
    EXPECT_DOUBLE_EQ(delayLookup(&id, &d, &t), 2.0);
    d = 0.5;
    EXPECT_DOUBLE_EQ(delayLookup(&id, &d, &t), 3.0);
    EXPECT_EQ(delayTable[0].delayTime, 0.5);  // the lookup records the delay time
}

TEST_F(IdentifiedDelays, TableOf2000DelaysThenTheFullTextAndNoIdTaken)
{
    for (int k = 0; k < kDelayCapacity; ++k) ASSERT_EQ(delayInit(0.1, 2.0, 0.0, 0.0), k);
    std::string text = trapText([] { delayInit(0.1, 2.0, 0.0, 0.0); });
    EXPECT_EQ(text, trapReport("The maximum number of delays (= 2000) is reached.\nNo more delay "
                               "memory is available\n"));
    EXPECT_EQ(delayCount, kDelayCapacity - 1);
    text = trapText([] { delayInitWindow(40.0, 0.0, 0.0); });
    EXPECT_EQ(text, trapReport("The maximum number of delays (= 2000) is reached.\nNo more delay "
                               "memory is available\n"));
    // Every initialisation frees them: ids start at 0 again.
    delayFreeAll();
    EXPECT_EQ(delayCount, -1);
    EXPECT_EQ(delayTable[0].times, nullptr);
    EXPECT_EQ(delayTable[kDelayCapacity - 1].times, nullptr);
    EXPECT_EQ(delayInit(0.1, 2.0, 0.0, 0.0), 0.0);
}

TEST_F(IdentifiedDelays, IdsOutsideTheDelaysSetUpAreRefused)
{
    double none = 0.0;
    EXPECT_EQ(trapText([&] { delayBlock(none, 0.1, 1.0, 1.0); }),
              trapReport("ID (= 0) of a delay is used, but no delay is set up\n"));
    delayInit(0.1, 10.0, 0.0, 0.0);
    delayInit(0.1, 10.0, 0.0, 0.0);
    struct Case {
        double id;
        const char* shown;
    };
    const Case bad[] = {{2.0, "2"}, {1.95, "2"}, {-1.5, "-1"}, {1e300, "1e+300"},
                        {kNaN, "nan"}, {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const Case& c : bad) {
        double t = 1.0, u = 1.0, d = 0.1;
        std::string expected = std::string("ID (= ") + c.shown + ") of a delay is not in the range 0 .. 1\n";
        EXPECT_EQ(trapText([&] { delayBlock(c.id, 0.1, 1.0, 1.0); }), trapReport(expected)) << c.id;
        EXPECT_EQ(trapText([&] { delayStore(const_cast<double*>(&c.id), &t, &u); }), trapReport(expected));
        EXPECT_EQ(trapText([&] { delayLookup(const_cast<double*>(&c.id), &d, &t); }), trapReport(expected));
    }
    // Ids truncate id + 0.1 toward zero: -1 and -0.9 name record 0, 0.95 record 1.
    EXPECT_EQ(trapText([] { delayBlock(-1.0, 0.0, 1.0, 2.0); }), "(no trap)");
    EXPECT_EQ(trapText([] { delayBlock(-0.9, 0.0, 1.0, 2.0); }), "(no trap)");
    EXPECT_EQ(delayTable[0].values[delayTable[0].head], 2.0);
    EXPECT_EQ(trapText([] { delayBlock(0.95, 0.0, 1.0, 3.0); }), "(no trap)");
    EXPECT_EQ(delayTable[1].values[delayTable[1].head], 3.0);
    // After the next initialisation's free, the old ids are gone.
    delayFreeAll();
    EXPECT_EQ(trapText([] { delayBlock(1.0, 0.0, 1.0, 1.0); }),
              trapReport("ID (= 1) of a delay is used, but no delay is set up\n"));
}

TEST_F(IdentifiedDelays, SizesBelowTwoOrNotANumberAreRefusedAndTakeNoId)
{
    const double bad[] = {1.85, 1.0, 0.0, -3.0, kNaN, 1e300, -1e300, 3e8};
    for (double size : bad) {
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "Buffersize(=%g) of a delay is out of range: it must be at least 2 and at most "
                      "268435456\n",
                      size);
        EXPECT_EQ(trapText([&] { delayInit(0.1, size, 0.0, 0.0); }), trapReport(expected)) << size;
        EXPECT_EQ(delayCount, -1);
    }
    // trunc(1.95 + 0.1) = 2.
    EXPECT_EQ(delayInit(0.1, 1.95, 0.0, 0.0), 0.0);
    EXPECT_EQ(delayTable[0].size, 2);
    // The smallest ring works: it holds the two newest samples.
    double id = 0.0;
    for (double t : {1.0, 2.0, 3.0}) delayBlock(id, 0.0, t, t * t);
    using S = std::vector<std::pair<double, double>>;
    EXPECT_EQ(liveSamples(delayTable[0]), (S{{2.0, 4.0}, {3.0, 9.0}}));
    EXPECT_DOUBLE_EQ(delayBlock(id, -1.0, 3.0, 9.0), 14.0);
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space limited, the ring's allocation fails: a clear text
// through the trap and no id taken. (Not under AddressSanitizer, which
// reserves address space of its own.)
// Runs in the death test's child: exits 0 when the allocation failed as it
// should.
[[noreturn]] void allocateBeyondTheLimit()
{
    rlimit limit{std::size_t(1) << 30, std::size_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    std::string text = trapText([] { delayInit(1.0, 100000000.0, 0.0, 0.0); });
    bool ok = text == trapReport("Simulator is unfortunately out of memory.\nNo memory for a delay "
                                 "buffer of 100000000 samples\n") &&
              delayCount == -1 && delayTable[0].times == nullptr &&
              delayInit(1.0, 10.0, 0.0, 0.0) == 0.0;
    _exit(ok ? 0 : 1);
}

TEST_F(IdentifiedDelays, FailedAllocationIsReportedAndTakesNoId)
{
    EXPECT_EXIT(allocateBeyondTheLimit(), testing::ExitedWithCode(0), "");
}
#endif

TEST_F(IdentifiedDelays, CallOrderRecordsInTheTableRefuseIdentifiedDelays)
{
    delayByOrder(0.1, 0.0, 1.0, 10.0);
    const std::string mixed = trapReport(
        "A model cannot use identified delays or window buffers together with call-order delays.\n");
    EXPECT_EQ(trapText([] { delayInit(0.1, 10.0, 0.0, 0.0); }), mixed);
    EXPECT_EQ(trapText([] { delayInitWindow(40.0, 0.0, 0.0); }), mixed);
    EXPECT_EQ(delayCount, -1);
    // The other way round.
    clearRegistries();
    delayInit(0.1, 10.0, 0.0, 0.0);
    EXPECT_EQ(trapText([] { delayByOrder(0.1, 0.0, 1.0, 10.0); }), mixed);
    EXPECT_EQ(trapText([] { derivativeByOrder(0.0, 1.0); }), mixed);
    EXPECT_EQ(delayCallCount, 0);
}

}  // namespace
