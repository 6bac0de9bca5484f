// plovix-sim with the plant and the controller wired to each other, run as a
// child process. The plant here is a stand-in block with the plant's ports
// and simple algebraic voltages, so the expected values follow from its
// equations (see controller_pair_standin_plant.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim_runner.h"
#include "whole_slots.h"

namespace {

// The pair's results row is numbered as the whole model's: x[0..2] plant
// states, x[3..4] tEfd; y[0..7] plant voltages; y[8 + j] controller output j.
std::string y(int j) { return "y[" + std::to_string(j) + "]"; }
using whole::Y::action;
using whole::Y::Efd;
using whole::Y::idle;
using whole::Y::pos;
using whole::Y::timer;
using whole::Y::up_limit;
using whole::Y::Vgen;
using whole::Y::Vload;
using whole::Y::wait;

std::vector<std::string> pairArgs(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--controller=" + std::string(PLOVIX_CONTROLLER_BLOCK)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(PLOVIX_STANDIN_PLANT_BLOCK);
    return args;
}

// Rows at which column c changed from the row before.
std::vector<std::size_t> changes(const Results& r, const std::string& c)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 1; i < r.rows.size(); ++i)
        if (r.at(i, c) != r.at(i - 1, c)) rows.push_back(i);
    return rows;
}

// The exciter loop's equilibrium with the stand-in: E = 50 (1.03 - Vgen) +
// 1.55 with Vgen = 1.02 + 0.27 (E - 1.55).
const double kEfdRest = 1.55 + 0.5 / 14.5;

TEST(WiredPair, QuiescentExcitersSettleAndNothingMoves)
{
    SimRun run = runSim(pairArgs({"--stop-time=60", "--output-interval=1", "--input=6=0.98",
                                  "--input=7=1.03", "--input=8=1.03"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    ASSERT_EQ(r.header.size(), 1u + 5 + 27);
    ASSERT_GE(r.rows.size(), 61u);
    // Started from the controller's start values: tEfd = Efd0 at t = 0.
    EXPECT_EQ(r.at(0, "x[3]"), 1.55);
    EXPECT_EQ(r.at(0, y(pos(1))), -1.0);
    const std::size_t last = r.rows.size() - 1;
    EXPECT_NEAR(r.at(last, "x[3]"), kEfdRest, 1e-6);
    EXPECT_NEAR(r.at(last, "x[4]"), kEfdRest, 1e-6);
    EXPECT_EQ(r.at(last, y(Efd(1))), r.at(last, "x[3]"));
    // The plant saw the controller's field voltage: Vgen from it.
    EXPECT_NEAR(r.at(last, y(Vgen(1))), 1.02 + 0.27 * (r.at(last, "x[3]") - 1.55), 1e-12);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(changes(r, y(pos(k))).empty()) << k;
        EXPECT_EQ(r.at(last, y(idle(k))), 1.0) << k;
    }
    EXPECT_EQ(run.trace.find("pair settled after"), std::string::npos);
}

TEST(WiredPair, TapMovesAreSettledAtTheSameInstant)
{
    // Set points 1.0: tap 1 is too low (one move up), taps 2 and 3 too high
    // (two moves down each), one every Delay + MechDelay = 31 s.
    SimRun run = runSim(pairArgs({"--stop-time=100", "--output-interval=0.5", "--input=6=1",
                                  "--input=7=1", "--input=8=1"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    const std::size_t last = r.rows.size() - 1;
    EXPECT_EQ(r.at(last, y(pos(1))), 0.0);
    EXPECT_EQ(r.at(last, y(pos(2))), 1.0);
    EXPECT_EQ(r.at(last, y(pos(3))), 1.0);

    const std::vector<std::size_t> moves = changes(r, y(pos(2)));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(r.rows[moves[0]][0], 31.0, 0.01);
    EXPECT_NEAR(r.rows[moves[1]][0], 62.0, 0.01);
    // At the last move the voltage came into the band: the dead band was
    // decided again on the new voltages at the same instant, so the row of
    // the move already shows the tap changer at rest.
    EXPECT_EQ(r.at(moves[1], y(idle(2))), 1.0);
    EXPECT_EQ(r.at(moves[1], y(wait(2))), 0.0);
    EXPECT_EQ(r.at(moves[1], y(action(2))), 0.0);
    // After the first move it was still too high: waiting again from then.
    EXPECT_EQ(r.at(moves[0], y(wait(2))), 1.0);
    EXPECT_NEAR(r.at(moves[0], y(timer(2))), r.rows[moves[0]][0], 1e-12);
    EXPECT_NE(run.trace.find("pair settled after 2 rounds"), std::string::npos);
    // Vload follows the taps at once.
    EXPECT_NEAR(r.at(moves[1], y(Vload(2))),
                0.985 + 0.0125 * 1 + 0.1 * (r.at(moves[1], "x[3]") + r.at(moves[1], "x[4]") - 3.1) +
                    0.001 * r.at(moves[1], "x[1]"),
                1e-12);
}

TEST(WiredPair, LoadStepDrivesTheLimiterAndItReleases)
{
    // LoadStep[3] = 5 lowers Vgen[2] by 0.1: the command 50 (1.03 - Vgen) +
    // 1.55 passes Efmax, the limiter holds tEfd[2] at 1.78; the step back
    // releases it.
    SimRun run = runSim(pairArgs({"--stop-time=3", "--output-interval=0.01", "--input=6=0.98",
                                  "--input=7=1.03", "--input=8=1.03", "--input-step=5=5@1",
                                  "--input-step=5=0@2"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    const std::vector<std::size_t> limiter = changes(r, y(up_limit(2)));
    ASSERT_EQ(limiter.size(), 2u);
    const double on = r.rows[limiter[0]][0], off = r.rows[limiter[1]][0];
    EXPECT_GT(on, 1.0);
    EXPECT_LT(on, 1.01);
    EXPECT_EQ(off, 2.0);  // at the step back, Vgen rises above GenVref at once
    EXPECT_EQ(r.at(limiter[0], y(up_limit(2))), 1.0);
    EXPECT_NEAR(r.at(limiter[0], "x[4]"), 1.78, 1e-6);
    // Held at the ceiling until the release.
    for (std::size_t i = limiter[0] + 1; i < limiter[1]; ++i)
        if (r.rows[i][0] > on + 0.2) {
            ASSERT_NEAR(r.at(i, "x[4]"), 1.78, 1e-6) << r.rows[i][0];
        }
    EXPECT_NEAR(r.at(r.rows.size() - 1, "x[4]"), kEfdRest, 1e-5);
    EXPECT_EQ(r.at(r.rows.size() - 1, y(up_limit(1))), 0.0);
}

// The host's order of calls: in minor steps the controller's outputs come
// first and the plant's follow at the same time and states; at a major step
// the controller's outputs before the event, then plant and controller event
// calls.
TEST(WiredPair, CallOrder)
{
    SimRun run = runSim(pairArgs({"--stop-time=40", "--output-interval=1", "--input=6=1",
                                  "--input=7=1", "--input=8=1"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    for (const std::string& l : splitLines(run.trace))
        if (l.find(" call ") != std::string::npos) lines.push_back(l);
    auto timeOf = [](const std::string& l) { return l.substr(l.find(" t=")); };
    int minor = 0, major = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("[plant] call Outputs", 0) == 0 && l.find("major=0") != std::string::npos) {
            ++minor;
            ASSERT_EQ(lines[i - 1].rfind("[controller] call Outputs", 0), 0u) << l;
            ASSERT_EQ(timeOf(lines[i - 1]), timeOf(l));
        }
        if (l.rfind("[plant] call Outputs", 0) == 0 && l.find("major=1") != std::string::npos) {
            ++major;
            ASSERT_LT(i + 2, lines.size());
            EXPECT_EQ(lines[i + 1].rfind("[plant] call Update", 0), 0u) << lines[i + 1];
            EXPECT_EQ(lines[i + 2].rfind("[controller] call Outputs", 0), 0u) << lines[i + 2];
            EXPECT_NE(lines[i + 2].find("major=1"), std::string::npos) << lines[i + 2];
        }
    }
    EXPECT_GT(minor, 100);
    EXPECT_GT(major, 10);
    EXPECT_EQ(lines[0].rfind("[plant] call InitializeSizes", 0), 0u) << lines[0];
}

TEST(WiredPair, RejectsBlocksWithoutThePortsAndParametersOutOfRange)
{
    SimRun swapped = runSim({"--controller=" + std::string(PLOVIX_STANDIN_PLANT_BLOCK),
                             PLOVIX_CONTROLLER_BLOCK});
    EXPECT_EQ(swapped.exitCode, 2);
    EXPECT_NE(swapped.err.find("does not have the plant block's ports"), std::string::npos)
        << swapped.err;
    SimRun parameter = runSim(pairArgs({"--parameter=117=1"}));
    EXPECT_EQ(parameter.exitCode, 2);
    EXPECT_NE(parameter.err.find("parameter index 117 out of range"), std::string::npos)
        << parameter.err;
    SimRun input = runSim(pairArgs({"--input=12=1"}));
    EXPECT_EQ(input.exitCode, 2);
}

TEST(WiredPair, ParametersAreNumberedAsTheWholeModels)
{
    // Whole-model parameter 109 is the controller's TapCon.Delay[2]: with 5 s
    // the first move of tap 2 comes at 6 s.
    SimRun run = runSim(pairArgs({"--stop-time=10", "--output-interval=0.5", "--input=6=1",
                                  "--input=7=1", "--input=8=1", "--parameter=109=5"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    const std::vector<std::size_t> moves = changes(r, y(pos(2)));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(r.rows[moves[0]][0], 6.0, 0.01);
    EXPECT_TRUE(changes(r, y(pos(1))).empty());
}

}  // namespace
