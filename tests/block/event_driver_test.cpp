// The event driver: phases, passes, the pass limit, error ends and the
// relation tidy-up, observed through the scripted fake model.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "core/block_state.h"
#include "capture.h"
#include "core/console.h"
#include "block/event_driver.h"
#include "fake_model.h"

namespace {

// Arguments of one direct driver call, with storage for every vector.
struct DriverCall {
    int levelDone = 0;
    int errorCode = ErrorNone;
    double time = 0.0;
    // Passed for several arguments at once; no test looks at its value.
    double spare = 0.0;
    double states[4] = {};
    double inputs[4] = {};
    double parameters[4] = {};
    double derivatives[4] = {};
    double outputs[4] = {};
    double auxiliaries[4] = {};
    // Two entries per relation: relation r, counted from 1, owns entries 2 * (r - 1) and 2 * (r -
    // 1) + 1.
    double crossings[2 * kFakeRelationCapacity] = {};
    double userArea[16] = {};

    // Sets only the demand and the time. levelDone, errorCode and the vectors carry over from the
    // previous call, so a test that needs a fresh start must reset them itself.
    void run(int demand, double t)
    {
        int d = demand;
        time = t;
        eventDriver(&d, &levelDone, &time, states, &spare, inputs, parameters, &spare, &spare,
                    derivatives, outputs, auxiliaries, crossings, userArea, &spare, &spare,
                    &errorCode);
    }
};

// Scripts shared by the tests; their knobs are plain statics.
int changingPasses = 0;  // raise discreteChanged in this many passes of a call
// callPass counts from 1, so with changingPasses = 2 passes 1 and 2 report a change and pass 3 is
// the first quiet one.
void changeInFirstPasses(FakeArgs* a)
{
    if (a->callPass <= changingPasses) discreteChanged = 1;
}

class EventDriver : public ::testing::Test {
protected:
    // The fake model, the script knob and the solver flag are globals shared by all tests here, so
    // they are reset before each one. The last argument of fakeModelReset is the number of
    // relations.
    void SetUp() override
    {
        fakeModelReset(2, 1, 1, 1, 1, 3);
        changingPasses = 0;
        fixedStepSolverFlag = 0;
    }
    // An initial call at t = 0, then the record is cleared.
    void initialise()
    {
        // This call also fixes startTime at 0, which later decides whether a call counts as one at
        // the start.
        call.run(DemandInitial, 0.0);
        ASSERT_EQ(call.errorCode, ErrorNone);
        clearRecord();
    }
    // Clears only the pass count and the log. The script, relation results and marks stay, so a
    // test can prepare them before or after.
    void clearRecord()
    {
        fakeModel.passCount = 0;
        fakeModel.log[0] = '\0';
    }
    DriverCall call;
};

TEST_F(EventDriver, InitialCallSetsUpAndIteratesOnce)
{
    // Everything up to the call plants stale values, which the initial call has to replace before
    // the model sees them in pass 1.
    fakeModel.preValues[0] = 7.0;
    fakeModel.historyTime0 = fakeModel.historyTime1 = 3.0;
    fakeModel.residualCounts[1] = 5;
    fakeModel.relationMark[2] = 1;
    logFlags = LogQuiet;
    call.crossings[0] = -4.0;
    call.levelDone = -1;
    call.run(DemandInitial, 0.25);

    ASSERT_EQ(fakeModel.passCount, 2);
    const FakePass& p1 = fakeModel.passes[0];
    const FakePass& p2 = fakeModel.passes[1];
    EXPECT_EQ(std::string(fakeModel.log), "sizes;pass d0;pass d0;");
    EXPECT_EQ(p1.initialCall, 1);
    EXPECT_EQ(p1.eventPhase, 1);
    EXPECT_EQ(p1.parameterPhase, 1);
    EXPECT_EQ(p1.eventPassCounter, 1);
    EXPECT_EQ(p1.currentTime, 0.25);
    EXPECT_EQ(p1.maxEventIterations, 25);
    EXPECT_EQ(p1.eventEpsilon, 1e-10);
    EXPECT_EQ(p1.nonlinearTolerance, 1e-5);
    EXPECT_EQ(p1.logFlags, 0);
    EXPECT_EQ(p1.crossing0, 1.0);
    EXPECT_EQ(p1.preValue0, 0.0);
    EXPECT_EQ(p1.historyTime0, -1e33);
    EXPECT_EQ(p1.historyTime1, -1e33);
    // The recorded marks count from 0 while relationMark counts from 1, so this is the mark of
    // relation 2 set above.
    EXPECT_EQ(p1.marks[1], 0);
    EXPECT_EQ(fakeModel.residualCounts[1], 0);
    // Only the first pass sees the initial call and the parameter phase; the second is a plain
    // event pass.
    EXPECT_EQ(p2.initialCall, 0);
    EXPECT_EQ(p2.eventPhase, 1);
    EXPECT_EQ(p2.parameterPhase, 0);
    EXPECT_EQ(p2.eventPassCounter, 2);
    EXPECT_EQ(p2.levelDoneOnEntry, 0);
    EXPECT_EQ(startTime, 0.25);
    EXPECT_EQ(initialCall, 1);  // set again once settled
    EXPECT_EQ(call.levelDone, DemandInitial);
}

TEST_F(EventDriver, ModelWithoutRelationsMakesOnePass)
{
    // With no relations the initial call needs no second pass, whereas three relations gave two
    // passes in the test above.
    fakeModelReset(3, 14, 86, 77, 78, 0);
    call.run(DemandInitial, 0.0);
    EXPECT_EQ(fakeModel.passCount, 1);
}

TEST_F(EventDriver, PhasesFollowDemandAndStartTime)
{
    initialise();
    // The phases at the start time open only while no level is done yet. Being close to the start
    // is not enough: at 1e-15 both stay off. Event and terminal demands open the event phase at a
    // later time, but not the parameter phase.
    struct Case {
        int demand;
        double t;
        int levelDone;
        int eventPhase;
        int parameterPhase;
    } cases[] = {
        {DemandDerivatives, 0.0, 0, 1, 1},      // a fresh call at the start time
        {DemandDerivatives, 0.0, 2, 0, 0},      // a level already done at the start time
        {DemandOutputs, 1e-15, 0, 0, 0},
        {DemandOutputs, 1.0, 0, 0, 0},
        {DemandCrossings, 1.0, 0, 0, 0},
        {DemandEvent, 1.0, 0, 1, 0},
        {DemandTerminal, 2.0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        clearRecord();
        // Each run leaves its own demand in levelDone, so the value has to be set again for every
        // case.
        call.levelDone = c.levelDone;
        call.run(c.demand, c.t);
        ASSERT_EQ(fakeModel.passCount, 1) << c.demand << " at " << c.t;
        EXPECT_EQ(fakeModel.passes[0].eventPhase, c.eventPhase) << c.demand << " at " << c.t;
        EXPECT_EQ(fakeModel.passes[0].parameterPhase, c.parameterPhase) << c.demand;
        EXPECT_EQ(fakeModel.passes[0].initialCall, 0);
        EXPECT_EQ(call.levelDone, c.demand);
    }
}

TEST_F(EventDriver, IterationMustSettleWithin24Passes)
{
    initialise();
    fakeModel.script = changeInFirstPasses;
    for (int k : {0, 1, 22, 23, 24, 30}) {
        ConsoleCapture console;
        clearRecord();
        changingPasses = k;
        // A failed round leaves ErrorFailed behind, and a call keeps the code it enters with, so
        // the next round would fail too without this reset.
        call.errorCode = ErrorNone;
        call.levelDone = 0;
        call.run(DemandEvent, 3.0);
        // k changing passes need one more quiet pass to settle. For k = 23 that is pass 24, which
        // is still allowed; for k = 24 the 25th pass is made, but the call fails.
        bool settles = k + 1 <= 24;
        EXPECT_EQ(fakeModel.passCount, settles ? k + 1 : 25) << k;
        EXPECT_EQ(call.errorCode, settles ? ErrorNone : ErrorFailed) << k;
        EXPECT_EQ(solverNeedsReset, k > 0 ? 1 : 0) << k;
        if (settles) {
            EXPECT_EQ(console.take(), "");
            EXPECT_EQ(call.levelDone, DemandEvent);
        } else {
            EXPECT_EQ(runtimeErrorCode, ErrorFailed);
            EXPECT_EQ(console.take(),
                      "\nERROR: Finding consistent restart conditions failed at time:  3\n\n");
        }
    }
}

TEST_F(EventDriver, MarksAreClearedBeforePassTwoEveryEleventhPassAndACrossingCall)
{
    initialise();
    // The model marks relation 1 evaluated in every pass; the driver clears the
    // marks before pass 2 of an event call and before every eleventh pass
    // (11 and 22 here).
    fakeModel.script = [](FakeArgs* a) {
        fakeModel.relationMark[1] = 1;
        if (a->callPass <= 22) discreteChanged = 1;
    };
    call.run(DemandEvent, 1.0);
    ASSERT_EQ(fakeModel.passCount, 23);
    for (int pass = 2; pass <= 23; ++pass) {
        // Marks are recorded on entry to a pass, before the script sets them again. A 0 therefore
        // shows that the driver cleared them between two passes. Pass 1 has no earlier pass to
        // compare with, so the loop starts at 2.
        bool cleared = pass == 2 || pass == 11 || pass == 22;
        EXPECT_EQ(fakeModel.passes[pass - 1].marks[0], cleared ? 0 : 1) << "pass " << pass;
    }
    // A crossing call clears them before its first pass.
    clearRecord();
    fakeModel.script = nullptr;
    // The mark is set by hand and the script is off, so a 0 in the first pass can only come from
    // the driver.
    fakeModel.relationMark[1] = 1;
    call.run(DemandCrossings, 1.5);
    EXPECT_EQ(fakeModel.passes[0].marks[0], 0);
}

TEST_F(EventDriver, RelationTidyUpAfterAnEvent)
{
    initialise();
    // Relation 1: unevaluated with a hysteresis pair; 2: unevaluated without;
    // 3: evaluated with a pending change.
    fakeModel.script = [](FakeArgs* a) {
        fakeModel.relationResult[1] = RelationValue | RelationHysteresis | RelationPending;
        fakeModel.relationResult[2] = RelationValue | RelationPending;
        fakeModel.relationResult[3] = RelationValue | RelationHysteresis | RelationPending;
        fakeModel.relationMark[3] = 1;
        for (int k = 0; k < 6; ++k) a->crossings[k] = -2.0;
    };
    call.run(DemandOutputs, 1.0);  // not an event phase: nothing tidied
    // 7 is all three bits together, so nothing has been removed.
    EXPECT_EQ(fakeModel.relationResult[1], 7);
    EXPECT_EQ(call.crossings[0], -2.0);

    call.run(DemandEvent, 1.0);
    // The pending bit goes from every relation. Only relation 1, unevaluated and with hysteresis,
    // also loses that bit and has its crossing pair set to 0.1; the others keep their -2.0.
    EXPECT_EQ(fakeModel.relationResult[1], RelationValue);
    EXPECT_EQ(call.crossings[0], 0.1);
    EXPECT_EQ(call.crossings[1], 0.1);
    EXPECT_EQ(fakeModel.relationResult[2], RelationValue);
    EXPECT_EQ(call.crossings[2], -2.0);
    // The mark set in the script counts as evaluated, so the hysteresis bit survives.
    EXPECT_EQ(fakeModel.relationResult[3], RelationValue | RelationHysteresis);
    EXPECT_EQ(call.crossings[4], -2.0);
}

TEST_F(EventDriver, TrappedErrorEndsTheCallAtOnce)
{
    initialise();
    fakeModel.script = [](FakeArgs* a) {
        fakeModel.relationResult[1] = RelationValue | RelationPending;
        // Keeps the iteration going, so that pass 2, where the error is raised, is reached.
        discreteChanged = 1;
        *a->levelDone = 4;
        // The trap jumps out of the model and does not return here. What the script wrote before
        // it stays as it is.
        if (a->callPass == 2) errorTrap("Model error in pass 2");
    };
    ConsoleCapture console;
    call.run(DemandEvent, 0.5);
    EXPECT_EQ(call.errorCode, ErrorFailed);
    EXPECT_EQ(fakeModel.passCount, 2);
    EXPECT_EQ(call.levelDone, 4);                     // as the model left it
    // 5 is the value bit plus the pending bit; the tidy-up would have removed the latter.
    EXPECT_EQ(fakeModel.relationResult[1], 5);        // no tidy-up
    // The trap is armed only for the duration of a driver call.
    EXPECT_EQ(errorHandlerArmed, 0);
    EXPECT_EQ(console.take(), "The following error was detected at time: 0.5\nModel error in pass 2\n");

    // The next call arms the trap afresh and works.
    clearRecord();
    fakeModel.script = nullptr;
    call.errorCode = ErrorNone;
    call.run(DemandEvent, 0.6);
    EXPECT_EQ(call.errorCode, ErrorNone);
    EXPECT_EQ(call.levelDone, DemandEvent);
}

TEST_F(EventDriver, QuietErrorPrintsNothingAndStillFails)
{
    initialise();
    fakeModel.script = [](FakeArgs*) {
        // Set inside the pass, because the flag must be in force when the error is raised. It
        // silences the message but not the error code.
        logFlags = LogQuiet;
        raiseModelErrorFormatted("value %d", 3);
    };
    ConsoleCapture console;
    call.run(DemandOutputs, 1.0);
    // logFlags is a global that outlives the call, so it is put back by hand.
    logFlags = 0;
    EXPECT_EQ(call.errorCode, ErrorFailed);
    EXPECT_EQ(console.take(), "");
}

TEST_F(EventDriver, RuntimeCodesAreHandedOut)
{
    initialise();
    struct Case {
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*script)(FakeArgs*);
        int entryCode;
        int passes;
        int errorCode;
        int levelDone;
    } cases[] = {
        // A restart requested in a changing pass stops the iteration at once.
        {[](FakeArgs*) { discreteChanged = 1; requestRestart(); }, ErrorNone, 1, ErrorRestart, 0},
        // Requested in a settled call: the tidy-up runs, then the code is handed out.
        {[](FakeArgs*) { requestRestart(); }, ErrorNone, 1, ErrorRestart, DemandEvent},
        {[](FakeArgs*) { terminateSimulation("done"); }, ErrorNone, 1, ErrorTerminate, DemandEvent},
        // A call entering with a code keeps it.
        {[](FakeArgs*) { requestRestart(); }, ErrorFailed, 1, ErrorFailed, DemandEvent},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        clearRecord();
        fakeModel.script = c.script;
        call.errorCode = c.entryCode;
        call.levelDone = 0;
        call.run(DemandEvent, 2.0);
        EXPECT_EQ(fakeModel.passCount, c.passes);
        EXPECT_EQ(call.errorCode, c.errorCode);
        // 0 means the driver left before noting the demand as done. That happens only in the first
        // case, where the restart cuts a changing iteration short.
        EXPECT_EQ(call.levelDone, c.levelDone);
        // The model sees the code the call entered with, not a cleared one.
        EXPECT_EQ(fakeModel.passes[0].errorCodeOnEntry, c.entryCode);
    }
}

TEST_F(EventDriver, RepeatRequestRepeatsThePassWithoutSettleTest)
{
    initialise();
    fakeModel.script = [](FakeArgs* a) {
        // Three requests give four passes. The call is outside an event phase, so the repeats come
        // from the request alone and not from the event iteration.
        if (a->callPass <= 3) reevaluateRequest = 1;
    };
    call.run(DemandOutputs, 1.0);
    ASSERT_EQ(fakeModel.passCount, 4);
    for (int k = 0; k < 4; ++k) {
        // The driver takes the request back before each repeat; left standing, it would ask for
        // another pass forever.
        EXPECT_EQ(fakeModel.passes[k].reevaluateOnEntry, 0);
        EXPECT_EQ(fakeModel.passes[k].discreteChangedOnEntry, 0);
        EXPECT_EQ(fakeModel.passes[k].eventPhase, 0);
    }
}

TEST_F(EventDriver, EventLogLinesWithLogEvents)
{
    initialise();
    fakeModel.script = [](FakeArgs* a) {
        // The flag is raised only during pass 1, so both expected lines must be printed after that
        // pass. They appear once, although two passes are made.
        logFlags = LogEvents;
        if (a->callPass == 1) discreteChanged = 1;
    };
    ConsoleCapture console;
    call.run(DemandEvent, 1.5);
    logFlags = 0;
    EXPECT_EQ(console.take(),
              "Iterating to find consistent restart conditions.\n"
              "      during event at Time :  1.5\n");
}

// The model's own handler: it saves the driver's context, arms its own around
// an evaluation, lands there on an error, restores, and carries on; a later
// error reaches the driver.
int landedInModel = 0;
void trapInsideOwnHandler(FakeArgs* a)
{
    static std::jmp_buf saved;
    // Must come before the setjmp, which overwrites errorJumpBuffer and with it the way back to
    // the driver.
    saveErrorHandler(saved);
    // setjmp returns 0 when it arms the buffer and a nonzero value when errorTrap jumps back to
    // it, so the else branch runs only after the error.
    if (setjmp(errorJumpBuffer) == 0) {
        errorTrap("inner failure");
    } else {
        landedInModel = 1;
    }
    // Without this, the later error would land in the setjmp above again instead of reaching the
    // driver.
    restoreErrorHandler(saved);
    // The handled error leaves its code behind. The driver hands runtime codes out to its caller,
    // so the call would still be reported as failed.
    runtimeErrorCode = ErrorNone;
    a->outputs[0] = 42.0;
    // The parameter selects the run: 0 ends with the handled error only, while 1 adds a second one
    // for the driver.
    if (a->parameters[0] > 0) errorTrap("outer failure");
}

TEST_F(EventDriver, ModelMayArmItsOwnHandler)
{
    initialise();
    fakeModel.script = trapInsideOwnHandler;
    landedInModel = 0;
    ConsoleCapture console;
    call.run(DemandOutputs, 1.0);
    EXPECT_EQ(landedInModel, 1);
    EXPECT_EQ(call.errorCode, ErrorNone);
    EXPECT_EQ(call.outputs[0], 42.0);

    call.parameters[0] = 1.0;
    call.run(DemandOutputs, 1.0);
    EXPECT_EQ(call.errorCode, ErrorFailed);
    // Searches for the outer text only, since the same capture also covers the earlier run.
    EXPECT_NE(console.take().find("outer failure"), std::string::npos);
}

TEST(ErrorTrapDeathTest, WithoutArmedHandlerItAborts)
{
    // In this style the child process runs the test binary anew up to the death test, instead of
    // going on from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cleared explicitly, so that the outcome does not depend on what ran before.
    errorHandlerArmed = 0;
    EXPECT_DEATH(errorTrap("stray"), "error trap raised outside a model call");
}

}  // namespace
