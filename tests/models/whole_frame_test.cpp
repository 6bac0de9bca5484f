// The whole model's frame with a scripted network: level gates, early ends,
// the initial call, the discrete commit, the start-value history and the
// when-clause flags.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level1_standin.h"
#include "modellib/temp_pools.h"
#include "whole_test_support.h"

using namespace whole;
using wholetest::DirectModel;

namespace {

// The framework calls SetUp() before each test, and the table-driven tests call it again for every
// case so that no case inherits the model of the one before. The helpers detect which sections ran
// by the traces they leave in the model and the history.
struct WholeFrame : ::testing::Test {
    DirectModel m;
    void SetUp() override
    {
        m.initialise();
        resetLevel1Script();
        extrapolateStartValues = 0;  // every completed evaluation stores the history
    }
    // Marks the ratio of transformer 1 so that a run of the tap logic shows.
    void markTapLogic() { m.w[W::T1_Tr_n] = -99.0; }
    // The tap logic sets the ratio to 1 + step * position, so the marker -99 survives only if that
    // section was skipped. markTapLogic() has to be called first.
    bool tapLogicRan() const { return m.w[W::T1_Tr_n] != -99.0; }
    // The history takes the current time when the commit stores it. This tells something only if
    // the evaluation's time differs from that of the last store, such as 5.0 after an initial
    // evaluation at 0.0.
    bool commitRan() const { return startValueHistory.histT1 == m.time; }
};

// level1 to level3 are the expected run counts of the sections, 0 or 1; levelDone is the highest
// level already valid, before and after the evaluation.
struct GateCase {
    const char* name;
    int demand;
    int levelDoneOnEntry;
    int initial, parameter, event;
    int level1, level2, level3;
    int levelDoneAfter;
};

// A level runs if the demand needs it and levelDone does not yet cover it; a parameter phase, an
// event phase or a crossing demand runs all three regardless. For example, a derivative demand
// with levelDone 1 runs level 2 alone and leaves 2, while the same demand with levelDone 2 runs
// nothing.
TEST_F(WholeFrame, LevelGatesRunExactlyTheDemandedSections)
{
    const GateCase cases[] = {
        {"outputs", DemandOutputs, 0, 0, 0, 0, 1, 0, 0, 1},
        {"outputs done", DemandOutputs, 1, 0, 0, 0, 0, 0, 0, 1},
        {"outputs, parameter phase", DemandOutputs, 1, 0, 1, 0, 1, 1, 1, 3},
        {"outputs, event phase", DemandOutputs, 1, 0, 0, 1, 1, 1, 1, 3},
        {"derivatives", DemandDerivatives, 0, 0, 0, 0, 1, 1, 0, 2},
        {"derivatives after outputs", DemandDerivatives, 1, 0, 0, 0, 0, 1, 0, 2},
        {"derivatives done", DemandDerivatives, 2, 0, 0, 0, 0, 0, 0, 2},
        {"auxiliaries", DemandAuxiliaries, 0, 0, 0, 0, 1, 1, 1, 3},
        {"auxiliaries after derivatives", DemandAuxiliaries, 2, 0, 0, 0, 0, 0, 1, 3},
        {"auxiliaries done", DemandAuxiliaries, 3, 0, 0, 0, 0, 0, 0, 3},
        {"crossings with all done", DemandCrossings, 3, 0, 0, 0, 1, 1, 1, 3},
        {"crossings", DemandCrossings, 0, 0, 0, 0, 1, 1, 1, 3},
        {"event with all done", DemandEvent, 3, 0, 0, 1, 1, 1, 1, 3},
        {"terminal", DemandTerminal, 0, 0, 0, 1, 1, 1, 1, 3},
        {"initial", DemandInitial, 0, 1, 1, 1, 1, 1, 1, 3},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A first initial evaluation to set the constant sections up.
        m.flags(1, 1, 1, 0.0);
        m.evaluate(DemandInitial);
        // Clears the run counts left by the initial evaluation, so that the counts below belong to
        // the evaluation under test.
        resetLevel1Script();
        markTapLogic();
        m.flags(c.initial, c.parameter, c.event, 5.0);
        // Set after the initial evaluation, which itself leaves levelDone at 3.
        m.levelDone = c.levelDoneOnEntry;
        // Raises the top of the pool above its base; without this the rewind check at the end
        // would hold even if nothing were rewound.
        tempAllocReal(8);
        m.evaluate(c.demand);
        EXPECT_EQ(tapLogicRan(), c.level1 == 1);
        EXPECT_EQ(level1Script.level1Runs, c.level1);
        EXPECT_EQ(level1Script.outputRuns, c.level1);
        EXPECT_EQ(level1Script.level2Runs, c.level2);
        EXPECT_EQ(level1Script.level3Runs, c.level3);
        EXPECT_EQ(m.levelDone, c.levelDoneAfter);
        EXPECT_EQ(m.errorCode, 0);
        // The phase-1 commit and the pool rewind run in every evaluation that
        // reaches its end.
        EXPECT_TRUE(commitRan());
        EXPECT_EQ(tempPoolState.realTop, tempPoolBaseState.realTop);
    }
}

// Changes the scripted voltage from 1.0 to 0.9 behind the model's back. With level 1 marked as
// done the output keeps 1.0, and the crossing demand, which ignores that mark, brings in 0.9.
TEST_F(WholeFrame, ClosedLevelOneGateKeepsOutputsAndStillCommits)
{
    m.flags(1, 1, 1, 0.0);
    m.evaluate(DemandInitial);
    level1Script.Vload[0] = 0.9;  // the network would now give another voltage
    m.flags(0, 0, 0, 1.0);
    m.levelDone = 1;
    m.evaluate(DemandOutputs);
    EXPECT_EQ(m.y[Y::Vload(1)], 1.0);
    // The commit does not depend on the level gates: it ran although no section was recomputed.
    EXPECT_TRUE(commitRan());
    // A crossing call recomputes level 1 although it is done.
    m.flags(0, 0, 0, 2.0);
    m.levelDone = 3;
    m.evaluate(DemandCrossings);
    EXPECT_EQ(m.y[Y::Vload(1)], 0.9);
}

// Two groups of causes: the entry code, the re-evaluation request and the run-time error are
// already set when the evaluation starts, while failureCode and capacityFailure arise inside the
// scripted network.
struct EarlyEndCase {
    const char* name;
    int errorCodeOnEntry;
    int reevaluate;
    int failureCode;
    int capacityFailure;
    int runtimeError;
    int level1Runs;
    int errorCodeAfter;
};

// Causes present on entry stop before the network runs; the scripted failures stop right after it,
// so level1Runs is 1 but outputRuns is 0. A run-time error replaces the entry code, as
// ErrorRestart becoming ErrorFailed shows. A re-evaluation request and a capacity failure end the
// evaluation with errorCode still 0, so that code alone does not tell a caller that the evaluation
// was complete.
TEST_F(WholeFrame, EarlyEndsSkipTheRestOfTheEvaluation)
{
    const EarlyEndCase cases[] = {
        {"error code on entry", ErrorFailed, 0, 0, 0, ErrorNone, 0, ErrorFailed},
        {"restart code on entry", ErrorRestart, 0, 0, 0, ErrorNone, 0, ErrorRestart},
        {"error code on entry, run-time error set", ErrorRestart, 0, 0, 0, ErrorFailed, 0,
         ErrorFailed},
        {"re-evaluation requested", 0, 1, 0, 0, ErrorNone, 0, 0},
        {"failed network solve", 0, 0, 1, 0, ErrorNone, 1, 1},
        {"capacity failure", 0, 0, 0, 1, ErrorNone, 1, 0},
    };
    for (const EarlyEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m.flags(1, 1, 1, 0.0);
        m.evaluate(DemandInitial);
        resetLevel1Script();
        level1Script.failureCode = c.failureCode;
        level1Script.capacityFailure = c.capacityFailure;
        markTapLogic();
        // An impossible tap position as a marker: it survives if the outputs were not written.
        m.y[Y::pos(1)] = -77.0;
        m.flags(0, 0, 1, 5.0);
        // The causes are set after the initial evaluation, which has to complete normally first.
        reevaluateRequest = c.reevaluate;
        runtimeErrorCode = c.runtimeError;
        m.errorCode = c.errorCodeOnEntry;
        m.levelDone = 0;
        tempPoolsReset();
        // Something has to be allocated for the check below to tell a pool that was kept from one
        // that was rewound.
        tempAllocReal(8);
        m.evaluate(DemandEvent);
        // The pools stay until an evaluation reaches its end.
        EXPECT_NE(tempPoolState.realTop, tempPoolBaseState.realTop);
        // evaluateModel's own sections ran up to the tap changers.
        EXPECT_TRUE(tapLogicRan());
        EXPECT_EQ(level1Script.level1Runs, c.level1Runs);
        EXPECT_EQ(level1Script.outputRuns, 0);
        // The marker is still there, so the previous outputs were left alone.
        EXPECT_EQ(m.y[Y::pos(1)], -77.0);
        EXPECT_EQ(level1Script.level2Runs, 0);
        EXPECT_EQ(level1Script.level3Runs, 0);
        EXPECT_FALSE(commitRan());
        EXPECT_EQ(m.errorCode, c.errorCodeAfter);
    }
}

TEST_F(WholeFrame, ModelErrorInLevelOneFailsTheCallWithoutCommit)
{
    m.drive(DemandInitial, 0.0);
    ASSERT_EQ(m.errorCode, 0);
    // Remembers the history time from the initial call at 0.0; a commit in the failing call would
    // replace it with 3.0.
    const double historyTime = startValueHistory.histT1;
    level1Script.trapModelError = 1;
    // Captures the console from here on, so that the message of the failing call can be searched.
    ConsoleCapture console;
    m.drive(DemandEvent, 3.0);
    EXPECT_EQ(m.errorCode, ErrorFailed);
    EXPECT_EQ(startValueHistory.histT1, historyTime);
    EXPECT_NE(console.take().find("Scripted model error in the network."), std::string::npos);
}

// Looks at a single initial pass without the driver's iteration. What is committed are the start
// values, not the values just computed, so preValues and the work vector may differ at this point.
TEST_F(WholeFrame, FirstInitialPassRaisesNoChangeAndCommitsStartValues)
{
    m.flags(1, 1, 1, 0.0);
    m.evaluate(DemandInitial);
    EXPECT_EQ(discreteChanged, 0);
    for (int i = 0; i < NumDiscrete; ++i) {
        const DiscreteVariable& d = discreteVariables[i];
        SCOPED_TRACE(d.loggedName);
        // A negative startParameter means that the variable has no start parameter and starts at
        // 0.0.
        EXPECT_EQ(preValues[i], d.startParameter >= 0 ? m.p[d.startParameter] : 0.0);
    }
    // The first pass already computed the logic from the start values: wait
    // falls (no dead-band violation at the last commit), idle rises.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.w[W::wait(k)], 0.0);
        EXPECT_EQ(m.w[W::idle(k)], 1.0);
        EXPECT_EQ(m.w[W::pos(k)], m.p[P::pos0(k)]);
        EXPECT_EQ(m.y[Y::pos(k)], m.p[P::pos0(k)]);
        EXPECT_EQ(m.w[W::Tr_n(k)], 1 + m.p[P::Tr_step(k)] * m.p[P::pos0(k)]);
    }
    for (int i = 0; i < NumWhenClauses; ++i) EXPECT_EQ(whenArmed[i], 1);
    EXPECT_EQ(startValueHistory.histT1, 0.0);
    // Extrapolation is off in this fixture, so the store overwrites the newer entry without
    // shifting; the older time keeps its reset value.
    EXPECT_EQ(startValueHistory.histT0, -1e33);
    EXPECT_EQ(m.x[0], m.p[P::Load1_xp0]);
    EXPECT_EQ(m.levelDone, 3);
}

// Unlike the single pass above, drive() repeats passes until the discrete values are consistent,
// and the third pass is the last one here.
TEST_F(WholeFrame, InitialCallSettlesInThreePasses)
{
    m.p[P::Load2_xp0] = 0.25;
    m.drive(DemandInitial, 0.0);
    EXPECT_EQ(m.errorCode, 0);
    EXPECT_EQ(eventPassCounter, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.y[Y::idle(k)], 1.0);
        EXPECT_EQ(m.y[Y::wait(k)], 0.0);
        EXPECT_EQ(m.y[Y::action(k)], 0.0);
        EXPECT_EQ(m.w[W::toohigh(k)], 0.0);
        EXPECT_EQ(m.w[W::toolow(k)], 0.0);
    }
    // Once settled, the committed values equal the computed ones; a difference would call for
    // another pass.
    for (int i = 0; i < NumDiscrete; ++i) EXPECT_EQ(preValues[i], m.w[discreteVariables[i].slot]);
    EXPECT_EQ(m.x[1], 0.25);
}

TEST_F(WholeFrame, TimerClauseFiresInTheSecondInitialPass)
{
    for (int k = 1; k <= 3; ++k) m.u[U::TapVref(k)] = 1.03;  // all too low
    // A start value unlike the call's time 0.0, so that the 0.0 expected for timer 2 can come only
    // from the clause.
    m.p[P::timer0(2)] = -5.0;
    m.drive(DemandInitial, 0.0);
    EXPECT_EQ(m.errorCode, 0);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.w[W::toolow(k)], 1.0);
        EXPECT_EQ(m.w[W::toohigh(k)], 0.0);
        EXPECT_EQ(m.y[Y::wait(k)], 1.0);
        EXPECT_EQ(m.y[Y::idle(k)], 0.0);
        EXPECT_EQ(m.y[Y::timer(k)], 0.0);  // set by the clause, not the start value
    }
}

TEST_F(WholeFrame, PositionClauseFiresInTheFirstInitialPass)
{
    // action starts at 1 and the first pass computes 0 (Delay + MechDelay has
    // passed since the timer): the clause fires in the initial pass.
    m.p[P::action0(2)] = 1.0;
    m.p[P::wait0(2)] = 0.0;
    // At time 0 this puts the start of the delay 40 s in the past, so the action is due at once.
    m.p[P::timer0(2)] = -40.0;
    m.flags(1, 1, 1, 0.0);
    m.evaluate(DemandInitial);
    EXPECT_EQ(m.w[W::action(2)], 0.0);
    EXPECT_EQ(whenArmedNext[When::positionClause(2)], 0);
    // The flag is already copied in the same evaluation, so the clause does not fire again while
    // its condition stays true.
    EXPECT_EQ(whenArmed[When::positionClause(2)], 0);
    EXPECT_EQ(discreteChanged, 1);
    // The clause fires but moves the tap neither up nor down, so the position stays at its start
    // value.
    EXPECT_EQ(m.w[W::pos(2)], 3.0);  // neither too high nor too low at the start
    // Tap changer 1 keeps its default start values and serves as the comparison: its clause has
    // not fired.
    EXPECT_EQ(whenArmedNext[When::positionClause(1)], 1);
}

TEST_F(WholeFrame, CommitLogsEveryChangedVariableAndNaNAlwaysChanges)
{
    m.drive(DemandInitial, 0.0);
    ASSERT_EQ(m.errorCode, 0);
    // Writes the computed slots directly and calls the commit alone, so that exactly two variables
    // differ from their committed values.
    m.w[W::pos(1)] = 0.0;
    m.w[W::up_limit(2)] = 1.0;
    logFlags = LogEvents;
    currentTime = 31.0;
    m.time = 31.0;
    discreteChanged = 0;
    {
        ConsoleCapture console;
        // The arguments are phase, initial and event, here an event commit in phase 0.
        m.updateMemory(0, 0, 1);
        EXPECT_EQ(console.take(),
                  "  Variable Controller.TapCon.pos[1] = 0 at time 31\n"
                  "  Variable Controller.up_limit[2] = 1 at time 31\n");
    }
    EXPECT_EQ(discreteChanged, 1);
    EXPECT_EQ(preValues[Pre::pos(1)], 0.0);
    // No change: nothing raised.
    discreteChanged = 0;
    logFlags = 0;
    m.updateMemory(0, 0, 1);
    EXPECT_EQ(discreteChanged, 0);
    // Outside initial and event phases nothing is committed.
    m.w[W::timer(3)] = 7.0;
    // Both flags are 0, so the changed timer is neither stored nor reported.
    m.updateMemory(0, 0, 0);
    EXPECT_EQ(discreteChanged, 0);
    EXPECT_EQ(preValues[Pre::timer(3)], 0.0);
    // A NaN counts as a change in every event pass.
    m.w[W::timer(3)] = std::nan("");
    // NaN compares unequal even to itself, so committing it does not settle the comparison and the
    // next pass sees a change again.
    for (int pass = 0; pass < 3; ++pass) {
        discreteChanged = 0;
        m.updateMemory(0, 0, 1);
        EXPECT_EQ(discreteChanged, 1);
    }
}

TEST_F(WholeFrame, NaNDiscreteValueExhaustsTheEventIteration)
{
    m.drive(DemandInitial, 0.0);
    ASSERT_EQ(m.errorCode, 0);
    // Planted after the initial call has settled, so that the failure arises in the event call's
    // own iteration.
    m.w[W::timer(1)] = std::nan("");
    ConsoleCapture console;
    m.drive(DemandEvent, 1.0);
    // Each pass sees the NaN timer as changed; the driver gives up.
    EXPECT_EQ(m.errorCode, ErrorFailed);
    EXPECT_NE(console.take().find("ERROR: Finding consistent restart conditions failed at time: "),
              std::string::npos);
}

// Follows the flags in both directions: an event in phase 0 copies whenArmed to whenArmedNext, an
// event in phase 1 copies whenArmedNext back, and without an event neither moves.
TEST_F(WholeFrame, WhenFlagsAreCopiedOnlyInEventPhases)
{
    for (int i = 0; i < NumWhenClauses; ++i) {
        whenArmed[i] = i % 2;
        // 7 is not a flag value, so it shows that the first call left the array alone.
        whenArmedNext[i] = 7;
    }
    m.updateMemory(0, 0, 0);
    for (int i = 0; i < NumWhenClauses; ++i) EXPECT_EQ(whenArmedNext[i], 7);
    m.updateMemory(0, 0, 1);
    for (int i = 0; i < NumWhenClauses; ++i) EXPECT_EQ(whenArmedNext[i], i % 2);
    // Inverts the pattern, so that a copy in phase 1 can be told from flags that were left as they
    // were.
    for (int i = 0; i < NumWhenClauses; ++i) whenArmedNext[i] = 1 - i % 2;
    m.updateMemory(1, 0, 0);
    for (int i = 0; i < NumWhenClauses; ++i) EXPECT_EQ(whenArmed[i], i % 2);
    m.updateMemory(1, 0, 1);
    for (int i = 0; i < NumWhenClauses; ++i) EXPECT_EQ(whenArmed[i], 1 - i % 2);
}

// One store of the start-value history: the call's flags and time, and the
// entries expected afterwards. The unknown slots hold 100 * time + i.
struct HistoryCase {
    const char* name;
    double time;
    int phase, initial, event, extrapolate;
    double expectT0, expectT1;  // NaN: unchanged
    double expectX0Time, expectX1Time;  // time whose values the vectors hold; NaN: unchanged
};

// Checks when the commit stores and when it shifts. With extrapolation on, a store needs an
// initial or event call, and the newer entry moves to the older place only if time has advanced:
// from times (1, 2), a store at 3.0 gives (2, 3), while one at 1.5 gives (1, 1.5). With
// extrapolation off, phase 1 stores even without an event, but nothing shifts.
TEST_F(WholeFrame, StartValueHistoryStoresAndShifts)
{
    // NaN stands for "unchanged" in the table. It has to be tested with std::isnan, because a
    // comparison with == would be false.
    const double keep = std::nan("");
    // Each case starts from histT0 = 1, histT1 = 2 with matching vectors.
    const HistoryCase cases[] = {
        {"initial store shifts", 3.0, 0, 1, 1, 1, 2.0, 3.0, 2.0, 3.0},
        {"initial store, no extrapolation", 3.0, 0, 1, 1, 0, keep, 3.0, keep, 3.0},
        {"event, phase 1, later time", 3.0, 1, 0, 1, 1, 2.0, 3.0, 2.0, 3.0},
        {"event, phase 1, same time", 2.0, 1, 0, 1, 1, keep, 2.0, keep, 2.0},
        {"event, phase 1, earlier time", 1.5, 1, 0, 1, 1, keep, 1.5, keep, 1.5},
        {"event, phase 0", 3.0, 0, 0, 1, 1, keep, keep, keep, keep},
        {"event, phase 1, no extrapolation", 3.0, 1, 0, 1, 0, keep, 3.0, keep, 3.0},
        {"no event, phase 1, extrapolation", 3.0, 1, 0, 0, 1, keep, keep, keep, keep},
        {"no event, phase 1, no extrapolation", 3.0, 1, 0, 0, 0, keep, 3.0, keep, 3.0},
        {"no event, phase 0, no extrapolation", 3.0, 0, 0, 0, 0, keep, keep, keep, keep},
    };
    auto fill = [](double* v, double t) {
        // The value names both its time and its slot: slot 5 at time 3 holds 305. A vector stored
        // under the wrong time or in the wrong order therefore shows up.
        for (int i = 0; i < NumUnknowns; ++i) v[i] = 100 * t + i;
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartValueHistory& h = startValueHistory;
        h.histT0 = 1.0;
        h.histT1 = 2.0;
        fill(h.histX0, 1.0);
        fill(h.histX1, 2.0);
        m.time = c.time;
        currentTime = c.time;
        // Fills the current solution through the slot table, since the unknowns are found in the
        // work vector by that mapping.
        for (int i = 0; i < NumUnknowns; ++i) m.w[NetworkUnknownSlots[i]] = 100 * c.time + i;
        extrapolateStartValues = c.extrapolate;
        m.updateMemory(c.phase, c.initial, c.event);
        EXPECT_EQ(h.histT0, std::isnan(c.expectT0) ? 1.0 : c.expectT0);
        EXPECT_EQ(h.histT1, std::isnan(c.expectT1) ? 2.0 : c.expectT1);
        const double x0 = std::isnan(c.expectX0Time) ? 1.0 : c.expectX0Time;
        const double x1 = std::isnan(c.expectX1Time) ? 2.0 : c.expectX1Time;
        for (int i = 0; i < NumUnknowns; ++i) {
            EXPECT_EQ(h.histX0[i], 100 * x0 + i);
            EXPECT_EQ(h.histX1[i], 100 * x1 + i);
        }
    }
}

TEST_F(WholeFrame, TwoEventCallsAtOneTimeKeepTheOlderEntry)
{
    extrapolateStartValues = 1;
    // Makes the scripted unknowns grow with time, from 0.0 at time 0 to 4.0 at time 4, so entries
    // from different times can be told apart.
    level1Script.unknownSlope = 1.0;
    m.drive(DemandInitial, 0.0);
    m.drive(DemandEvent, 4.0);
    EXPECT_EQ(startValueHistory.histT0, 0.0);
    EXPECT_EQ(startValueHistory.histT1, 4.0);
    level1Script.unknownBase[5] = 0.5;  // a later solution at the same time
    // The second solution at time 4 is 0.5 + 4.0 = 4.5. It replaces the newer entry, and the older
    // one stays at time 0; a shift here would leave two entries at the same time and nothing to
    // extrapolate from.
    m.drive(DemandEvent, 4.0);
    EXPECT_EQ(startValueHistory.histT0, 0.0);
    EXPECT_EQ(startValueHistory.histX0[5], 0.0);
    EXPECT_EQ(startValueHistory.histT1, 4.0);
    EXPECT_EQ(startValueHistory.histX1[5], 4.5);
    // Calls between events leave the history alone while extrapolating.
    m.drive(DemandOutputs, 5.0);
    m.drive(DemandDerivatives, 5.0);
    EXPECT_EQ(startValueHistory.histT1, 4.0);
}

// Puts a nonzero value into each kind of model memory and expects the reset to clear it. A new
// static array of the model should be added to both halves of this test.
TEST_F(WholeFrame, ResetClearsTheModelMemory)
{
    preValues[3] = 1.0;
    whenArmed[2] = 1;
    whenArmedNext[4] = 1;
    equationTemps[100] = 2.0;
    initialDiscreteStore[5] = 3.0;
    startValueHistory.histX0[1] = 4.0;
    // Index 17 is the last of the 18 unknowns, so a reset that stops short would be noticed.
    startValueHistory.histX1[17] = 4.0;
    startValueHistory.histT0 = 1.0;
    startValueHistory.histT1 = 2.0;
    relationResult[22] = 1;
    relationMark[1] = 1;
    relationOffset[5] = 1e-10;
    relationEpsilon[6] = 1e-10;
    relationCrossing[7] = 3.0;
    crossingHistory[3][44] = 1.0;
    resetModelMemory();
    EXPECT_EQ(preValues[3], 0.0);
    EXPECT_EQ(whenArmed[2], 0);
    EXPECT_EQ(whenArmedNext[4], 0);
    EXPECT_EQ(equationTemps[100], 0.0);
    EXPECT_EQ(initialDiscreteStore[5], 0.0);
    EXPECT_EQ(startValueHistory.histX0[1], 0.0);
    EXPECT_EQ(startValueHistory.histX1[17], 0.0);
    // The history times go back to -1e33, far before any simulation time, and not to 0.0, which is
    // a valid time.
    EXPECT_EQ(startValueHistory.histT0, -1e33);
    EXPECT_EQ(startValueHistory.histT1, -1e33);
    EXPECT_EQ(relationResult[22], 0);
    EXPECT_EQ(relationMark[1], 0);
    EXPECT_EQ(relationOffset[5], 0.0);
    EXPECT_EQ(relationEpsilon[6], 0.0);
    EXPECT_EQ(relationCrossing[7], 0.0);
    EXPECT_EQ(crossingHistory[3][44], 0.0);
}

}  // namespace
