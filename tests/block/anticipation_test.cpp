#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "block/anticipation.h"
#include "core/block_state.h"
#include "capture.h"
#include "fake_model.h"
#include "block/model_binding.h"
#include "core/time_event_registration.h"

namespace {

// A step of 0.125 keeps every time and fraction below exact in binary.
constexpr double kH = 0.125;

struct Anticipation : ::testing::Test {
    void SetUp() override
    {
        fakeModelReset(1, 0, 0, 0, 0, 2);
        const ModelBinding& m = kxModelBinding;
        const std::size_t bytes = sizeof(double) * (2 * kFakeRelationCapacity + 1);
        std::memset(m.currentCrossings, 0, bytes);
        std::memset(m.previousCrossings, 0, bytes);
        std::memset(m.secondPreviousCrossings, 0, bytes);
        std::memset(m.thirdPreviousCrossings, 0, bytes);
        nextTimeEvent = 1e37;
    }

    double crossings[4] = {5.0, 5.0, 5.0, 5.0};
    int relations = 2;

    // One settled call: the scale applied to a derivative of 1.
    double call(double t, int initial, int eventPhase)
    {
        double derivative = 1.0;
        anticipateFixedStepEvents(t, initial, eventPhase, crossings, relations, &derivative, 1);
        return derivative;
    }

    // One fixed step as the host makes it: the initial call at t = 0, then an
    // event call and a derivative call at every step. Returns the scale of
    // the derivative call.
    double step(int n)
    {
        double t = n * kH;
        if (n == 0) {
            call(t, 1, 1);
            call(t, 0, 1);
            return call(t, 0, 1);
        }
        double eventScale = call(t, 0, 1);
        double derivativeScale = call(t, 0, 0);
        EXPECT_EQ(eventScale, derivativeScale) << "same-time calls scale alike, t = " << t;
        return derivativeScale;
    }

    void setCrossing(int relation, double value)
    {
        crossings[2 * (relation - 1)] = crossings[2 * (relation - 1) + 1] = value;
        fakeModel.relationMark[relation] = 1;
    }
};

TEST_F(Anticipation, TimeEventHalfAStepAheadScalesByHalfThenOneAndAHalf)
{
    relations = 0;
    const double event = 2 * kH + 0.5 * kH;
    std::vector<double> scales;
    for (int n = 0; n <= 5; ++n) {
        // As the block call does: cleared at every event call, registered again.
        nextTimeEvent = 1e37;
        if (n * kH < event) registerTimeEvent(event);
        scales.push_back(step(n));
    }
    // Step 1 sees the event 1.5 steps ahead: nothing yet.
    EXPECT_EQ(scales, (std::vector<double>{1, 1, 0.5, 1.5, 1, 1}));
    EXPECT_EQ(fixedStepSize, kH);
}

TEST_F(Anticipation, EventExactlyOneStepAheadIsNotAnticipated)
{
    relations = 0;
    std::vector<double> scales;
    for (int n = 0; n <= 4; ++n) {
        nextTimeEvent = n <= 3 ? 3 * kH : 1e37;
        scales.push_back(step(n));
    }
    // At n = 1 the event is two steps ahead (q = 2, outside (0, 2)), at n = 2
    // exactly one (q = 1).
    EXPECT_EQ(scales, (std::vector<double>{1, 1, 1, 1, 1}));
}

TEST_F(Anticipation, NothingBeforeTheStepIsKnown)
{
    relations = 0;
    nextTimeEvent = 0.01;
    EXPECT_EQ(call(0.0, 1, 1), 1.0);
    EXPECT_EQ(call(0.0, 0, 1), 1.0);
    EXPECT_EQ(call(0.0, 0, 0), 1.0);
    EXPECT_EQ(fixedStepSize, 0.0);
}

TEST_F(Anticipation, StraightLineRefinedByTheQuadratic)
{
    relations = 1;
    // The crossing falls by 1 per step: 3.5, 2.5, 1.5, 0.5 at full steps.
    const double values[] = {3.5, 2.5, 1.5, 0.5, -0.5};
    std::vector<double> scales;
    for (int n = 0; n <= 4; ++n) {
        setCrossing(1, values[n]);
        scales.push_back(step(n));
        if (n == 2) {
            // 1.5 ahead: linear 1.7, quadratic 1.54; at least a step away.
            EXPECT_DOUBLE_EQ(crossingFraction, 1.54);
            EXPECT_EQ(catchUpScale, 1.0);
        }
        if (n == 3) {
            // Linear 0.7; the quadratic (a = 0, b = 1) gives 0.54, which stands.
            EXPECT_DOUBLE_EQ(crossingFraction, 0.54);
            EXPECT_DOUBLE_EQ(catchUpScale, 1.46);
        }
    }
    ASSERT_EQ(scales.size(), 5u);
    EXPECT_EQ(scales[0], 1.0);
    EXPECT_EQ(scales[1], 1.0);
    EXPECT_EQ(scales[2], 1.0);
    EXPECT_DOUBLE_EQ(scales[3], 0.54);
    EXPECT_DOUBLE_EQ(scales[4], 1.46);
    // The history: current, previous and two more steps back.
    const ModelBinding& m = kxModelBinding;
    EXPECT_EQ(m.currentCrossings[0], -0.5);
    EXPECT_EQ(m.previousCrossings[0], 0.5);
    EXPECT_EQ(m.secondPreviousCrossings[1], 1.5);
    EXPECT_EQ(m.thirdPreviousCrossings[1], 2.5);
}

TEST_F(Anticipation, LargestCandidateWins)
{
    for (int order = 0; order < 2; ++order) {
        SetUp();
        // Straight lines only (no earlier step approaching zero): candidates
        // 0.1 / 1 + 0.2 = 0.3 and 0.4 / 1 + 0.2 = 0.6.
        setCrossing(1, order ? 1.4 : 1.1);
        setCrossing(2, order ? 1.1 : 1.4);
        step(0);
        setCrossing(1, order ? 0.4 : 0.1);
        setCrossing(2, order ? 0.1 : 0.4);
        double scale = step(1);
        EXPECT_DOUBLE_EQ(crossingFraction, 0.6) << order;
        EXPECT_DOUBLE_EQ(scale, 0.6) << order;
    }
}

// A time event one step or more ahead is a candidate like a crossing, and
// the largest candidate wins: a crossing predicted nearer (0.44 of a step at
// step 3) is anticipated only when the time event lies two steps ahead or
// more, and otherwise left to fall inside the unscaled step. A time event
// exactly one step ahead anticipates nothing, and the next step predicts
// afresh.
TEST_F(Anticipation, ATimeEventOneOrTwoStepsAheadOfANearerCrossing)
{
    struct Case {
        std::vector<double> events;  // time events, in steps after step 3
        std::vector<double> scales;
    };
    const Case cases[] = {
        {{1.0}, {1, 1, 1, 1, 1, 1}},
        {{1.5}, {1, 1, 1, 1, 0.5, 1.5}},  // half a step ahead of step 4
        {{1.0, 1.5}, {1, 1, 1, 1, 0.5, 1.5}},
        {{2.0}, {1, 1, 1, 0.44, 1.56, 1}},
    };
    // Falling by 1 a step: the quadratic predicts 1.44 at step 2, 0.44 at 3.
    const double values[] = {3.4, 2.4, 1.4, 0.4, -0.6, -1.6};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.events));
        SetUp();
        relations = 1;
        std::vector<double> scales;
        for (int n = 0; n <= 5; ++n) {
            // As the block call does: cleared at every event call, and the
            // events still ahead registered again.
            nextTimeEvent = 1e37;
            for (double e : c.events)
                if (n * kH < (3 + e) * kH) registerTimeEvent((3 + e) * kH);
            setCrossing(1, values[n]);
            scales.push_back(step(n));
        }
        ASSERT_EQ(scales.size(), c.scales.size());
        for (std::size_t n = 0; n < scales.size(); ++n) EXPECT_DOUBLE_EQ(scales[n], c.scales[n]) << n;
    }
}

TEST_F(Anticipation, UnevaluatedOrSplitRelationsAreNoCandidates)
{
    // Relation 1 is not evaluated in these calls; relation 2's two crossing
    // values have opposite signs.
    relations = 2;
    setCrossing(1, 1.5);
    crossings[2] = 1.5;
    crossings[3] = -1.5;
    fakeModel.relationMark[2] = 1;
    step(0);
    fakeModel.relationMark[1] = 0;
    crossings[0] = crossings[1] = 0.5;  // would be a candidate at 0.7
    crossings[2] = 0.5;                 // would be a candidate at 0.7
    crossings[3] = -0.5;
    EXPECT_EQ(step(1), 1.0);
    EXPECT_EQ(crossingFraction, 0.0);
    const ModelBinding& m = kxModelBinding;
    EXPECT_EQ(m.currentCrossings[0], 0.0);
    EXPECT_EQ(m.currentCrossings[1], 0.0);
    EXPECT_EQ(m.currentCrossings[2], 0.5);
    EXPECT_EQ(m.previousCrossings[0], 1.5);
}

// After a step inside the catch-up window (as a multi-stage host makes it)
// the step ratio before the last is 0: the quadratic's coefficients are
// infinite, its discriminant is NaN, and the straight-line value stands.
TEST_F(Anticipation, NaNDiscriminantKeepsTheStraightLine)
{
    relations = 1;
    setCrossing(1, 5.0);
    for (int n = 0; n <= 1; ++n) step(n);
    nextTimeEvent = 2 * kH + 0.5 * kH;
    EXPECT_EQ(step(2), 0.5);
    nextTimeEvent = 1e37;
    setCrossing(1, 0.6);
    EXPECT_EQ(call(3 * kH, 0, 1), 1.5);
    setCrossing(1, 0.4);
    EXPECT_EQ(call(3.5 * kH, 0, 0), 1.5) << "an intermediate stage inside the window";
    EXPECT_EQ(stepRatio, 0.0);
    setCrossing(1, 0.1);
    double scale = call(4 * kH, 0, 1);
    EXPECT_EQ(previousStepRatio, 0.0);
    // r1 = (t - window start) / h, just above 1; d = (0.1 - 0.4) / r1.
    double r1 = (4 * kH - (2 * kH + 0.9999999999 * kH)) / kH;
    double straight = -0.1 / ((0.1 - 0.4) / r1) + 0.19999999999999996;
    EXPECT_EQ(stepRatio, r1);
    EXPECT_EQ(crossingFraction, straight);
    EXPECT_NEAR(straight, 0.1 / 0.3 + 0.2, 1e-9);
    EXPECT_EQ(scale, straight);
}

TEST_F(Anticipation, InitialCallResets)
{
    relations = 0;
    for (int n = 0; n <= 1; ++n) step(n);
    nextTimeEvent = 2 * kH + 0.5 * kH;
    EXPECT_EQ(step(2), 0.5);
    // A re-initialisation inside the anticipated step.
    EXPECT_EQ(call(2 * kH, 1, 1), 1.0);
    EXPECT_EQ(fixedStepSize, 0.0);
    EXPECT_EQ(catchUpScale, 1.0);
    EXPECT_EQ(anticipationWindowStart, -1e30);
    EXPECT_EQ(lastEventTime, 2 * kH);
    EXPECT_EQ(previousStepTime, -1e30);
    // h is learned again from the next step.
    nextTimeEvent = 3.5 * kH;
    EXPECT_EQ(call(3 * kH, 0, 1), 0.5);
    EXPECT_EQ(fixedStepSize, kH);
}

// Block level: the host integrates with a fixed step and indicator 1 (Euler),
// with a fixed step and indicator 2, or with a variable step.
void eventAheadScript(FakeArgs* args)
{
    args->derivatives[0] = 1.0;
    if (*args->demandLevel == DemandEvent && *args->time < 2.5 * kH) registerTimeEvent(2.5 * kH);
}

std::vector<double> hostScales(int variableStep, int indicator)
{
    fakeModelReset(1, 0, 0, 0, 0, 0);
    fakeModel.script = eventAheadScript;
    TestHost host;
    host.initializeSizes(0, 1);
    host.record.variableStepSolver = variableStep;
    host.record.solverIndicator = indicator;
    host.call(HostInitializeConditions);
    std::vector<double> scales;
    for (int n = 0; n <= 4; ++n) {
        host.at(n * kH, 1);
        host.call(HostOutputs);
        host.call(HostDerivatives);
        EXPECT_EQ(host.record.errorStatus, nullptr);
        scales.push_back(host.derivatives[0]);
    }
    return scales;
}

TEST(AnticipationHost, OnlyAFixedStepOneStageHostIsScaled)
{
    EXPECT_EQ(hostScales(0, 1), (std::vector<double>{1, 1, 0.5, 1.5, 1}));
    EXPECT_EQ(hostScales(0, 2), (std::vector<double>{1, 1, 1, 1, 1}));
    EXPECT_EQ(hostScales(1, 0), (std::vector<double>{1, 1, 1, 1, 1}));
}

}  // namespace
