// Time events and sample triggers. This test carries its own small model
// (with sample counts) instead of the shared fake model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "block/anticipation.h"
#include "core/block_state.h"
#include "capture.h"
#include "block/model_binding.h"
#include "block/time_events.h"

namespace {

constexpr int kSampleCapacity = 4;
double sampleCounts[kSampleCapacity];
int relationResult[2], relationMark[2];
double relationOffset[2], relationEpsilon[2], relationCrossing[2];

// What the model does in each pass; null for nothing.
void (*modelScript)(int demand, double t) = nullptr;
int modelPasses = 0;

void sizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs, int* numAuxiliaries,
           int* numParameters, int* numRelations, int* reserved1, int* reserved2)
{
    *numStates = 0;
    *numUnknowns = 0;
    *numInputs = 0;
    *numOutputs = 1;
    *numAuxiliaries = 0;
    *numParameters = 0;
    *numRelations = 0;
    *reserved1 = *reserved2 = 0;
}

void driverSizesOf(DriverSizes* d) { *d = DriverSizes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}; }

void resetMemory()
{
    for (double& c : sampleCounts) c = 0.0;
}

int evaluate(int* demandLevel, int*, double* time, double*, double*, double*, double*, double*,
             double*, double*, double* outputs, double*, double*, double*, double*, double*, int*)
{
    ++modelPasses;
    if (modelScript) modelScript(*demandLevel, *time);
    outputs[0] = nextTimeEvent;
    return 0;
}

}  // namespace

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = sizes,
    .getModelSizesForDriver = driverSizesOf,
    .evaluateModel = evaluate,
    .resetModelMemory = resetMemory,
    .getModelDefaults = nullptr,
    .relationCapacity = 1,
    .relationResult = relationResult,
    .relationMark = relationMark,
    .relationOffset = relationOffset,
    .relationEpsilon = relationEpsilon,
    .relationCrossing = relationCrossing,
    .currentCrossings = nullptr,
    .previousCrossings = nullptr,
    .secondPreviousCrossings = nullptr,
    .thirdPreviousCrossings = nullptr,
    .numDiscrete = 0,
    .preValues = nullptr,
    .historyTime0 = nullptr,
    .historyTime1 = nullptr,
    .systemCapacity = 0,
    .nlResidualCounts = nullptr,
    .nlJacobianCounts = nullptr,
    .sampleCapacity = kSampleCapacity,
    .sampleCounts = sampleCounts,
};

namespace {

// As evaluateBlock leaves it before the model runs in an event call.
void startEventCall()
{
    nextTimeEvent = 1e37;
}

TEST(TimeEvents, MergingWithinTheTolerance)
{
    const double near = 2.0 + 1e-15;      // within (2 + 0) * 6 * 2^-52 of 2.0
    const double nearer = 2.0 + 2e-15;    // still within it
    const double beyond = 2.0 + 1e-14;    // outside it
    const struct {
        const char* what;
        double timeScale;
        double candidates[3];
        int count;
        double expected;
    } cases[] = {
        {"near after", 0.0, {2.0, near}, 2, near},
        {"near before", 0.0, {near, 2.0}, 2, near},
        {"three near", 0.0, {nearer, 2.0, near}, 3, nearer},
        {"earlier of two", 0.0, {2.0, 3.0}, 2, 2.0},
        {"earlier of two, reversed", 0.0, {3.0, 2.0}, 2, 2.0},
        {"beyond after", 0.0, {2.0, beyond}, 2, 2.0},
        {"beyond before", 0.0, {beyond, 2.0}, 2, 2.0},
        {"widened by the time scale", 10.0, {2.0, beyond}, 2, beyond},
        {"widened, reversed", 10.0, {beyond, 2.0}, 2, beyond},
        {"single", 0.0, {0.75}, 1, 0.75},
        {"none", 0.0, {}, 0, 1e37},
    };
    for (const auto& c : cases) {
        timeScale = c.timeScale;
        startEventCall();
        for (int k = 0; k < c.count; ++k) registerTimeEvent(c.candidates[k]);
        EXPECT_EQ(nextTimeEvent, c.expected) << c.what;
    }
    timeScale = 0.0;
}

TEST(TimeEvents, OutsideEventCallsOnlyEarlierOrWithinTolerance)
{
    startEventCall();
    registerTimeEvent(2.0);
    // Later calls of the same step (outputs, derivatives) register again.
    registerTimeEvent(2.5);
    EXPECT_EQ(nextTimeEvent, 2.0);
    registerTimeEvent(2.0 + 1e-15);
    EXPECT_EQ(nextTimeEvent, 2.0 + 1e-15);
    registerTimeEvent(1.5);
    EXPECT_EQ(nextTimeEvent, 1.5);
    registerTimeEvent(1.75);
    EXPECT_EQ(nextTimeEvent, 1.5);
}

TEST(TimeEvents, IsEventPhaseAndIntervals)
{
    eventPhase = 1;
    EXPECT_EQ(isEventPhase(), 1);
    eventPhase = 0;
    EXPECT_EQ(isEventPhase(), 0);
    EXPECT_EQ(intervalsUntil(1.0, 0.25, 0.25), 3.0);
    EXPECT_EQ(intervalsUntil(1.01, 0.25, 0.25), 4.0);
    EXPECT_EQ(intervalsUntil(0.0, 0.5, 0.1), -5.0);
}

TEST(SampleTriggers, PeriodicSample)
{
    resetMemory();
    timeScale = 0.0;
    fixedStepSize = 0.0;

    // Initialised at t = 0 with start 0.5: count 0, the first sample at 0.5.
    startEventCall();
    EXPECT_EQ(sampleTrigger(0.0, 0.5, 0.1, 0, 1, 1), 0);
    EXPECT_EQ(sampleCounts[0], 0.0);
    EXPECT_EQ(nextTimeEvent, 0.5);
    EXPECT_EQ(timeScale, 0.5);

    startEventCall();
    EXPECT_EQ(sampleTrigger(0.3, 0.5, 0.1, 0, 0, 1), 0);
    EXPECT_EQ(nextTimeEvent, 0.5);

    // Exactly at the sample: it fires, counts 1 and registers the next one.
    startEventCall();
    EXPECT_EQ(sampleTrigger(0.5, 0.5, 0.1, 0, 0, 1), 1);
    EXPECT_EQ(sampleCounts[0], 1.0);
    EXPECT_EQ(nextTimeEvent, 0.5 + 0.1 * 1.0);

    // Within the tolerance (|t| + timeScale) * 1e-7 before the sample.
    startEventCall();
    EXPECT_EQ(sampleTrigger(0.6 - 5e-8, 0.5, 0.1, 0, 0, 1), 1);
    EXPECT_EQ(sampleCounts[0], 2.0);
    EXPECT_EQ(nextTimeEvent, 0.5 + 0.1 * 2.0);

    // Inactive: nothing counted or registered.
    startEventCall();
    EXPECT_EQ(sampleTrigger(0.9, 0.5, 0.1, 0, 0, 0), 0);
    EXPECT_EQ(sampleCounts[0], 2.0);
    EXPECT_EQ(nextTimeEvent, 1e37);
}

TEST(SampleTriggers, FallenBehindResynchronises)
{
    resetMemory();
    timeScale = 0.0;
    // Variable step: more than 0 behind is resynchronised to the current time.
    fixedStepSize = 0.0;
    sampleCounts[1] = 2.0;  // next sample 0.7
    startEventCall();
    EXPECT_EQ(sampleTrigger(1.23, 0.5, 0.1, 1, 0, 1), 0);
    EXPECT_EQ(sampleCounts[1], 8.0);
    EXPECT_EQ(nextTimeEvent, 0.5 + 0.1 * 8.0);

    // Fixed steps of 0.3: up to two steps behind the sample is simply late.
    fixedStepSize = 0.3;
    sampleCounts[1] = 2.0;
    startEventCall();
    EXPECT_EQ(sampleTrigger(1.23, 0.5, 0.1, 1, 0, 1), 1);
    EXPECT_EQ(sampleCounts[1], 3.0);
    EXPECT_EQ(nextTimeEvent, 0.5 + 0.1 * 3.0);
    fixedStepSize = 0.0;
}

TEST(SampleTriggers, WithPreTicksACopy)
{
    resetMemory();
    timeScale = 0.0;
    fixedStepSize = 0.0;
    startEventCall();
    EXPECT_EQ(sampleTriggerWithPre(0.0, -3.0, 0.5, 2, 1, 0), 0);
    EXPECT_EQ(timeScale, 3.0);
    EXPECT_EQ(sampleCounts[2], 6.0);  // ceil((0 - -3) / 0.5)

    // Two passes of one event iteration at the tick: both fire, entry k stays.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(sampleTriggerWithPre(0.0, -3.0, 0.5, 2, 0, 1), 1) << pass;
        EXPECT_EQ(sampleCounts[2], 6.0);
        EXPECT_EQ(sampleCounts[3], 7.0);
        EXPECT_EQ(nextTimeEvent, 0.5);
    }
    // Off the tick the copy follows the count.
    sampleCounts[2] = 7.0;
    startEventCall();
    EXPECT_EQ(sampleTriggerWithPre(0.25, -3.0, 0.5, 2, 0, 1), 0);
    EXPECT_EQ(sampleCounts[3], 7.0);
    EXPECT_EQ(nextTimeEvent, 0.5);

    // initialising 2: nothing at all.
    timeScale = 0.0;
    startEventCall();
    EXPECT_EQ(sampleTriggerWithPre(0.5, -9.0, 0.5, 2, 2, 1), 0);
    EXPECT_EQ(sampleCounts[2], 7.0);
    EXPECT_EQ(timeScale, 0.0);
    EXPECT_EQ(nextTimeEvent, 1e37);
}

// A model with a time event at 0.75 that it registers in event calls only.
void registerInEvents(int demand, double t)
{
    if (demand == DemandEvent && t < 0.75) registerTimeEvent(0.75);
}

TEST(TimeEvents, BlockReportsTheDistanceAndResetsAtEventsAndInitialisation)
{
    modelScript = registerInEvents;
    TestHost host;
    host.initializeSizes(0, 0);
    host.call(HostInitializeConditions);
    host.at(0.0, 1);
    host.call(HostOutputs);
    ASSERT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(nextTimeEvent, 0.75);
    host.at(0.5, 0);
    host.call(HostZeroCrossings);
    EXPECT_EQ(host.zeroCrossings.back(), 0.75 - 0.5);
    // A minor output call keeps the pending event.
    host.call(HostOutputs);
    host.call(HostZeroCrossings);
    EXPECT_EQ(host.zeroCrossings.back(), 0.25);

    // The event call at 0.75 starts with nothing pending and registers nothing.
    host.at(0.75, 1);
    host.call(HostOutputs);
    EXPECT_EQ(host.outputs[0], 1e37);
    host.at(0.8, 0);
    host.call(HostZeroCrossings);
    EXPECT_EQ(host.zeroCrossings.back(), 1e37 - 0.8);

    // Back before the event, then a re-initialisation: the initial call
    // starts with nothing pending (the model registers only in event calls).
    host.at(0.25, 1);
    host.call(HostOutputs);
    EXPECT_EQ(nextTimeEvent, 0.75);
    host.call(HostInitializeConditions);
    host.at(0.25, 0);
    host.call(HostOutputs);
    host.call(HostZeroCrossings);
    EXPECT_EQ(nextTimeEvent, 1e37);
    EXPECT_EQ(host.zeroCrossings.back(), 1e37 - 0.25);
    modelScript = nullptr;
}

void triggerOutOfRange(int demand, double t)
{
    if (demand == DemandEvent) sampleTrigger(t, 0.0, 0.1, kSampleCapacity, 0, 1);
}

TEST(SampleTriggers, IndexOutsideTheModelsCountsFailsTheCall)
{
    modelScript = triggerOutOfRange;
    ConsoleCapture console;
    TestHost host;
    host.initializeSizes(0, 0);
    host.call(HostInitializeConditions);
    host.at(0.0, 1);
    host.call(HostOutputs);
    EXPECT_STREQ(host.record.errorStatus,
                 "Error encountered in S-function MEX file. See Message in Matlab window.");
    EXPECT_EQ(console.take(),
              "The following error was detected at time: 0\n"
              "Sample trigger index out of range.\n");
    modelScript = nullptr;
}

}  // namespace
