// Fixed-step event anticipation end to end: plovix-sim integrates the demo
// block with explicit Euler steps, and the block scales its derivatives so
// that the step in which an event falls ends at the event.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_model.h"
#include "scratch_dir.h"

namespace {

struct SimRun {
    int status = -1;
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;

    double at(std::size_t row, const std::string& column) const
    {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == column) return rows.at(row).at(c);
        ADD_FAILURE() << "no column " << column;
        return 0.0;
    }
};

std::vector<std::string> splitLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

// Runs plovix-sim on the demo block with the given options; reads its CSV.
SimRun simulate(const std::string& options)
{
    SimRun run;
    std::string file = scratchDir() + "anticipation_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
    std::string command = std::string("'") + PLOVIX_SIM + "' --solver=euler " + options + " --output-file='" +
                          file + "' '" + PLOVIX_DEMO_BLOCK + "'";
    int rc = std::system(command.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(file);
    std::string line;
    if (std::getline(in, line)) {
        for (std::string& name : splitLine(line)) {
            if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
            run.header.push_back(name);
        }
    }
    while (std::getline(in, line)) {
        std::vector<double> row;
        for (const std::string& field : splitLine(line)) row.push_back(std::strtod(field.c_str(), nullptr));
        run.rows.push_back(row);
    }
    return run;
}

std::string column(int output) { return "y[" + std::to_string(output) + "]"; }

// The advance of x over step n, in units of the rate times the step.
double stepScale(const SimRun& r, std::size_t n, double h)
{
    return (r.at(n + 1, "x[0]") - r.at(n, "x[0]")) / h;
}

TEST(AnticipationEndToEnd, TimeEventHalfAStepAhead)
{
    // h = 0.1, x' = 1 from 0.5, a time event at 0.55.
    SimRun r = simulate("--stop-time=1 --step-size=0.1 --parameter=" +
                     std::to_string(demo::ParEventTime) + "=0.55");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 11u);
    for (std::size_t n = 0; n < 10; ++n) {
        double expected = n == 5 ? 0.5 : n == 6 ? 1.5 : 1.0;
        EXPECT_NEAR(stepScale(r, n, 0.1), expected, 1e-9) << "step " << n;
    }
    // The step from 0.5 lands on the event: x(0.6) is the value at 0.55, and
    // the next step catches up with the unscaled trajectory.
    EXPECT_NEAR(r.at(6, "x[0]"), 1.05, 1e-12);
    EXPECT_NEAR(r.at(7, "x[0]"), 1.2, 1e-12);
    EXPECT_NEAR(r.at(10, "x[0]"), 1.5, 1e-12);
    for (std::size_t n = 0; n <= 10; ++n)
        EXPECT_EQ(r.at(n, column(demo::OutEventPassed)), n >= 6 ? 1.0 : 0.0) << n;
}

TEST(AnticipationEndToEnd, RelationCrossingPredictedFromItsHistory)
{
    // x - 1.05 reaches zero half way through the step from 0.5; the history of
    // the crossing function predicts 0.54 of a step (straight line refined by
    // the quadratic through three steps).
    SimRun r = simulate("--stop-time=1 --step-size=0.1 --parameter=" +
                     std::to_string(demo::ParThreshold) + "=1.05");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 11u);
    for (std::size_t n = 0; n < 10; ++n) {
        double expected = n == 5 ? 0.54 : n == 6 ? 1.46 : 1.0;
        EXPECT_NEAR(stepScale(r, n, 0.1), expected, 1e-9) << "step " << n;
    }
    // The relation becomes true at the event call that ends the short step,
    // just past the threshold, and rises exactly once.
    EXPECT_GT(r.at(6, "x[0]"), 1.05);
    EXPECT_LT(r.at(6, "x[0]"), 1.06);
    for (std::size_t n = 0; n <= 10; ++n) {
        EXPECT_EQ(r.at(n, column(demo::OutAbove)), n >= 6 ? 1.0 : 0.0) << n;
        EXPECT_EQ(r.at(n, column(demo::OutRisingCount)), n >= 6 ? 1.0 : 0.0) << n;
    }
    EXPECT_NEAR(r.at(7, "x[0]"), 1.2, 1e-12);
}

// A time event one or two steps ahead of the step where the relation's
// crossing is predicted nearer (0.54 of the step from 0.625): the larger of
// the two is the one anticipated. Steps of 0.125 keep every time exact.
TEST(AnticipationEndToEnd, ATimeEventOneOrTwoStepsAheadOfANearerCrossing)
{
    struct Case {
        double stepsAhead;    // the time event, from step 5
        int scaledStep;       // the anticipated step, or -1
        double scale;         // its scale; the next one is 2 - scale
    };
    const Case cases[] = {
        {1.0, -1, 1.0},   // the event is a full step ahead: nothing is anticipated
        {1.5, 6, 0.5},    // the event, once it is half a step ahead
        {2.0, 5, 0.54},   // the crossing
    };
    const double h = 0.125;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepsAhead);
        // x' = 1 from 0.5: x - 1.1875 crosses zero at 0.6875, half way
        // through step 5.
        char event[32];
        std::snprintf(event, sizeof event, "%.17g", (5 + c.stepsAhead) * h);
        SimRun r = simulate("--stop-time=1.25 --step-size=0.125 --parameter=" +
                            std::to_string(demo::ParThreshold) + "=1.1875 --parameter=" +
                            std::to_string(demo::ParEventTime) + "=" + event);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.rows.size(), 11u);
        for (std::size_t n = 0; n < 10; ++n) {
            const int step = static_cast<int>(n);
            const double expected =
                step == c.scaledStep ? c.scale : step == c.scaledStep + 1 ? 2 - c.scale : 1.0;
            EXPECT_NEAR(stepScale(r, n, h), expected, 1e-9) << "step " << n;
        }
        // The relation turns true at the end of step 5 however it was
        // stepped, and the event passes at its own step.
        for (std::size_t n = 0; n <= 10; ++n) {
            EXPECT_EQ(r.at(n, column(demo::OutAbove)), n >= 6 ? 1.0 : 0.0) << n;
            EXPECT_EQ(r.at(n, column(demo::OutEventPassed)), n * h >= (5 + c.stepsAhead) * h ? 1.0 : 0.0)
                << n;
        }
    }
}

TEST(AnticipationEndToEnd, NoEventNoScaling)
{
    SimRun r = simulate("--stop-time=1 --step-size=0.1");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 11u);
    for (std::size_t n = 0; n < 10; ++n) EXPECT_NEAR(stepScale(r, n, 0.1), 1.0, 1e-9) << n;
    for (std::size_t n = 0; n <= 10; ++n) {
        EXPECT_EQ(r.at(n, column(demo::OutAbove)), 0.0);
        EXPECT_EQ(r.at(n, column(demo::OutEventPassed)), 0.0);
    }
}

}  // namespace
