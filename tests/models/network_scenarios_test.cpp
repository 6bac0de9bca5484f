// Whole-model scenarios through plovix-sim: tap changers, exciter limits,
// tie-line trips, load shedding and a voltage collapse. The checks are event
// sequences and physical invariants of the outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim_runner.h"
#include "whole_slots.h"

namespace {

using whole::Y::Efd;
using whole::Y::pos;
using whole::Y::up_limit;
using whole::Y::Vgen;
using whole::Y::Vload;

std::string column(int output)
{
    return "y[" + std::to_string(output) + "]";
}

// One step of a watched output: the time of the first row that shows the new value, and that
// value.
struct Change {
    double time;
    int output;
    double value;
};

struct Scenario {
    SimRun run;
    Results results;
    std::vector<Change> changes;  // of pos[1..3] and up_limit[1..2]

    double at(std::size_t row, int output) const { return results.at(row, column(output)); }
    std::vector<Change> changesOf(int output) const
    {
        std::vector<Change> c;
        for (const Change& x : changes)
            if (x.output == output) c.push_back(x);
        return c;
    }
};

// Runs the simulator on the whole block, parses its CSV and finds the changes by comparing
// neighbouring rows. A failed run is returned like any other, so the tests check exitCode
// themselves.
Scenario simulate(std::vector<std::string> options, const std::string& tag)
{
    std::vector<std::string> args = {"--stop-time=400", "--output-interval=1"};
    // Base inputs: shunts in, set points 1.0 (nothing shed, ties whole).
    for (const char* input :
         {"--input=0=1", "--input=1=1", "--input=2=1", "--input=6=1", "--input=7=1", "--input=8=1"})
        args.push_back(input);
    // The caller's options follow the defaults because tests repeat an option, such as
    // --stop-time=900 after 400, and rely on the later one.
    for (std::string& o : options) args.push_back(o);
    args.push_back(PLOVIX_WHOLE_BLOCK);
    Scenario s;
    s.run = runSim(args, true, tag);
    s.results = parseResults(s.run.csv);
    const std::vector<int> watched = {pos(1), pos(2), pos(3), up_limit(1), up_limit(2)};
    // Starts at the second row, so a value present from the beginning is no change. A value that
    // moves and returns between two rows is not seen.
    for (std::size_t r = 1; r < s.results.rows.size(); ++r)
        for (int o : watched)
            if (s.at(r, o) != s.at(r - 1, o))
                s.changes.push_back({s.results.rows[r][0], o, s.at(r, o)});
    return s;
}

// While a limiter is on its field voltage is its ceiling; while off, the
// exciter law of the generator voltage holds.
void expectExciterLaw(const Scenario& s)
{
    // Checks each output row. The law gives 1.55 at a voltage of 1.03 and would reach the ceiling
    // of 1.78 at 1.0254. A failed ASSERT leaves only this helper, and the calling test goes on.
    for (std::size_t r = 0; r < s.results.rows.size(); ++r)
        for (int m = 1; m <= 2; ++m) {
            const double efd = s.at(r, Efd(m)), vgen = s.at(r, Vgen(m));
            if (s.at(r, up_limit(m)) != 0.0)
                ASSERT_NEAR(efd, 1.78, 1e-6) << "row " << r;
            else
                ASSERT_NEAR(efd, 50 * (1.03 - vgen) + 1.55, 1e-6) << "row " << r;
        }
}

// Compares the number, times and values of the changes but not their output index, so pass a list
// already filtered by changesOf(). The size check comes first because the loop indexes both lists.
void expectChanges(const std::vector<Change>& actual, const std::vector<Change>& expected,
                   double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].time, expected[i].time, tolerance) << i;
        EXPECT_EQ(actual[i].value, expected[i].value) << i;
    }
}

TEST(WholeScenarios, BaseCaseHasNoTapOrLimiterAction)
{
    Scenario s = simulate({}, "base");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    EXPECT_TRUE(s.changes.empty());
    expectExciterLaw(s);
    for (std::size_t r = 0; r < s.results.rows.size(); ++r)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(s.at(r, Vload(k)), 1.0, 0.015);
}

TEST(WholeScenarios, RaisedSetPointsMoveTheTapsEvery31Seconds)
{
    // The text after the nine characters of --solver= becomes the run's tag, and its first letter
    // picks the tolerance.
    for (const char* solver : {"--solver=cvode", "--solver=rk4"}) {
        SCOPED_TRACE(solver);
        Scenario s = simulate({solver, "--step-size=0.25", "--output-interval=0.25",
                               "--input=6=1.03", "--input=7=1.03", "--input=8=1.03"},
                              solver + 9);
        ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
        // On the fixed grid a move is seen at the step that reaches it.
        const double tolerance = solver[9] == 'r' ? 0.25 + 1e-9 : 1e-6;
        expectChanges(s.changesOf(pos(1)), {{31, pos(1), 0}}, tolerance);
        expectChanges(s.changesOf(pos(2)), {{31, pos(2), 4}}, tolerance);
        // Lateness adds up: on the fixed grid the second wait of 31 seconds starts from a move
        // that may itself be a step late, hence twice the tolerance.
        expectChanges(s.changesOf(pos(3)), {{31, pos(3), 4}, {62, pos(3), 5}}, 2 * tolerance);
        EXPECT_TRUE(s.changesOf(up_limit(1)).empty());
        expectExciterLaw(s);
        const std::size_t last = s.results.rows.size() - 1;
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(s.at(last, Vload(k)), 1.03, 0.015);
    }
}

TEST(WholeScenarios, ShuntsOffEngageG3LimiterAndMoveTap3)
{
    Scenario s =
        simulate({"--stop-time=900", "--input=0=0", "--input=1=0", "--input=2=0"}, "shunts");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    const std::vector<Change> up2 = s.changesOf(up_limit(2));
    ASSERT_EQ(up2.size(), 1u);
    // A window instead of an exact time; it ends before the first tap move at 31 seconds.
    EXPECT_GT(up2[0].time, 15.0);
    EXPECT_LT(up2[0].time, 30.0);
    const std::vector<Change> tap3 = s.changesOf(pos(3));
    ASSERT_EQ(tap3.size(), 2u);
    EXPECT_NEAR(tap3[0].time, 31.0, 1e-6);
    EXPECT_GT(tap3[1].time, 100.0);
    EXPECT_EQ(tap3[1].value, 5.0);
    EXPECT_TRUE(s.changesOf(pos(1)).empty());
    EXPECT_TRUE(s.changesOf(up_limit(1)).empty());
    expectExciterLaw(s);
}

TEST(WholeScenarios, Tie13OpenLimitsG2UntilItCloses)
{
    Scenario s = simulate({"--stop-time=200", "--input=11=2", "--input-step=11=0@100"}, "tie13");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    // The limiter is already on in the first row, so the list of changes holds only its release
    // when input 11 returns to 0 at 100 seconds.
    EXPECT_EQ(s.at(0, up_limit(1)), 1.0);
    expectChanges(s.changesOf(up_limit(1)), {{100, up_limit(1), 0}}, 1e-9);
    expectExciterLaw(s);
}

TEST(WholeScenarios, DoubleTripCollapsesTheNetwork)
{
    Scenario s = simulate({"--input-step=11=2@20", "--input-step=10=1@20"}, "collapse");
    // The run is expected to fail, yet the rows written before the failure are still parsed and
    // checked below.
    EXPECT_EQ(s.run.exitCode, 1);
    EXPECT_NE(s.run.err.find("SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME ="),
              std::string::npos)
        << s.run.err;
    EXPECT_NE(
        s.run.err.find("Error encountered in S-function MEX file. See Message in Matlab window."),
        std::string::npos);
    expectChanges(s.changesOf(up_limit(1)), {{20, up_limit(1), 1}}, 1e-9);
    expectChanges(s.changesOf(up_limit(2)), {{20, up_limit(2), 1}}, 1e-9);
    std::vector<Change> tap2, tap3;
    // Seven moves, one per 31 seconds after the trip: position 4 at 51 seconds up to position 10
    // at 237. Since the list lengths are compared, an eighth move at 268 would fail the test.
    for (int n = 1; n <= 7; ++n) {
        tap2.push_back({20.0 + 31 * n, pos(2), 3.0 + n});
        tap3.push_back({20.0 + 31 * n, pos(3), 3.0 + n});
    }
    expectChanges(s.changesOf(pos(2)), tap2, 1e-6);
    expectChanges(s.changesOf(pos(3)), tap3, 1e-6);
    // The network folds well after the last tap move.
    EXPECT_GT(s.results.rows.back()[0], 300.0);
    expectExciterLaw(s);
}

TEST(WholeScenarios, LoadSheddingStepsTap3Down)
{
    Scenario s = simulate({"--input=5=3"}, "shed");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    const std::vector<Change> tap3 = s.changesOf(pos(3));
    // Two moves are needed for the indexing below. Later ones are allowed, and the final voltage
    // check covers where they lead.
    ASSERT_GE(tap3.size(), 2u);
    EXPECT_NEAR(tap3[0].time, 31.0, 1e-6);
    EXPECT_EQ(tap3[0].value, 2.0);
    EXPECT_NEAR(tap3[1].time, 62.0, 1e-6);
    EXPECT_EQ(tap3[1].value, 1.0);
    const std::size_t last = s.results.rows.size() - 1;
    EXPECT_NEAR(s.at(last, Vload(3)), 1.0, 0.015);
    expectExciterLaw(s);
}

}  // namespace
