// The demo block's time-table scenario through plovix-sim with CVODE: the
// input comes from a time table read from the table file in the folder the
// run starts in, and the run's steps land on every time point of the table,
// each giving its pair of rows in the results.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "demo_model.h"
#include "sim_runner.h"

namespace {

std::string par(int index, double value)
{
    return "--parameter=" + std::to_string(index) + "=" + formatTime(value);
}

// Time points and values of the table, its start time and the gain of y[2].
const std::vector<double> kTimes = {0.5, 1.25, 2.0, 3.5}, kValues = {1.0, 3.0, -1.0, 2.0};
constexpr double kStart = 0.3, kGain = 2.0, kStop = 6.0;

const char* const kTableFile = "#1\n"
                               "# time, input\n"
                               "double demoInput(4,2)\n"
                               "  0.5   1\n"
                               "  1.25  3\n"
                               "  2    -1\n"
                               "  3.5   2\n";

// The table's value at table time s within its time points, or continuing
// the edge interval.
double line(double s)
{
    std::size_t i = 0;
    while (i + 2 < kTimes.size() && s >= kTimes[i + 1]) ++i;
    return kValues[i] +
           (kValues[i + 1] - kValues[i]) * (s - kTimes[i]) / (kTimes[i + 1] - kTimes[i]);
}

// The input at time t (its limit from the right), by extrapolation mode.
double input(double t, int mode)
{
    if (t < kStart) return 0.0;
    double s = t - kStart;
    const double first = kTimes.front(), last = kTimes.back();
    if (mode == 0) return s <= first ? kValues.front() : (s >= last ? kValues.back() : line(s));
    if (mode == 2) s = first + std::fmod(s - first + 3 * (last - first), last - first);
    return line(s);
}

// The time points a run must step to: the start time, then the table's time
// points from the second on (continued edge intervals), from the first on
// (held end values), or all of them in every period.
std::vector<double> breakpoints(int mode)
{
    std::vector<double> points = {kStart};
    const double period = kTimes.back() - kTimes.front();
    for (int k = 0; k < (mode == 2 ? 3 : 1); ++k)
        for (std::size_t j = mode == 1 ? 1 : 0; j < kTimes.size(); ++j) {
            const double p = kStart + kTimes[j] + k * period;
            if (p <= kStop && std::fabs(p - points.back()) > 1e-9) points.push_back(p);
        }
    std::sort(points.begin(), points.end());
    return points;
}

// plovix-sim with CVODE on the scenario, started in a folder of its own that
// holds the table file.
SimRun runScenario(int mode, const std::string& folderName, bool withFile = true)
{
    const std::string folder = scratchDir() + folderName;
    mkdir(folder.c_str(), 0755);
    if (withFile) std::ofstream(folder + "/demotable.txt") << kTableFile;
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) {
        ADD_FAILURE() << "cannot enter " << folder;
        return {};
    }
    SimRun run = runSim({par(demo::ParScenario, demo::ScenarioTimeTable),
                         par(demo::ParScenarioTime, kStart), par(demo::ParTableExtrapolation, mode),
                         par(demo::ParStartValue, 0.0), par(demo::ParGain, kGain), "--solver=cvode",
                         "--stop-time=6", "--output-interval=1", PLOVIX_DEMO_BLOCK},
                        true, folderName);
    EXPECT_EQ(0, chdir(previous));
    return run;
}

TEST(DemoTimeTable, StepsLandOnEveryTimePointOfTheTable)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("extrapolation " + std::to_string(mode));
        const SimRun run = runScenario(mode, "time_table_" + std::to_string(mode));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("\"demotable.txt\" loading (tables for interpolation)"),
                  std::string::npos)
            << run.err;
        const Results r = parseResults(run.csv);
        ASSERT_FALSE(r.rows.empty());

        // Every breakpoint has its rows: one before and one after the event.
        for (double p : breakpoints(mode)) {
            int rows = 0;
            std::size_t after = 0;
            for (std::size_t i = 0; i < r.rows.size(); ++i)
                if (std::fabs(r.rows[i][0] - p) <= 1e-9 * (1 + p)) {
                    ++rows;
                    after = i;
                }
            EXPECT_EQ(2, rows) << "no event at " << p;
            if (rows) {
                EXPECT_NEAR(kGain * input(p, mode), r.at(after, "y[2]"), 1e-9) << "at " << p;
            }
        }
        // Between the events the input is the table's line.
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            const double t = r.rows[i][0];
            bool atBreakpoint = false;
            for (double p : breakpoints(mode)) atBreakpoint |= std::fabs(t - p) <= 1e-9 * (1 + p);
            if (!atBreakpoint) {
                EXPECT_NEAR(kGain * input(t, mode), r.at(i, "y[2]"), 1e-9) << "t = " << t;
            }
        }
        // The state integrates the input, which is linear between events.
        double integral = 0.0, h = 1e-4;
        for (double t = 0.5 * h; t < kStop; t += h) integral += h * input(t, mode);
        EXPECT_NEAR(integral, r.at(r.rows.size() - 1, "x[0]"), 1e-4);
    }
}

TEST(DemoTimeTable, AMissingTableFileStopsTheRunWithItsText)
{
    const SimRun run = runScenario(1, "time_table_missing", false);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Not possible to open file \"demotable.txt\""), std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("Error encountered in S-function MEX file. See Message in Matlab window."),
        std::string::npos);
}

}  // namespace
