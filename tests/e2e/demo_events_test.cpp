// The demo block's relation and time event as a variable-step host sees them:
// the crossing functions and the distance to the time event in the zero
// crossings, the relation decided at event calls with its hysteresis band.
#include <gtest/gtest.h>

#include <vector>

#include "demo_model.h"
#include "loaded_block.h"

namespace {

std::vector<double> parameters(double threshold, double eventTime)
{
    std::vector<double> p(demo::NumParameters, 0.0);
    p[demo::ParRate] = 1.0;
    p[demo::ParScenarioTime] = 1e30;
    p[demo::ParStartValue] = 0.5;
    p[demo::ParThreshold] = threshold;
    p[demo::ParEventTime] = eventTime;
    return p;
}

TEST(DemoEvents, RelationAndTimeEventThroughTheZeroCrossings)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK)) << dlerror();
    b.start(parameters(1.05, 0.8));
    ASSERT_EQ(b.zeroCrossings.size(), 3u);
    b.major(0.0);
    ASSERT_EQ(b.record.errorStatus, nullptr);
    b.record.time = 0.25;
    b.record.majorTimeStep = 0;
    b.states[0] = 0.75;
    b.call(HostZeroCrossings);
    // Both crossing functions are x - threshold - offset, with an offset of a
    // millionth of the event epsilon for a relation met far from zero.
    EXPECT_NEAR(b.zeroCrossings[0], 0.75 - 1.05, 1e-15);
    EXPECT_EQ(b.zeroCrossings[1], b.zeroCrossings[0]);
    EXPECT_EQ(b.zeroCrossings[2], 0.8 - 0.25);
    EXPECT_EQ(b.outputs[demo::OutAbove], 0.0);

    // The host located the crossing just past the threshold: the event call
    // decides the relation, counts the rise and asks for a solver reset.
    b.states[0] = 1.05 + 1e-12;
    b.major(0.55);
    EXPECT_EQ(b.outputs[demo::OutAbove], 1.0);
    EXPECT_EQ(b.outputs[demo::OutRisingCount], 1.0);
    EXPECT_EQ(b.record.solverResetRequest, 1);
    b.record.solverResetRequest = 0;
    b.call(HostZeroCrossings);
    EXPECT_GE(b.zeroCrossings[0], 1e-10) << "the band lies on the side just left";

    // Back within the band: the relation holds, nothing changes.
    b.states[0] = 1.05 - 5e-11;
    b.major(0.6);
    EXPECT_EQ(b.outputs[demo::OutAbove], 1.0);
    EXPECT_EQ(b.outputs[demo::OutRisingCount], 1.0);
    EXPECT_EQ(b.record.solverResetRequest, 0);
    EXPECT_EQ(b.outputs[demo::OutEventPassed], 0.0);

    // The time event: it passes at its call, and nothing is pending after it.
    b.states[0] = 1.35;
    b.major(0.8);
    EXPECT_EQ(b.outputs[demo::OutEventPassed], 1.0);
    EXPECT_EQ(b.record.solverResetRequest, 1);
    b.record.time = 0.9;
    b.record.majorTimeStep = 0;
    b.call(HostZeroCrossings);
    EXPECT_EQ(b.zeroCrossings[2], 1e37 - 0.9);

    // Falling below and rising again counts a second rise.
    b.states[0] = 1.0;
    b.major(1.0);
    EXPECT_EQ(b.outputs[demo::OutAbove], 0.0);
    b.states[0] = 1.1;
    b.major(1.1);
    EXPECT_EQ(b.outputs[demo::OutAbove], 1.0);
    EXPECT_EQ(b.outputs[demo::OutRisingCount], 2.0);
    EXPECT_EQ(b.record.errorStatus, nullptr);
}

}  // namespace
