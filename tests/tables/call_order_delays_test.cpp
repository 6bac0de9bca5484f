// Call-order delays and derivatives: the lookups with their warnings and held
// end values, the allocation pass and its limits, and the binding of calls to
// records over the block's initial calls, restarts and later calls (driven
// through the block methods with the scripted fake model).
#include <string>
#include <vector>

#include "block/block_methods.h"
#include "core/console.h"
#include "delay_test_support.h"
#include "fake_model.h"
#include "tables/delay_buffers.h"

namespace {

using CallOrderDelays = DelayTest;
using Samples = std::vector<std::pair<double, double>>;

TEST_F(CallOrderDelays, HistoryAnchoredAtZeroHoldsTheStartValueSilently)
{
    ConsoleCapture console;
    StdoutCapture out;
    EXPECT_EQ(delayAllocByOrder(0.5, 10.0, 2.0), 0.0);
    const DelayBuffer& b = delayTable[0];
    EXPECT_EQ(liveSamples(b), (Samples{{-1.0, 2.0}, {0.0, 2.0}}));
    EXPECT_EQ(b.delayTime, 0.5);
    delayNewPass();
    EXPECT_EQ(delayByOrder(0.5, 0.2, 3.0, 10.0), 2.0);   // tau -0.3
    EXPECT_EQ(delayByOrder(0.5, 0.3, 3.5, 10.0), 2.0);   // tau -0.2
    EXPECT_DOUBLE_EQ(delayByOrder(0.5, 1.0, 5.0, 10.0), 3.5 + 0.2 / 0.7 * 1.5);
    // Before the anchor (tau <= 0): the start value, no warning.
    EXPECT_EQ(delayByOrder(5.0, 1.0, 5.0, 10.0), 2.0);
    EXPECT_EQ(b.delayTime, 5.0);  // later passes take the delay time as given
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(console.take(), "");
}

TEST_F(CallOrderDelays, BeyondEitherEndTheEndValueHoldsWithAWarningOnStandardOutput)
{
    delayAllocByOrder(1.0, 3.0, 0.0);
    delayNewPass();
    for (double t : {1.0, 2.0, 3.0}) delayByOrder(1.0, t, 10.0 * t, 3.0);
    EXPECT_EQ(liveSamples(delayTable[0]), (Samples{{1.0, 10.0}, {2.0, 20.0}, {3.0, 30.0}}));
    ConsoleCapture console;
    {
        StdoutCapture out;
        EXPECT_EQ(delayByOrder(2.5, 3.0, 30.0, 3.0), 10.0);  // tau 0.5, before the oldest kept
        EXPECT_EQ(out.finish(), "Warning: Extrapolation to past 0.5 at 3 \n");
    }
    {
        StdoutCapture out;
        EXPECT_EQ(delayByOrder(-1.0, 3.0, 30.0, 3.0), 30.0);  // tau 4, beyond the newest
        EXPECT_EQ(out.finish(), "Warning: Extrapolation to future 4 at time 3 \n");
    }
    {
        StdoutCapture out;
        EXPECT_DOUBLE_EQ(delayByOrder(1.5, 3.0, 30.0, 3.0), 15.0);  // inside: interpolated
        EXPECT_EQ(out.finish(), "");
    }
    EXPECT_EQ(console.take(), "");
}

TEST_F(CallOrderDelays, ResultStaysBetweenTheTwoSamplesAroundTheTimeLookedUp)
{
    delayAllocByOrder(0.0, 50.0, 0.0);
    delayNewPass();
    StdoutCapture out;
    const DelayBuffer& b = delayTable[0];
    double t = 0.0;
    for (int k = 0; k < 500; ++k) {
        t += (k % 7 == 3) ? -0.03 : 0.01 * (1 + k % 3);
        double u = (k % 5) * ((k % 2) ? 1.0 : -1.0);
        double delay = 0.05 * (k % 11) - 0.1;
        double r = delayByOrder(delay, t, u, 50.0);
        Samples s = liveSamples(b);
        double tau = t - delay;
        std::size_t j = 1;
        while (j + 1 < s.size() && s[j].first < tau) ++j;
        double lo = std::min(s[j - 1].second, s[j].second), hi = std::max(s[j - 1].second, s[j].second);
        if (tau < s.front().first) lo = hi = s.front().second;
        if (tau > s.back().first) lo = hi = s.back().second;
        ASSERT_GE(r, lo) << k;
        ASSERT_LE(r, hi) << k;
    }
    out.finish();
}

TEST_F(CallOrderDelays, DelayTimeBelowMinus100IsLimitedInTheAllocationPassOnly)
{
    ConsoleCapture console;
    delayAllocByOrder(-150.0, 10.0, 0.0);
    EXPECT_EQ(console.take(), "Extrapolation limit into future exeeded; DelayTime < -100s\n");
    EXPECT_EQ(delayTable[0].delayTime, -100.0);
    delayNewPass();
    delayAllocByOrder(-150.0, 10.0, 0.0);
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(delayTable[0].delayTime, -150.0);
}

TEST_F(CallOrderDelays, ThousandRecordsAtMostWithTheMessageAtTheThousandth)
{
    ConsoleCapture console;
    for (int k = 0; k < kCallOrderCapacity - 1; ++k) ASSERT_EQ(delayAllocByOrder(0.1, 2.0, k), k);
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(delayAllocByOrder(0.1, 2.0, 999.0), 999.0);
    EXPECT_EQ(console.take(), "Maximum number of delays (maxid) exeeded\n");
    EXPECT_EQ(delayCallCount, 1000);
    EXPECT_EQ(delayCallPosition, 0);
    // The 1001st is refused: record 0 is not set up again.
    EXPECT_EQ(trapText([] { delayAllocByOrder(0.1, 2.0, -1.0); }),
              trapReport("The maximum number of call-order delays (= 1000) is reached.\nNo more "
                         "delay memory is available\n"));
    EXPECT_EQ(delayCallCount, 1000);
    EXPECT_EQ(delayTable[0].values[1], 0.0);
    // After the pass, the calls run through the 1000 records and wrap.
    delayNewPass();
    for (int k = 0; k < kCallOrderCapacity; ++k) ASSERT_EQ(delayAllocByOrder(0.1, 2.0, 0.0), k);
    EXPECT_EQ(delayAllocByOrder(0.1, 2.0, 0.0), 0.0);
}

TEST_F(CallOrderDelays, CallsWithoutRecordsAndBadSizesAreRefused)
{
    delayNewPass();  // the pass closed with nothing allocated
    EXPECT_EQ(trapText([] { delayByOrder(0.1, 1.0, 1.0, 10.0); }),
              trapReport("A call-order delay is used that was not allocated during the first "
                         "initial call.\n"));
    EXPECT_EQ(trapText([] { derivativeByOrder(1.0, 1.0); }),
              trapReport("A call-order delay is used that was not allocated during the first "
                         "initial call.\n"));
    delayFreeByOrder();
    EXPECT_EQ(trapText([] { delayByOrder(0.1, 1.0, 1.0, 1.0); }),
              trapReport("Buffersize(=1) of a delay is out of range: it must be at least 2 and at "
                         "most 268435456\n"));
    EXPECT_EQ(delayCallCount, 0);
    EXPECT_EQ(delayCallPosition, 0);
    // Ids handed to the by-reference routines are checked against the records.
    delayAllocByOrder(0.1, 10.0, 0.0);
    double id = 1.0, t = 0.0, u = 0.0;
    EXPECT_EQ(trapText([&] { delayStoreByOrder(&id, &t, &u); }),
              trapReport("ID (= 1) of a delay is not in the range 0 .. 0\n"));
    EXPECT_EQ(trapText([&] { derivativeQuotientByOrder(&id, &t); }),
              trapReport("ID (= 1) of a delay is not in the range 0 .. 0\n"));
}

TEST_F(CallOrderDelays, StartBeforeMinusOneStartsTheHistoryAtTheFirstStore)
{
    // The anchor lies at -1 and 0: a first store at -5 lies before all of it.
    StdoutCapture out;
    delayAllocByOrder(0.5, 10.0, 1.0);
    delayNewPass();
    EXPECT_EQ(delayByOrder(0.5, -5.0, 1.0, 10.0), 1.0);
    EXPECT_EQ(liveSamples(delayTable[0]), (Samples{{-5.0 - 0.5 - 1e6, 1.0}, {-5.0, 1.0}}));
    EXPECT_EQ(delayByOrder(0.5, -4.5, 3.0, 10.0), 1.0);
    EXPECT_EQ(delayByOrder(0.5, -4.0, 5.0, 10.0), 3.0);
    EXPECT_DOUBLE_EQ(delayByOrder(0.5, -3.75, 6.0, 10.0), 3.0 + 0.25 / 0.5 * 2.0);
    EXPECT_EQ(out.finish(), "");
}

TEST_F(CallOrderDelays, DerivativesTakeFiveSlotRecordsOfTheDelayTable)
{
    EXPECT_EQ(derivativeByOrder(0.0, 1.0), 0.0);
    EXPECT_EQ(delayTable[0].size, 5);
    EXPECT_EQ(delayTable[0].delayTime, 0.0);
    EXPECT_EQ(delayByOrder(0.0, 0.0, 4.0, 10.0), 4.0);  // record 1, a delay beside it
    delayNewPass();
    EXPECT_DOUBLE_EQ(derivativeByOrder(0.5, 2.0), 2.0);
    EXPECT_EQ(delayByOrder(0.0, 0.5, 6.0, 10.0), 6.0);
    EXPECT_DOUBLE_EQ(derivativeByOrder(1.0, 2.5), 1.0);
    EXPECT_EQ(delayByOrder(0.0, 1.0, 7.0, 10.0), 7.0);
    // A time just after the start: no store, and 0 (not an unused slot).
    delayFreeByOrder();
    derivativeByOrder(0.0, 3.0);
    delayNewPass();
    EXPECT_EQ(derivativeByOrder(5e-12, 9.0), 0.0);
}

TEST_F(CallOrderDelays, FreeByOrderReleasesTheRecordsAndReopensTheAllocationPass)
{
    for (int k = 0; k < 3; ++k) delayAllocByOrder(0.1, 10.0, 0.0);
    delayNewPass();
    delayAllocByOrder(0.1, 10.0, 0.0);
    delayFreeAll();  // leaves them: the pass is closed
    EXPECT_EQ(delayCallCount, 3);
    EXPECT_NE(delayTable[2].times, nullptr);
    delayFreeByOrder();
    EXPECT_EQ(delayCallCount, 0);
    EXPECT_EQ(delayCallPosition, 0);
    EXPECT_EQ(delayFirstPass, 1);
    EXPECT_EQ(delayTable[0].times, nullptr);
    EXPECT_EQ(delayTable[2].times, nullptr);
    EXPECT_EQ(delayAllocByOrder(0.1, 10.0, 0.0), 0.0);
}

// ---------------------------------------------------------------------------
// Through the block: a model with one relation (so its initial call makes two
// event passes) and one call-order delay site, logging the record each call
// takes.
struct RecordLog {
    int ids[256];
    int count;
    int failInitialPass;     // errorTrap in this pass of the initial call (0: never)
    int restartInitialPass;  // a restart request in this pass of the initial call
    double restartAt;     // a restart request at the first event call from then (0: never)
    int restarted;
};
RecordLog recordLog;

void oneCallOrderDelay(FakeArgs* a)
{
    double t = *a->time, u = 10.0 * t;
    double id = delayAllocByOrder(0.5, 20.0, u);
    if (recordLog.count < 256) recordLog.ids[recordLog.count++] = static_cast<int>(id);
    delayStoreByOrder(&id, &t, &u);
    a->outputs[0] = delayLookupByOrder(&id, &t);
    if (*a->demandLevel == DemandInitial && a->callPass == recordLog.failInitialPass)
        errorTrap("start failed");
    if (*a->demandLevel == DemandInitial && a->callPass == recordLog.restartInitialPass &&
        !recordLog.restarted) {
        recordLog.restarted = 1;
        requestRestart();
    }
    if (*a->demandLevel == DemandEvent && recordLog.restartAt > 0.0 && t >= recordLog.restartAt &&
        !recordLog.restarted) {
        recordLog.restarted = 1;
        requestRestart();
    }
}

class CallOrderThroughTheBlock : public DelayTest {
protected:
    void SetUp() override
    {
        DelayTest::SetUp();
        recordLog = RecordLog{};
        fakeModelReset(1, 1, 1, 0, 1, 1);
        fakeModel.script = oneCallOrderDelay;
        host.initializeSizes(1, 1);
        host.call(HostInitializeSampleTimes);
        host.call(HostInitializeConditions);
    }
    void TearDown() override
    {
        fakeModel.script = nullptr;
        DelayTest::TearDown();
    }
    std::vector<int> takeIds()
    {
        std::vector<int> ids(recordLog.ids, recordLog.ids + recordLog.count);
        recordLog.count = 0;
        return ids;
    }
    void clearRecord()
    {
        fakeModel.passCount = 0;
        fakeModel.log[0] = '\0';
    }
    TestHost host;
};

TEST_F(CallOrderThroughTheBlock, InitialPassesAllocateThenLaterCallsAlternate)
{
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_STREQ(fakeModel.log, "reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(delayCallCount, 2);
    EXPECT_EQ(delayFirstPass, 0);
    EXPECT_EQ(takeIds(), (std::vector<int>{0, 1, 0}));
    for (double t : {0.1, 0.2, 0.3}) {
        host.at(t, 0);
        host.call(HostOutputs);
        host.call(HostDerivatives);
    }
    EXPECT_EQ(takeIds(), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    // Each record keeps the history of the calls bound to it.
    EXPECT_EQ(liveSamples(delayTable[0]),
              (Samples{{-1.0, 0.0}, {0.0, 0.0}, {0.1, 1.0}, {0.2, 2.0}, {0.3, 3.0}}));
    EXPECT_EQ(liveSamples(delayTable[1]), (Samples{{-1.0, 0.0}, {0.0, 0.0}, {0.1, 1.0}, {0.2, 2.0}, {0.3, 3.0}}));
    EXPECT_EQ(delayCallCount, 2);
}

TEST_F(CallOrderThroughTheBlock, RestartKeepsTheRecordsAndRestartsThePositionAfterItsInitialCall)
{
    host.at(0.0, 1);
    host.call(HostOutputs);
    host.at(0.1, 0);
    host.call(HostOutputs);
    host.call(HostDerivatives);
    EXPECT_EQ(takeIds(), (std::vector<int>{0, 1, 0, 1, 0}));
    // A new initialisation (as after a restart): the records stay, the
    // initial call's passes go on counting from where the calls were, and
    // its end restarts the position.
    clearRecord();
    host.call(HostInitializeConditions);
    host.at(0.2, 1);
    host.call(HostOutputs);
    EXPECT_STREQ(fakeModel.log, "reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(takeIds(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(delayCallCount, 2);
    host.at(0.3, 0);
    host.call(HostOutputs);
    EXPECT_EQ(takeIds(), (std::vector<int>{1}));

    // The model's own restart request: the event call that asks for it, then
    // the initialisation again with the same binding.
    clearRecord();
    recordLog.restartAt = 0.4;
    host.at(0.4, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_STREQ(fakeModel.log, "pass d5;reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(takeIds(), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(delayCallCount, 2);
    host.at(0.5, 0);
    host.call(HostOutputs);
    host.call(HostDerivatives);
    EXPECT_EQ(takeIds(), (std::vector<int>{1, 0}));
    EXPECT_EQ(delayTable[0].times[delayTable[0].head], 0.5);
    EXPECT_EQ(delayTable[1].times[delayTable[1].head], 0.5);
}

// The first initial call unwound by a model error in its first or second
// pass, or cut short by a restart request: the driver closes the allocation
// pass at the end of the next call that settles (the event call of the same
// block call), and the records are that call's alone.
TEST_F(CallOrderThroughTheBlock, FirstInitialCallThatDoesNotSettleLeavesNoRecordsBehind)
{
    struct Case {
        const char* name;
        int failPass, restartPass;
        std::vector<int> ids;  // the records the calls of the first block call take
    };
    const Case cases[] = {
        {"model error in pass 1", 1, 0, {0, 0}},
        {"model error in pass 2", 2, 0, {0, 1, 0}},
        {"restart request in pass 1", 0, 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        recordLog.failInitialPass = c.failPass;
        recordLog.restartInitialPass = c.restartPass;
        ConsoleCapture console;
        host.at(0.0, 1);
        host.call(HostOutputs);
        EXPECT_EQ((host.record.errorStatus != nullptr), c.failPass > 0);
        EXPECT_EQ(takeIds(), c.ids);
        EXPECT_EQ(delayFirstPass, 0);
        EXPECT_EQ(delayCallCount, 1);
        EXPECT_EQ(delayTable[1].times, nullptr);
        // The next initialisation keeps that binding.
        recordLog.failInitialPass = 0;
        host.record.errorStatus = nullptr;
        host.call(HostInitializeConditions);
        host.at(0.0, 1);
        host.call(HostOutputs);
        EXPECT_EQ(host.record.errorStatus, nullptr);
        EXPECT_EQ(takeIds(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(delayCallCount, 1);
    }
}

// A first initialisation whose block calls never settle leaves its
// allocation pass open; the next initialisation frees its records.
TEST_F(CallOrderThroughTheBlock, AllocationPassStillOpenAtTheNextInitialisationIsFreed)
{
    recordLog.failInitialPass = 2;
    delayAllocByOrder(0.1, 10.0, 0.0);  // as if allocated by an unwound call
    delayAllocByOrder(0.1, 10.0, 0.0);
    EXPECT_EQ(delayCallCount, 2);
    recordLog.failInitialPass = 0;
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_EQ(takeIds(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(delayCallCount, 2);
    EXPECT_EQ(delayTable[2].times, nullptr);
}

TEST(BlockProtocolHooks, RunOnEmptyRegistriesAndPrintNothing)
{
    delayFreeAll();
    delayFreeByOrder();
    fakeModelReset(1, 1, 1, 0, 1, 1);
    ConsoleCapture console;
    StdoutCapture out;
    TestHost host;
    host.initializeSizes(1, 1);
    host.call(HostInitializeConditions);
    for (int k = 0; k <= 20; ++k) {
        host.at(0.1 * k, 1);
        host.call(HostOutputs);
        host.record.majorTimeStep = 0;
        host.call(HostDerivatives);
        if (k == 10) host.call(HostInitializeConditions);  // a re-initialisation
    }
    host.call(HostTerminate);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(fakeModel.resetCount, 2);
    EXPECT_EQ(delayCount, -1);
    EXPECT_EQ(derivativeCount, -1);
    EXPECT_EQ(delayCallCount, 0);
    EXPECT_EQ(delayFirstPass, 0);  // closed by the first initial call
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(console.take(), "");
    delayFreeByOrder();
}

}  // namespace
