// The plant and the controller wired in plovix-sim against the whole model on
// the same host and settings. The pair has a first-order lag between exciter
// command and field voltage where the whole model is algebraic, so after each
// discontinuity the two differ for a few milliseconds; outside 50 ms after
// each discontinuity voltages agree within 1e-4 and field voltages within
// 1e-3, and the tap positions and limiter states go through the same
// sequence at times within 10 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim_runner.h"

namespace {

std::string y(int j) { return "y[" + std::to_string(j) + "]"; }

struct Change {
    double time;
    int column;
    double value;
};

// Changes of the discrete outputs: tap positions y[10..12], limiters y[25..26].
std::vector<Change> discreteChanges(const Results& r)
{
    std::vector<Change> out;
    const int columns[5] = {10, 11, 12, 25, 26};
    for (int c : columns)
        for (std::size_t i = 1; i < r.rows.size(); ++i)
            if (r.at(i, y(c)) != r.at(i - 1, y(c))) out.push_back({r.rows[i][0], c, r.at(i, y(c))});
    std::stable_sort(out.begin(), out.end(),
                     [](const Change& a, const Change& b) { return a.time < b.time; });
    return out;
}

// Times of every change of a discrete output (y[10..26]).
std::vector<double> eventTimes(const Results& r)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < r.rows.size(); ++i)
        for (int c = 10; c <= 26; ++c)
            if (r.at(i, y(c)) != r.at(i - 1, y(c))) {
                out.push_back(r.rows[i][0]);
                break;
            }
    return out;
}

// The last row at exactly time t, or -1.
long rowAt(const Results& r, double t)
{
    long found = -1;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i][0] == t) found = static_cast<long>(i);
    return found;
}

struct Scenario {
    const char* name;
    double stop;
    std::vector<std::string> inputs;  // beyond the base inputs
    std::vector<double> steps;        // times of the input steps
};

struct Differences {
    double voltage = 0, field = 0, eventTime = 0;
};

void compare(const Scenario& s, Differences& worst)
{
    SCOPED_TRACE(s.name);
    const double interval = 0.01;
    std::vector<std::string> args = {"--stop-time=" + formatTime(s.stop),
                                     "--output-interval=" + formatTime(interval),
                                     "--input=0=1", "--input=1=1", "--input=2=1",
                                     "--input=6=1", "--input=7=1", "--input=8=1"};
    args.insert(args.end(), s.inputs.begin(), s.inputs.end());
    std::vector<std::string> pairArgs = args;
    pairArgs.push_back("--controller=" + std::string(PLOVIX_CONTROLLER_BLOCK));
    pairArgs.push_back(PLOVIX_PLANT_BLOCK);
    args.push_back(PLOVIX_WHOLE_BLOCK);
    SimRun whole = runSim(args, true, "whole");
    SimRun pair = runSim(pairArgs, true, "pair");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(pair.exitCode, 0) << pair.err;
    Results rw = parseResults(whole.csv), rp = parseResults(pair.csv);

    // The same sequence of tap positions and limiter states.
    std::vector<Change> cw = discreteChanges(rw), cp = discreteChanges(rp);
    ASSERT_EQ(cw.size(), cp.size());
    Differences d;
    for (std::size_t i = 0; i < cw.size(); ++i) {
        EXPECT_EQ(cw[i].column, cp[i].column) << i;
        EXPECT_EQ(cw[i].value, cp[i].value) << i;
        d.eventTime = std::max(d.eventTime, std::fabs(cw[i].time - cp[i].time));
    }
    EXPECT_LE(d.eventTime, 0.01);

    // Continuous values on the grid, away from discontinuities.
    std::vector<double> quiet = s.steps;
    quiet.push_back(0.0);
    for (double t : eventTimes(rw)) quiet.push_back(t);
    for (double t : eventTimes(rp)) quiet.push_back(t);
    long compared = 0;
    for (long n = 0; n * interval <= s.stop; ++n) {
        const double t = n * interval;
        bool near = false;
        for (double q : quiet) near = near || (t >= q && t <= q + 0.05);
        if (near) continue;
        long iw = rowAt(rw, t), ip = rowAt(rp, t);
        if (iw < 0 || ip < 0) continue;
        ++compared;
        for (int j = 0; j < 8; ++j)
            d.voltage = std::max(d.voltage, std::fabs(rw.rows[iw][1 + 3 + j] - rp.rows[ip][1 + 5 + j]));
        for (int j = 8; j < 10; ++j)
            d.field = std::max(d.field, std::fabs(rw.rows[iw][1 + 3 + j] - rp.rows[ip][1 + 5 + j]));
        // Every discrete output the same: positions, idle, wait, action and
        // limiters exactly; the timers, which count only while a tap
        // changer waits or acts, within the event time tolerance then.
        for (int j = 10; j <= 26; ++j) {
            const double vw = rw.rows[iw][1 + 3 + j], vp = rp.rows[ip][1 + 5 + j];
            if (j >= 13 && j <= 15) {
                const int k = j - 13;
                const bool counting = rw.rows[iw][1 + 3 + 19 + k] != 0 || rw.rows[iw][1 + 3 + 22 + k] != 0;
                if (counting) {
                    EXPECT_NEAR(vp, vw, 0.01) << "timer " << k + 1 << " at " << t;
                }
            } else {
                EXPECT_EQ(vp, vw) << "y[" << j << "] at " << t;
            }
        }
    }
    EXPECT_GT(compared, 10);
    EXPECT_LE(d.voltage, 1e-4);
    EXPECT_LE(d.field, 1e-3);
    std::printf("%s: %zu discrete changes, largest differences: voltage %.3g, field %.3g, "
                "event time %.3g s\n",
                s.name, cw.size(), d.voltage, d.field, d.eventTime);
    worst.voltage = std::max(worst.voltage, d.voltage);
    worst.field = std::max(worst.field, d.field);
    worst.eventTime = std::max(worst.eventTime, d.eventTime);
}

TEST(WiredPairAgainstWholeModel, Scenarios)
{
    const Scenario scenarios[] = {
        {"quiescent", 120, {}, {}},
        {"tap set point", 100, {"--input-step=8=1.03@5"}, {5}},
        {"load increase limits a generator", 100, {"--input-step=5=-5@5"}, {5}},
        {"tie trip", 60, {"--input-step=9=1@10", "--input-step=11=2@20"}, {10, 20}},
        {"shunt off", 60, {"--input-step=1=0@10"}, {10}},
        // Released while the lagged field voltage still lies above the ceiling.
        {"limiter released 50 ms after it engaged", 10,
         {"--input-step=5=-5@5", "--input-step=5=0@5.05"}, {5, 5.05}},
        {"limiter released after 15 s", 40, {"--input-step=5=-5@5", "--input-step=5=0@20"}, {5, 20}},
    };
    Differences worst;
    for (const Scenario& s : scenarios) compare(s, worst);
    std::printf("largest over all: voltage %.3g, field %.3g, event time %.3g s\n", worst.voltage,
                worst.field, worst.eventTime);
}

TEST(WiredPairAgainstWholeModel, FixedStepRunMovesTheTaps)
{
    // Classical Runge-Kutta at 0.5 ms (the lag needs steps well below its
    // 10 ms time constant); tap 3 acts after its delay, shortened to 2 s.
    const std::vector<std::string> common = {
        "--solver=rk4",  "--step-size=0.0005", "--stop-time=5", "--output-interval=0.01",
        "--input=0=1",   "--input=1=1",        "--input=2=1",   "--input=6=1",
        "--input=7=1",   "--input=8=1",        "--input-step=8=1.03@1", "--parameter=110=2"};
    std::vector<std::string> pairArgs = common, wholeArgs = common;
    pairArgs.push_back("--controller=" + std::string(PLOVIX_CONTROLLER_BLOCK));
    pairArgs.push_back(PLOVIX_PLANT_BLOCK);
    wholeArgs.push_back(PLOVIX_WHOLE_BLOCK);
    SimRun pair = runSim(pairArgs, true, "pair");
    SimRun whole = runSim(wholeArgs, true, "whole");
    ASSERT_EQ(pair.exitCode, 0) << pair.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    Results rp = parseResults(pair.csv), rw = parseResults(whole.csv);
    std::vector<Change> cp = discreteChanges(rp), cw = discreteChanges(rw);
    ASSERT_EQ(cp.size(), 1u);
    ASSERT_EQ(cw.size(), 1u);
    EXPECT_EQ(cp[0].column, 12);
    EXPECT_EQ(cp[0].value, 4.0);
    // Rows come every 10 ms: the move shows in the first row after
    // Delay + MechDelay, the same row in both.
    EXPECT_GT(cp[0].time, 4.0);
    EXPECT_LE(cp[0].time, 4.0100001);
    EXPECT_EQ(cp[0].time, cw[0].time);
}

}  // namespace
