// The block methods and the block call wrapper, driven in-process through a
// host record and the scripted fake model.
#include <gtest/gtest.h>

#include <string>

#include "block/block_methods.h"
#include "core/block_state.h"
#include "capture.h"
#include "core/console.h"
#include "fake_model.h"
#include "block/time_events.h"

namespace {

// Drives the block methods through a host record and checks the order of model calls, the shared
// globals and what the host gets back. The fixture resets the fake model, sizes the host's vectors
// and asks for initial conditions; the model's own initialisation waits for the first output call.
// The fake's log names each pass by its demand level: d0 initial, d1 outputs, d2 derivatives, d4
// zero crossings, d5 event, d7 terminal.
struct BuildSizes {
    const char* name;
    int states, inputs, outputs, auxiliaries, parameters, relations;
    int realWork, zeroCrossings;
};

// In each row zeroCrossings is 2 * relations + 1, and realWork is states + inputs + outputs +
// auxiliaries + 2 * relations + 7: for plant 3 + 14 + 86 + 77 + 0 + 7 = 187. Changing a count
// means changing these results too.
const BuildSizes kBuilds[] = {
    {"whole", 3, 12, 27, 213, 117, 22, 306, 45},
    {"plant", 3, 14, 86, 77, 78, 0, 187, 1},
    {"controller", 2, 11, 19, 31, 36, 22, 114, 45},
};

class BlockMethods : public ::testing::Test {
protected:
    void SetUp() override { use(kBuilds[0]); }
    void use(const BuildSizes& b)
    {
        fakeModelReset(b.states, b.inputs, b.outputs, b.auxiliaries, b.parameters,
                       b.relations < kFakeRelationCapacity ? b.relations : kFakeRelationCapacity);
        // The fake holds at most 8 relations; sizes still report the build's count.
        fakeModel.sizes.numRelations = b.relations;
        fakeModel.numCrossingRelations = b.relations;
        // The counts must be settled before initializeSizes, which sizes the host's vectors. The
        // 22 relations of whole become 8, so its tests see 16 crossing values and the time event
        // at index 16.
        if (b.relations > kFakeRelationCapacity) {
            fakeModel.sizes.numRelations = kFakeRelationCapacity;
            fakeModel.numCrossingRelations = kFakeRelationCapacity;
        }
        host.initializeSizes(b.parameters, b.states);
        host.call(HostInitializeSampleTimes);
        host.call(HostInitializeConditions);
    }
    // Leaves the script, the sizes and resetCount alone, so that a test can follow one call of a
    // running block; passes[0] is then the next pass made.
    void clearRecord()
    {
        fakeModel.passCount = 0;
        fakeModel.log[0] = '\0';
    }
    std::string log() const { return fakeModel.log; }
    TestHost host;
};

TEST(BlockSizes, DeclaredForEachBuild)
{
    for (const BuildSizes& b : kBuilds) {
        fakeModelReset(b.states, b.inputs, b.outputs, b.auxiliaries, b.parameters, b.relations);
        HostBlock record{};
        // Set to 1 so that the 0 expected below proves that mdlInitializeSizes clears it; the
        // sample times of -1 further down serve the same end.
        eventsInUpdate = 1;
        mdlInitializeSizes(&record);
        const HostBlockSizes& s = record.sizes;
        EXPECT_EQ(s.numRealWork, b.realWork) << b.name;
        EXPECT_EQ(s.numNonsampledZeroCrossings, b.zeroCrossings) << b.name;
        EXPECT_EQ(s.numContinuousStates, b.states);
        EXPECT_EQ(s.numInputs, b.inputs);
        EXPECT_EQ(s.numOutputs, b.outputs);
        EXPECT_EQ(s.numBlockParameters, 2);
        EXPECT_EQ(s.numDiscreteStates, 0);
        EXPECT_EQ(s.directFeedthrough, 1);
        EXPECT_EQ(s.numSampleTimes, 1);
        EXPECT_EQ(s.numIntegerWork, 0);
        EXPECT_EQ(s.numPointerWork, 0);
        EXPECT_EQ(s.numModes, 0);
        EXPECT_EQ(s.optionBits, 2u);
        EXPECT_EQ(eventsInUpdate, 0);
        EXPECT_EQ(initialisationNeeded, 1);
        record.sampleTime = record.sampleOffset = -1.0;
        mdlInitializeSampleTimes(&record);
        EXPECT_EQ(record.sampleTime, 0.0);
        EXPECT_EQ(record.sampleOffset, 0.0);
    }
}

TEST_F(BlockMethods, FirstOutputsInitialisesThenMakesTheEventCall)
{
    // The marker shows what the initialisation clears: the auxiliaries read 0 afterwards, while
    // the outputs and the user area still hold -7.
    for (double& v : host.realWork) v = -7.0;
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(log(), "reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(initialisationNeeded, 0);
    EXPECT_EQ(extrapolateStartValues, 1);
    EXPECT_EQ(logToStdout, 1);
    EXPECT_EQ(blockStartTime, 0.0);
    EXPECT_EQ(nextTimeEvent, 1e37);

    // The work vector's blocks as the model sees them; only the auxiliaries
    // were cleared.
    const FakePass& p = fakeModel.passes[0];
    // The pointers themselves are compared, which fixes the order of the blocks: derivatives,
    // outputs, auxiliaries, crossings, user area. With whole they start at 0, 3, 30, 243 and 259.
    const double* w = host.realWork.data();
    EXPECT_EQ(p.derivatives, w);
    EXPECT_EQ(p.outputs, w + 3);
    EXPECT_EQ(p.auxiliaries, w + 3 + 27);
    EXPECT_EQ(p.crossings, w + 3 + 27 + 213);
    EXPECT_EQ(p.userArea, w + 3 + 27 + 213 + 2 * kFakeRelationCapacity);
    EXPECT_EQ(p.states, host.states.data());
    EXPECT_EQ(p.inputs, host.inputs.data());
    EXPECT_EQ(p.parameters, host.parameters.data());
    EXPECT_EQ(p.auxiliaries[0], 0.0);
    EXPECT_EQ(p.auxiliaries[212], 0.0);
    EXPECT_EQ(p.outputs[0], -7.0);
    EXPECT_EQ(p.userArea[0], -7.0);

    // Later calls: one demand each, outputs copied.
    clearRecord();
    host.realWork[3] = 12.5;
    host.at(0.5, 0);
    host.call(HostOutputs);
    EXPECT_EQ(log(), "pass d1;");
    EXPECT_EQ(host.outputs[0], 12.5);
    clearRecord();
    // HostUpdate leaves no entry in the log: the three passes belong to the derivatives, the zero
    // crossings and the major output call.
    host.call(HostDerivatives);
    host.call(HostZeroCrossings);
    host.call(HostUpdate);
    host.at(0.5, 1);
    host.call(HostOutputs);
    EXPECT_EQ(log(), "pass d2;pass d4;pass d5;");
}

TEST_F(BlockMethods, ZeroCrossingsEndWithTheNextTimeEvent)
{
    use(kBuilds[1]);  // no relations: no model call
    host.at(0.0, 1);
    host.call(HostOutputs);
    clearRecord();
    host.at(2.0, 0);
    host.call(HostZeroCrossings);
    EXPECT_EQ(log(), "");
    ASSERT_EQ(host.zeroCrossings.size(), 1u);
    // At this magnitude the 2.0 is lost to rounding, so this shows just that no event is
    // registered; 3.5 - 1.0 = 2.5 below proves the subtraction.
    EXPECT_EQ(host.zeroCrossings[0], 1e37 - 2.0);

    use(kBuilds[0]);
    fakeModel.script = [](FakeArgs* a) {
        for (int k = 0; k < 2 * kFakeRelationCapacity; ++k) a->crossings[k] = 10.0 + k;
    };
    host.at(0.0, 1);
    host.call(HostOutputs);
    // Set after the output call, because its event call clears the registered time and would
    // overwrite this one.
    nextTimeEvent = 3.5;
    host.at(1.0, 0);
    host.call(HostZeroCrossings);
    EXPECT_EQ(host.zeroCrossings[0], 10.0);
    EXPECT_EQ(host.zeroCrossings[15], 25.0);
    EXPECT_EQ(host.zeroCrossings[2 * kFakeRelationCapacity], 2.5);
}

TEST_F(BlockMethods, BlocksWithoutOutputsOrStatesSkipThoseCalls)
{
    fakeModelReset(0, 1, 0, 0, 1, 0);
    host.initializeSizes(1, 0);
    host.call(HostInitializeConditions);
    host.at(0.0, 1);
    host.call(HostOutputs);  // the major call is still made
    EXPECT_EQ(log(), "reset;sizes;pass d0;pass d5;");
    clearRecord();
    // A minor output call and a derivative call have nothing to deliver here, so neither runs the
    // model; the major call above did, for its event pass.
    host.at(1.0, 0);
    host.call(HostOutputs);
    host.call(HostDerivatives);
    EXPECT_EQ(log(), "");
}

TEST_F(BlockMethods, WrongParameterVectorIsReportedAndCheckedAgain)
{
    host.parameters.pop_back();
    host.bind();
    ConsoleCapture console;
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_STREQ(host.record.errorStatus,
                 "Error encountered in S-function MEX file: wrong size of parameter vector.");
    EXPECT_EQ(console.take(),
              "Expected number of parameters: , 117\nActual number of parameters: , 116\n");
    // The length is checked before the model is reset, so nothing is logged and
    // initialisationNeeded stays 1, which makes the next output call check again.
    EXPECT_EQ(log(), "");
    EXPECT_EQ(initialisationNeeded, 1);
    EXPECT_EQ(nextTimeEvent, 1e37);
    host.call(HostTerminate);  // never initialised: no terminal call
    EXPECT_EQ(log(), "");

    // Checked again at the next call; a held parameter without data is empty.
    host.record.errorStatus = nullptr;
    // 117 rows would pass by count alone; the null data makes the length 0. A record holding no
    // parameters is reported alike.
    host.parameterMatrix = {117, 1, nullptr};
    host.call(HostOutputs);
    EXPECT_EQ(console.take(),
              "Expected number of parameters: , 117\nActual number of parameters: , 0\n");
    host.record.numHeldParameters = 0;
    host.record.errorStatus = nullptr;
    host.call(HostOutputs);
    EXPECT_EQ(console.take(),
              "Expected number of parameters: , 117\nActual number of parameters: , 0\n");
    EXPECT_EQ(log(), "");
}

TEST_F(BlockMethods, InitialConditionsCheckTheStateVector)
{
    host.initialStates = {1.0, 2.0, 3.0};
    host.bind();
    host.call(HostInitializeConditions);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(host.states, (std::vector<double>{1.0, 2.0, 3.0}));

    struct Case {
        int held;
        std::size_t rows;
        bool data;
    } bad[] = {{2, 2, true}, {2, 4, true}, {1, 3, true}, {0, 3, true}, {2, 3, false}};
    // The cases are too few rows, too many, one held parameter, none held, and no data. The states
    // keep their 9s, so a refused vector is not copied even in part.
    for (const Case& c : bad) {
        host.states = {9, 9, 9};
        host.initialStateMatrix = {c.rows, 1, c.data ? host.initialStates.data() : nullptr};
        host.record.numHeldParameters = c.held;
        host.record.errorStatus = nullptr;
        host.call(HostInitializeConditions);
        EXPECT_STREQ(host.record.errorStatus,
                     "Error encountered in S-function MEX file: wrong size of x0 vector.");
        EXPECT_EQ(host.states, (std::vector<double>{9, 9, 9}));
    }
}

TEST_F(BlockMethods, FixedStepFlagFollowsTheSolverIndicators)
{
    struct Case {
        int variableStep, indicator, flag;
    } cases[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 0}, {1, 1, 0}};
    // The flag is 1 just for a fixed step with indicator 0 or 1. Presetting -1 before each of the
    // two calls shows that both of them write it.
    for (const Case& c : cases) {
        host.record.variableStepSolver = c.variableStep;
        host.record.solverIndicator = c.indicator;
        fixedStepSolverFlag = -1;
        host.call(HostInitializeConditions);
        EXPECT_EQ(fixedStepSolverFlag, c.flag);
        fixedStepSolverFlag = -1;
        host.at(0.0, 1);
        host.call(HostOutputs);  // and again at the initialisation
        EXPECT_EQ(fixedStepSolverFlag, c.flag);
    }
    fixedStepSolverFlag = 0;
}

// Restart requests: `restartsWanted` block calls' worth.
int restartsWanted = 0;
// Asks on the first pass of an event call, so the repeated event call after a restart can ask
// again while the count lasts. The count drops before the request, as a request cuts the call
// short.
void restartOnEvent(FakeArgs* a)
{
    if (*a->demandLevel == DemandEvent && restartsWanted > 0 && a->callPass == 1) {
        --restartsWanted;
        requestRestart();
    }
}

TEST_F(BlockMethods, RestartRedoesTheInitialisationOnce)
{
    host.at(0.0, 1);
    host.call(HostOutputs);
    clearRecord();
    fakeModel.script = restartOnEvent;

    // The event pass asks for the restart, the initialisation is redone and the event call
    // repeated, now with the count at 0. The host is told to reset its solver.
    restartsWanted = 1;
    host.at(1.0, 1);
    host.record.solverResetRequest = 0;
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(log(), "pass d5;reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(host.record.solverResetRequest, 1);

    // Two requests in one block call: the second is dropped, the call succeeds.
    clearRecord();
    // The repeated event call asks again, which brings the count to 0, yet the log equals that of
    // a single request: one block call restarts at most once.
    restartsWanted = 2;
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(log(), "pass d5;reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(restartsWanted, 0);

    // A block without states: no reset request after a restart.
    fakeModelReset(0, 1, 1, 0, 1, 1);
    host.initializeSizes(1, 0);
    host.call(HostInitializeConditions);
    host.at(0.0, 1);
    host.call(HostOutputs);
    fakeModel.script = restartOnEvent;
    restartsWanted = 1;
    host.record.solverResetRequest = 0;
    host.at(1.0, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(host.record.solverResetRequest, 0);
}

TEST_F(BlockMethods, RestartRequestedByTheInitialCall)
{
    fakeModel.script = [](FakeArgs* a) {
        // resetCount limits the request to the first initialisation; without it the redone one
        // would ask again.
        if (*a->demandLevel == DemandInitial && fakeModel.resetCount == 1) requestRestart();
    };
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    // The request stops the initial call after its first pass and survives
    // into the demanded call, which keeps it and so restarts the block call.
    EXPECT_EQ(log(), "reset;sizes;pass d0;pass d5;reset;sizes;pass d0;pass d0;pass d5;");
    EXPECT_EQ(fakeModel.passes[1].errorCodeOnEntry, ErrorRestart);
}

TEST_F(BlockMethods, FailedInitialCallStillInitialises)
{
    fakeModel.script = [](FakeArgs* a) {
        if (*a->demandLevel == DemandInitial) errorTrap("start failed");
    };
    ConsoleCapture console;
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_STREQ(host.record.errorStatus,
                 "Error encountered in S-function MEX file. See Message in Matlab window.");
    // An error in the initial call does not stop the event call, which enters with ErrorFailed,
    // and the block counts as initialised. That is why HostTerminate makes the terminal pass
    // below.
    EXPECT_EQ(initialisationNeeded, 0);
    EXPECT_EQ(log(), "reset;sizes;pass d0;pass d5;");
    EXPECT_EQ(fakeModel.passes[1].errorCodeOnEntry, ErrorFailed);
    EXPECT_EQ(console.take(), "The following error was detected at time: 0\nstart failed\n");

    clearRecord();
    fakeModel.script = nullptr;
    host.call(HostTerminate);
    EXPECT_EQ(log(), "pass d7;");
}

TEST_F(BlockMethods, TerminateRequestFailsTheBlockCall)
{
    fakeModel.script = [](FakeArgs* a) {
        if (*a->demandLevel == DemandEvent) terminateSimulation("Stop time reached");
    };
    ConsoleCapture console;
    host.at(0.0, 1);
    host.call(HostOutputs);
    // A requested end reaches the host through the same error status as a failure; the console
    // text is what tells them apart.
    EXPECT_STREQ(host.record.errorStatus,
                 "Error encountered in S-function MEX file. See Message in Matlab window.");
    EXPECT_EQ(console.take(), "Simulation successfully terminated\nStop time reached\n");
}

TEST_F(BlockMethods, ResetRaisedOutsideEventCallsIsNotHandedOver)
{
    host.at(0.0, 1);
    host.call(HostOutputs);
    fakeModel.script = [](FakeArgs* a) {
        if (*a->demandLevel == DemandDerivatives && a->callPass == 1) discreteChanged = 1;
    };
    host.record.solverResetRequest = 0;
    host.at(1.0, 0);
    host.call(HostDerivatives);
    // A change raised by a derivative call marks solverNeedsReset but does not reach the host: the
    // next event call, which changes nothing itself, leaves solverResetRequest at 0.
    EXPECT_EQ(solverNeedsReset, 1);
    fakeModel.script = nullptr;
    host.at(1.0, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.solverResetRequest, 0);
}

TEST_F(BlockMethods, TerminateAfterInitialisationOnly)
{
    host.call(HostTerminate);
    EXPECT_EQ(log(), "");
    host.at(0.0, 1);
    host.call(HostOutputs);
    clearRecord();
    host.call(HostTerminate);
    EXPECT_EQ(log(), "pass d7;");
    EXPECT_EQ(fakeModel.passes[0].states, host.states.data());
    EXPECT_EQ(fakeModel.passes[0].inputs, host.inputs.data());
    // New initial conditions put the block back to waiting for its first output call, so no
    // terminal pass follows, just as at the start of this test.
    host.call(HostInitializeConditions);
    clearRecord();
    host.call(HostTerminate);
    EXPECT_EQ(log(), "");
}

}  // namespace
