// The demo block's delay scenario through plovix-sim: the state delayed and
// an input differentiated at every model call, with CVODE (whose rejected
// steps and located crossings make the block step back in time) and with
// Euler, through identified and call-order records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo_model.h"
#include "sim_runner.h"

namespace {

std::string par(int index, double value)
{
    return "--parameter=" + std::to_string(index) + "=" + formatTime(value);
}

// x = 0.5 + t crosses the relation's threshold 2 at t = 1.5; u[0] steps from
// 0 to 3 at 2.2; y[6] = x(t - 1.5), holding 0.5 before the start.
std::vector<std::string> delayScenario(int records, const std::vector<std::string>& solver)
{
    std::vector<std::string> args = {par(demo::ParScenario, demo::ScenarioDelays),
                                     par(demo::ParThreshold, 2.0),
                                     par(demo::ParDelayTime, 1.5),
                                     par(demo::ParDelayRecords, records),
                                     "--input-step=0=3@2.2",
                                     "--stop-time=6"};
    args.insert(args.end(), solver.begin(), solver.end());
    args.push_back(PLOVIX_DEMO_BLOCK);
    return args;
}

// Times of the traced method calls that lie before a call already made.
int backwardCalls(const std::string& trace)
{
    int count = 0;
    double latest = -1e300;
    for (const std::string& line : splitLines(trace)) {
        std::size_t at = line.find(" t=");
        if (line.rfind("call ", 0) != 0 || at == std::string::npos) continue;
        double t = std::strtod(line.c_str() + at + 3, nullptr);
        if (t < latest) ++count;
        latest = std::max(latest, t);
    }
    return count;
}

struct SolverCase {
    const char* name;
    std::vector<std::string> options;
};

const SolverCase kSolvers[] = {
    {"cvode", {"--solver=cvode", "--output-interval=0.05"}},
    {"euler", {"--solver=euler", "--step-size=0.01", "--output-interval=0.01"}},
};

TEST(DemoDelays, DelayedStateIsExactAndTheInputsSlopeIsZeroAwayFromItsStep)
{
    for (const SolverCase& solver : kSolvers) {
        for (int records : {0, 1}) {
            SCOPED_TRACE(std::string(solver.name) + (records ? ", call-order records" : ", identified records"));
            SimRun run = runSim(delayScenario(records, solver.options));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, "");  // no warning on standard output
            Results r = parseResults(run.csv);
            ASSERT_GT(r.rows.size(), 100u);
            EXPECT_EQ(r.rows.back()[0], 6.0);
            for (std::size_t i = 0; i < r.rows.size(); ++i) {
                double t = r.rows[i][0];
                EXPECT_NEAR(r.at(i, "y[6]"), 0.5 + std::max(t - 1.5, 0.0), 1e-9) << "t = " << t;
                if (t < 2.2 || t > 2.5) {
                    EXPECT_EQ(r.at(i, "y[7]"), 0.0) << "t = " << t;
                }
            }
            if (std::string(solver.name) == "cvode") {
                EXPECT_GT(backwardCalls(run.trace), 5);
            }
        }
    }
}

TEST(DemoDelays, EulerStepAfterTheInputStepGivesItsDifferenceQuotient)
{
    SimRun run = runSim(delayScenario(0, kSolvers[1].options));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    int seen = 0;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        if (r.text[i][0] != "2.21") continue;
        ++seen;
        EXPECT_NEAR(r.at(i, "y[7]"), 3.0 / (2.21 - 2.2), 1e-6);
    }
    EXPECT_EQ(seen, 1);
}

TEST(DemoDelays, RingTooSmallForTheDelayStopsTheRunWithTheBlocksText)
{
    std::vector<std::string> args = delayScenario(0, kSolvers[1].options);
    args.insert(args.begin(), par(demo::ParDelayBuffer, 4.0));
    SimRun run = runSim(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.signalled);
    EXPECT_NE(run.err.find("Extrapolation to past occured in Delay-Block No. 0: \nBuffersize(=4) too "
                           "small or DelayTime(=1.5 sec) too big\nfor chosen simulation settings\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Error encountered in S-function MEX file. See Message in Matlab window."),
              std::string::npos);

    // Call-order records hold the oldest value instead, with a warning.
    args = delayScenario(1, kSolvers[1].options);
    args.insert(args.begin(), par(demo::ParDelayBuffer, 4.0));
    run = runSim(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Warning: Extrapolation to past "), std::string::npos);
}

}  // namespace
