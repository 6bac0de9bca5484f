// plovix-sim end to end on the demo block: the command line, the results
// grid, input steps, the block's scenarios, the fixed-step methods and the
// bounds that keep a run from hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "demo_model.h"
#include "sim_runner.h"

namespace {

const char* const kSeeMessage =
    "Error encountered in S-function MEX file. See Message in Matlab window.";

std::string par(int index, double value)
{
    return "--parameter=" + std::to_string(index) + "=" + formatTime(value);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The solver options of each method under test.
struct SolverCase {
    const char* name;
    std::vector<std::string> options;
};

const SolverCase kSolvers[] = {
    {"cvode", {"--solver=cvode", "--step-size=0.01"}},
    {"euler", {"--solver=euler", "--step-size=0.01"}},
    {"rk4", {"--solver=rk4", "--step-size=0.01"}},
};

std::vector<std::string> traceLinesAt(const std::string& trace, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : splitLines(trace))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Rows whose time column reads exactly `time`.
std::vector<std::size_t> rowsAt(const Results& r, const std::string& time)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < r.text.size(); ++i)
        if (r.text[i][0] == time) found.push_back(i);
    return found;
}

// Times never decrease; equal times come only in pairs (an event).
void expectOrderedTimes(const Results& r)
{
    for (std::size_t i = 1; i < r.rows.size(); ++i) {
        EXPECT_LE(r.rows[i - 1][0], r.rows[i][0]) << "row " << i;
        if (i >= 2) {
            EXPECT_FALSE(r.rows[i - 2][0] == r.rows[i][0]) << "three rows at one time, row " << i;
        }
    }
}

TEST(SimulatorCommandLine, HelpNamesEveryOptionAndAnExample)
{
    SimRun run = runSim({"--help"}, false);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: plovix-sim [OPTION]... LIBRARY", 0), 0u);
    for (const char* option :
         {"--start-time=", "--stop-time=", "--output-interval=", "--solver=", "cvode", "euler", "rk4",
          "--step-size=", "--rtol=", "--atol=", "--max-steps=", "--parameter=I=V", "--input=I=V",
          "--input-step=I=V@T", "--output-file=", "--log-calls", "--help", "Example:"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_TRUE(run.err.empty());
}

TEST(SimulatorCommandLine, BadCommandLinesGiveOneLineAndExitCodeTwo)
{
    const std::string demoBlock = PLOVIX_DEMO_BLOCK;
    const std::string kParameterOutOfRange = "parameter index " + std::to_string(demo::NumParameters) +
                                             " out of range (the block has " +
                                             std::to_string(demo::NumParameters) + " parameters)";
    const std::string notABlock = scratchPath(".txt");
    {
        std::FILE* f = std::fopen(notABlock.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a library\n", f);
        std::fclose(f);
    }
    struct Case {
        std::vector<std::string> args;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {{"--frobnicate", demoBlock}, "unknown option '--frobnicate'"},
        {{"-x", demoBlock}, "unknown option '-x'"},
        {{par(demo::NumParameters, 1.0), demoBlock}, kParameterOutOfRange.c_str()},
        {{"--input=1=0", demoBlock}, "input index 1 out of range (the block has 1 input)"},
        {{"--input-step=2=1@0.5", demoBlock}, "input index 2 out of range"},
        {{}, "no block library given"},
        {{demoBlock, demoBlock}, "more than one library given"},
        {{"/nonexistent/Plovix.mexa64"}, "cannot load block library '/nonexistent/Plovix.mexa64'"},
        {{notABlock}, "cannot load block library"},
        {{PLOVIX_NO_GATEWAY_LIBRARY}, "it has no gateway mexFunction"},
        {{"--stop-time=abc", demoBlock}, "invalid number 'abc'"},
        {{"--stop-time=1x", demoBlock}, "invalid number '1x'"},
        {{"--stop-time= 1", demoBlock}, "invalid number ' 1'"},
        {{"--stop-time=", demoBlock}, "invalid number ''"},
        {{"--stop-time=1e999", demoBlock}, "invalid number '1e999'"},
        {{"--rtol=nan", demoBlock}, "invalid positive number 'nan'"},
        {{"--atol=inf", demoBlock}, "invalid positive number 'inf'"},
        {{"--step-size=0x10", demoBlock}, "invalid positive number '0x10'"},
        {{"--step-size=-0.1", demoBlock}, "invalid positive number '-0.1'"},
        {{"--output-interval=0", demoBlock}, "invalid positive number '0'"},
        {{"--parameter=1=two", demoBlock}, "invalid setting (I=V) '1=two'"},
        {{"--parameter=-1=2", demoBlock}, "invalid setting (I=V) '-1=2'"},
        {{"--parameter=1.5=2", demoBlock}, "invalid setting (I=V) '1.5=2'"},
        {{"--input-step=0=1", demoBlock}, "invalid step (I=V@T) '0=1'"},
        {{"--input-step=0=1@-1", demoBlock}, "an input step lies before the start time"},
        {{"--max-steps=0", demoBlock}, "invalid count '0'"},
        {{"--solver=ode45", demoBlock}, "invalid solver (cvode, euler or rk4) 'ode45'"},
        {{demoBlock, "--stop-time"}, "option --stop-time needs a value"},
        {{"--stop-time=0", demoBlock}, "the stop time must lie after the start time"},
        {{"--solver=euler", "--step-size=0.01", "--output-interval=0.015", demoBlock},
         "the output interval must be a multiple of the step size"},
        {{"--log-calls=", demoBlock}, "--log-calls= needs a file name"},
        // A largest step whose reciprocal overflows, with every solver and
        // for the wired pair (refused before its libraries are loaded): the
        // double just below the least step size, and far below it.
        {{"--step-size=5.562684646268003e-309", demoBlock},
         "invalid step size '5.562684646268003e-309' in --step-size=5.562684646268003e-309: the "
         "least step size is 5.56268464626801e-309 (its reciprocal must be finite)"},
        {{"--step-size=1e-310", demoBlock}, "invalid step size '1e-310'"},
        {{"--solver=euler", "--step-size=1e-310", demoBlock}, "invalid step size '1e-310'"},
        {{"--solver=rk4", "--step-size=4.9e-324", demoBlock}, "invalid step size '4.9e-324'"},
        {{"--step-size=4.9e-324", "--controller=/nonexistent/controller.mexa64",
          "/nonexistent/plant.mexa64"},
         "invalid step size '4.9e-324'"},
        // Grids too large, found before the library is loaded (this one
        // does not exist).
        {{"--output-interval=1e-9", "/nonexistent/Plovix.mexa64"},
         "too many output times: choose a larger output interval"},
        {{"--stop-time=1", "--output-interval=4.9e-324", demoBlock}, "too many output times"},
        {{"--solver=euler", "--step-size=1e-8", "/nonexistent/Plovix.mexa64"},
         "too many steps: choose a larger step size"},
        {{"--solver=rk4", "--step-size=5.56268464626801e-309", demoBlock}, "too many steps"},
        {{"--output-file=/nonexistent/dir/out.csv", demoBlock}, "cannot write '/nonexistent/dir/out.csv'"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SimRun run = runSim(c.args, false, std::to_string(k++));
        EXPECT_FALSE(run.signalled);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        std::vector<std::string> lines = splitLines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("plovix-sim: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
    }
}

TEST(SimulatorCommandLine, BlankSeparatedValuesAndOverridesOnTopOfTheDefaults)
{
    // Rate 3 instead of the default 1; the other parameters keep their
    // defaults (start value 0.5, gain 2).
    SimRun run = runSim({"--stop-time", "1", "--output-interval", "0.5", "--parameter", "1=3",
                         "--input", "0=0.25", PLOVIX_DEMO_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_NEAR(r.at(2, "x[0]"), 0.5 + 3.0, 1e-9);
    EXPECT_EQ(r.at(2, "y[2]"), 0.5);
}

// Numbers below the normal range are numbers like any other: they reach the
// block as written and come back in the results as printf writes them.
TEST(SimulatorCommandLine, SubnormalNumbersReachTheBlockAndTheResults)
{
    // Start value 1e-308 (x[0] at t = 0); gain 1, so y[2] is the input.
    SimRun run = runSim({"--stop-time=1", "--output-interval=1", "--parameter=3=1e-308",
                         "--parameter=4=1", "--input=0=4.9e-324", "--input-step=0=-2e-310@0.5",
                         PLOVIX_DEMO_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    ASSERT_GE(r.rows.size(), 3u);
    // Subnormal doubles hold fewer digits: 1e-308 reads back as printf
    // writes strtod's value of it.
    EXPECT_EQ(r.text[0][1], formatTime(std::strtod("1e-308", nullptr)));
    EXPECT_EQ(r.text[0][1], "9.999999999999999e-309");
    EXPECT_EQ(r.text[0][1 + 1 + demo::OutGainInput], "4.940656458412465e-324");
    EXPECT_EQ(r.text.back()[1 + 1 + demo::OutGainInput], formatTime(std::strtod("-2e-310", nullptr)));
}

TEST(SimulatorResults, HeaderAndAGridOfStartPlusMultiplesOfTheInterval)
{
    // 0.1 + n * 0.1 differs from the accumulated sum from n = 3 on; the stop
    // time 1.05 is not on the grid and ends it.
    SimRun run = runSim({"--start-time=0.1", "--stop-time=1.05", "--output-interval=0.1",
                         "--rtol=1e-10", "--atol=1e-12", PLOVIX_DEMO_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    std::string header = "\"time\",\"x[0]\"";
    for (int k = 0; k < demo::NumOutputs; ++k) header += ",\"y[" + std::to_string(k) + "]\"";
    EXPECT_EQ(splitLines(run.csv)[0], header);
    ASSERT_EQ(r.rows.size(), 11u);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(r.text[n][0], formatTime(0.1 + n * 0.1)) << n;
    EXPECT_EQ(r.text[10][0], "1.05");
    // x' = rate from the start value written at the start time.
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        EXPECT_NEAR(r.at(i, "x[0]"), 0.5 + (r.rows[i][0] - 0.1), 1e-9);
        EXPECT_EQ(r.at(i, "y[0]"), r.at(i, "x[0]"));
    }
    // %.16g everywhere.
    EXPECT_NE(run.csv.find(formatTime(0.1 + 3 * 0.1)), std::string::npos);
}

TEST(SimulatorResults, StandardOutputCarriesOnlyTheResults)
{
    // The model error prints to the console; the CSV on standard output
    // stays clean and partial.
    SimRun run = runSim({"--stop-time=1", "--output-interval=0.1", par(demo::ParScenario, demo::ScenarioError),
                         par(demo::ParScenarioTime, 0.55), "--solver=euler", "--step-size=0.05",
                         PLOVIX_DEMO_BLOCK},
                        false);
    EXPECT_EQ(run.exitCode, 1);
    Results r = parseResults(run.out);
    ASSERT_EQ(r.header.size(), 2u + demo::NumOutputs);
    ASSERT_EQ(r.rows.size(), 6u);  // 0 .. 0.5
    EXPECT_EQ(r.text.back()[0], "0.5");
    EXPECT_NE(run.err.find("Demo model error: the scenario time was reached."), std::string::npos);
}

TEST(SimulatorInputs, AStepIsAMajorStepAtItsExactTime)
{
    for (const SolverCase& s : kSolvers) {
        SCOPED_TRACE(s.name);
        // 0.125 lies between the fixed steps of 0.01.
        SimRun run = runSim(with(s.options, {"--stop-time=0.3", "--output-interval=0.05", "--input=0=0.25",
                                             "--input-step=0=1.5@0.125", par(demo::ParGain, 2.0),
                                             PLOVIX_DEMO_BLOCK}),
                            true, s.name);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Results r = parseResults(run.csv);
        expectOrderedTimes(r);
        std::vector<std::size_t> event = rowsAt(r, "0.125");
        ASSERT_EQ(event.size(), 2u);
        EXPECT_EQ(r.at(event[0], "y[2]"), 0.5);
        EXPECT_EQ(r.at(event[1], "y[2]"), 3.0);
        EXPECT_EQ(r.at(event[0], "x[0]"), r.at(event[1], "x[0]"));
        EXPECT_NEAR(r.at(event[1], "x[0]"), 0.625, 1e-9);
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.at(i, "y[2]"), i <= event[0] ? 0.5 : 3.0) << "row " << i;
        EXPECT_EQ(traceLinesAt(run.trace, "event t=0.125 input").size(), 1u);
        EXPECT_EQ(traceLinesAt(run.trace, "call Outputs t=0.125 major=1").size(), 1u) << run.trace;
    }
}

// An input step at the start time is the input's start value: in force from
// the first row on, over a start value given with --input, and no event.
TEST(SimulatorInputs, AStepAtTheStartTimeIsInForceFromTheFirstRow)
{
    for (const SolverCase& s : kSolvers) {
        SCOPED_TRACE(s.name);
        SimRun run = runSim(with(s.options, {"--start-time=0.25", "--stop-time=0.5", "--output-interval=0.05",
                                             "--input=0=1", "--input-step=0=3@0.25", par(demo::ParGain, 2.0),
                                             PLOVIX_DEMO_BLOCK}),
                            true, s.name);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Results r = parseResults(run.csv);
        expectOrderedTimes(r);
        ASSERT_EQ(r.rows.size(), 6u) << run.csv;
        EXPECT_EQ(r.text[0][0], "0.25");
        EXPECT_EQ(r.text[1][0], formatTime(0.25 + 0.05));
        for (std::size_t i = 0; i < r.rows.size(); ++i) EXPECT_EQ(r.at(i, "y[2]"), 6.0) << "row " << i;
        EXPECT_TRUE(traceLinesAt(run.trace, "event t=").empty()) << run.trace;
    }
}

TEST(SimulatorScenarios, RestartStartsAgainFromTheStartValueWithASolverReset)
{
    for (const SolverCase& s : kSolvers) {
        SCOPED_TRACE(s.name);
        SimRun run = runSim(with(s.options, {"--stop-time=1", "--output-interval=0.1",
                                             par(demo::ParScenario, demo::ScenarioRestart),
                                             par(demo::ParScenarioTime, 0.5), PLOVIX_DEMO_BLOCK}),
                            true, s.name);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The first major step at or after 0.5 restarts and asks for a reset.
        std::vector<std::string> resets = traceLinesAt(run.trace, "reset t=");
        ASSERT_EQ(resets.size(), 1u) << run.trace;
        double tr = std::strtod(resets[0].c_str() + 8, nullptr);
        EXPECT_GE(tr, 0.5);
        EXPECT_LE(tr, 0.5 + 0.01 + 1e-12);
        EXPECT_EQ(traceLinesAt(run.trace, "call Outputs t=" + formatTrace(tr) + " major=1 reset").size(), 1u);
        if (std::string(s.name) == "cvode") {
            EXPECT_EQ(traceLinesAt(run.trace, "reinit t=" + formatTrace(tr)).size(), 1u);
        }

        Results r = parseResults(run.csv);
        expectOrderedTimes(r);
        std::vector<std::size_t> at = rowsAt(r, formatTime(tr));
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(r.at(at.back(), "x[0]"), 0.5);  // the start value again
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            double t = r.rows[i][0];
            double expected = i < at.back() ? 0.5 + t : 0.5 + (t - tr);
            EXPECT_NEAR(r.at(i, "x[0]"), expected, 1e-9) << "row " << i;
        }
    }
}

TEST(SimulatorScenarios, TerminateErrorAndUnsettledEventsEndTheRunAfterTerminate)
{
    struct Case {
        int scenario;
        const char* console;
    };
    const Case cases[] = {
        {demo::ScenarioTerminate, "Demo model: stop requested."},
        {demo::ScenarioError, "Demo model error: the scenario time was reached."},
        {demo::ScenarioNeverSettle, "ERROR: Finding consistent restart conditions failed at time: "},
    };
    for (const SolverCase& s : kSolvers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + " " + c.console);
            // An input step makes 0.5 a major step for every method.
            SimRun run = runSim(with(s.options, {"--stop-time=1", "--output-interval=0.1",
                                                 "--input-step=0=1@0.5", par(demo::ParScenario, c.scenario),
                                                 par(demo::ParScenarioTime, 0.5), PLOVIX_DEMO_BLOCK}),
                                true, std::string(s.name) + std::to_string(c.scenario));
            EXPECT_FALSE(run.signalled);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find(c.console), std::string::npos) << run.err;
            std::vector<std::string> err = splitLines(run.err);
            ASSERT_FALSE(err.empty());
            EXPECT_EQ(err.back().rfind("plovix-sim: simulation failed at t = ", 0), 0u) << err.back();
            EXPECT_NE(err.back().find(kSeeMessage), std::string::npos);
            // Terminate is the last call.
            std::vector<std::string> trace = splitLines(run.trace);
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace.back().rfind("call Terminate ", 0), 0u) << trace.back();
            // Partial results: every row up to the failure.
            Results r = parseResults(run.csv);
            ASSERT_GE(r.rows.size(), 5u);
            for (int n = 0; n < 5; ++n) EXPECT_EQ(r.text[n][0], formatTime(n * 0.1));
            for (const auto& row : r.rows) EXPECT_LE(row[0], 0.5);
        }
    }
}

TEST(SimulatorScenarios, TwoRunsOfOneScenarioGiveIdenticalResults)
{
    for (const SolverCase& s : kSolvers) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> args =
            with(s.options, {"--stop-time=2", "--output-interval=0.1", "--input-step=0=1@0.33",
                             "--input-step=0=-2@1.7", par(demo::ParScenario, demo::ScenarioRestart),
                             par(demo::ParScenarioTime, 0.8), PLOVIX_DEMO_BLOCK});
        SimRun a = runSim(args, true, std::string(s.name) + "a");
        SimRun b = runSim(args, true, std::string(s.name) + "b");
        ASSERT_EQ(a.exitCode, 0) << a.err;
        EXPECT_GT(parseResults(a.csv).rows.size(), 20u);
        EXPECT_EQ(a.csv, b.csv);
        EXPECT_EQ(a.trace, b.trace);
    }
}

TEST(SimulatorFixedStep, RungeKuttaStagesAreMinorStepsAndEulerHasNone)
{
    for (const char* solver : {"euler", "rk4"}) {
        SCOPED_TRACE(solver);
        SimRun run = runSim({std::string("--solver=") + solver, "--step-size=0.25", "--stop-time=1",
                             PLOVIX_DEMO_BLOCK},
                            true, solver);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> minor;
        for (const std::string& line : splitLines(run.trace))
            if (line.find(" major=0") != std::string::npos && line.rfind("call InitializeSizes", 0) != 0)
                minor.push_back(line);
        if (std::string(solver) == "euler") {
            EXPECT_TRUE(minor.empty()) << minor.front();
        } else {
            // Three stages per step: t + h/2 twice, then t + h; outputs then
            // derivatives at each.
            ASSERT_EQ(minor.size(), 4u * 3u * 2u);
            EXPECT_EQ(minor[0], "call Outputs t=0.125 major=0");
            EXPECT_EQ(minor[1], "call Derivatives t=0.125 major=0");
            EXPECT_EQ(minor[2], "call Outputs t=0.125 major=0");
            EXPECT_EQ(minor[4], "call Outputs t=0.25 major=0");
        }
        // Linear in t: both methods are exact up to rounding.
        Results r = parseResults(run.csv);
        ASSERT_EQ(r.rows.size(), 5u);
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            EXPECT_NEAR(r.at(i, "x[0]"), 0.5 + r.rows[i][0], 1e-14);
    }
}

// The times of the trace lines that start with prefix and a time.
std::vector<double> traceTimes(const std::string& trace, const std::string& prefix)
{
    std::vector<double> times;
    for (const std::string& line : traceLinesAt(trace, prefix))
        times.push_back(std::strtod(line.c_str() + prefix.size(), nullptr));
    return times;
}

// How often a column changes its value from one row to the next.
int changes(const Results& r, const std::string& column)
{
    int n = 0;
    for (std::size_t i = 1; i < r.rows.size(); ++i)
        if (r.at(i, column) != r.at(i - 1, column)) ++n;
    return n;
}

std::string out(int slot) { return "y[" + std::to_string(slot) + "]"; }

TEST(SimulatorEvents, ARelationCrossingIsLocatedOnItsRightHandSideAndFlipsOnce)
{
    struct Case {
        const char* name;
        double rate, threshold, crossingTime;
        double before, after;  // the relation's value
        double risings;        // rising changes at the end
    };
    const Case cases[] = {
        {"rising", 1.0, 1.05, 0.55, 0.0, 1.0, 1.0},
        {"falling", -1.0, 0.2, 0.3, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = runSim({"--stop-time=1", "--output-interval=0.1", par(demo::ParRate, c.rate),
                             par(demo::ParThreshold, c.threshold), PLOVIX_DEMO_BLOCK},
                            true, c.name);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // Both crossing functions of the relation cross together, once.
        std::vector<std::string> events = traceLinesAt(run.trace, "event t=");
        ASSERT_EQ(events.size(), 2u) << run.trace;
        const int direction = c.rate > 0 ? +1 : -1;
        double te = 0.0;
        for (int k = 0; k < 2; ++k) {
            char tag[64];
            std::snprintf(tag, sizeof tag, " crossing=%d direction=%+d value=", k, direction);
            std::size_t at = events[k].find(tag);
            ASSERT_NE(at, std::string::npos) << events[k];
            double t = std::strtod(events[k].c_str() + 8, nullptr);
            double value = std::strtod(events[k].c_str() + at + std::strlen(tag), nullptr);
            if (k == 0) te = t;
            EXPECT_EQ(t, te);
            // Right-hand side: the sign has already changed, by a hair.
            EXPECT_EQ(value > 0 ? +1 : -1, direction);
            EXPECT_NE(value, 0.0);
            EXPECT_LT(std::fabs(value), 1e-12);
        }
        EXPECT_NEAR(te, c.crossingTime, 1e-9);

        // The event call flips the relation and asks for a solver reset; the
        // integrator starts again there, once.
        EXPECT_EQ(traceTimes(run.trace, "reset t="), std::vector<double>{te});
        EXPECT_EQ(traceTimes(run.trace, "reinit t="), std::vector<double>{te});
        EXPECT_EQ(traceLinesAt(run.trace, "call Outputs t=" + formatTrace(te) + " major=1 reset").size(), 1u);

        Results r = parseResults(run.csv);
        expectOrderedTimes(r);
        std::vector<std::size_t> rows = rowsAt(r, formatTime(te));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(r.at(rows[0], out(demo::OutAbove)), c.before);
        EXPECT_EQ(r.at(rows[1], out(demo::OutAbove)), c.after);
        EXPECT_EQ(changes(r, out(demo::OutAbove)), 1);  // no chattering
        EXPECT_EQ(r.at(r.rows.size() - 1, out(demo::OutRisingCount)), c.risings);
        // x is continuous through the event and past the threshold on its side.
        EXPECT_EQ(r.at(rows[0], "x[0]"), r.at(rows[1], "x[0]"));
        EXPECT_EQ(r.at(rows[0], "x[0]") > c.threshold ? +1 : -1, direction);
    }
}

TEST(SimulatorEvents, ATimeEventLandsOnItsInstant)
{
    struct Case {
        double start, stop, eventTime;
    };
    // With start 0.282 and event 0.814 the distance that the block reports at
    // the start does not give the event time back exactly.
    const Case cases[] = {{0.0, 1.0, 0.7}, {0.282, 1.0, 0.814}, {0.178, 1.0, 0.838},
                          {-5.0, 5.0, 3.3}, {1.0, 200.0, 100.3}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(formatTime(c.eventTime));
        SimRun run = runSim({"--start-time=" + formatTime(c.start), "--stop-time=" + formatTime(c.stop),
                             par(demo::ParEventTime, c.eventTime), PLOVIX_DEMO_BLOCK},
                            true, std::to_string(k++));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The only event is the time event (CVODE may also see the last zero
        // crossing reach zero there).
        std::vector<double> events = traceTimes(run.trace, "event t=");
        ASSERT_FALSE(events.empty());
        for (double t : events) EXPECT_EQ(t, c.eventTime);
        EXPECT_EQ(traceLinesAt(run.trace, "event t=" + formatTrace(c.eventTime) + " time").size(), 1u);
        EXPECT_EQ(traceLinesAt(run.trace, "call Outputs t=" + formatTrace(c.eventTime) + " major=1").size(),
                  1u);
        // No major step just short of the event.
        for (double t : traceTimes(run.trace, "call Update t="))
            EXPECT_FALSE(t < c.eventTime && t > c.eventTime - 1e-9 * std::fabs(c.eventTime)) << t;

        Results r = parseResults(run.csv);
        expectOrderedTimes(r);
        std::vector<std::size_t> rows = rowsAt(r, formatTime(c.eventTime));
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.at(i, out(demo::OutEventPassed)), i <= rows[0] ? 0.0 : 1.0) << "row " << i;
    }
}

// The solvers with output rows at start + n * 0.1: CVODE's grid, and a fixed
// step of 0.1 with a row at every step.
const SolverCase kTenthRows[] = {
    {"cvode", {"--solver=cvode", "--output-interval=0.1"}},
    {"euler", {"--solver=euler", "--step-size=0.1"}},
    {"rk4", {"--solver=rk4", "--step-size=0.1"}},
};

// An event at an output time gives that time's two rows, before and after,
// and no third: not the grid row besides, nor the grid row again later.
TEST(SimulatorRows, AnEventOnAnOutputTimeGivesOnlyTheRowsBeforeAndAfter)
{
    struct Case {
        const char* name;
        double start;
        int n;            // the event at start + n * 0.1 (the stop at n = 10)
        bool inputStep;   // input 0 goes from 0.25 to 1.5 (y[2] from 0.5 to 3)
        bool timeEvent;   // a time event of the block (two rows with cvode only)
    };
    const Case cases[] = {
        {"input step", 0.0, 5, true, false},
        {"input step at an inexact multiple", 0.1, 2, true, false},
        {"input step at the stop time", 0.0, 10, true, false},
        {"time event", 0.0, 3, false, true},
        {"time event and input step together", 0.0, 7, true, true},
    };
    for (const SolverCase& s : kTenthRows) {
        for (const Case& c : cases) {
            if (c.timeEvent && std::strcmp(s.name, "cvode") != 0) continue;
            SCOPED_TRACE(std::string(s.name) + ", " + c.name);
            const double stop = c.start + 1.0;
            const double te = c.n == 10 ? stop : c.start + c.n * 0.1;
            std::vector<std::string> args =
                with(s.options, {"--start-time=" + formatTrace(c.start), "--stop-time=" + formatTrace(stop),
                                 "--input=0=0.25", par(demo::ParGain, 2.0)});
            if (c.inputStep) args.push_back("--input-step=0=1.5@" + formatTrace(te));
            // All 17 digits: 0.30000000000000004 is not 0.3.
            if (c.timeEvent)
                args.push_back("--parameter=" + std::to_string(demo::ParEventTime) + "=" + formatTrace(te));
            args.push_back(PLOVIX_DEMO_BLOCK);
            SimRun run = runSim(args, true, std::string(s.name) + std::to_string(&c - cases));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            Results r = parseResults(run.csv);
            expectOrderedTimes(r);
            // Every output time once, the event's twice.
            ASSERT_EQ(r.rows.size(), 12u) << run.csv;
            for (int n = 0, i = 0; n <= 10; ++n, ++i) {
                const double t = n == 10 ? stop : c.start + n * 0.1;
                EXPECT_EQ(r.text[static_cast<std::size_t>(i)][0], formatTime(t)) << "row " << i;
                if (t == te) ++i;
            }
            const std::vector<std::size_t> at = rowsAt(r, formatTime(te));
            ASSERT_EQ(at.size(), 2u);
            EXPECT_EQ(r.at(at[0], "x[0]"), r.at(at[1], "x[0]"));
            if (c.inputStep) {
                EXPECT_EQ(r.at(at[0], out(demo::OutGainInput)), 0.5);
                EXPECT_EQ(r.at(at[1], out(demo::OutGainInput)), 3.0);
            }
            if (c.timeEvent) {
                EXPECT_EQ(r.at(at[0], out(demo::OutEventPassed)), 0.0);
                EXPECT_EQ(r.at(at[1], out(demo::OutEventPassed)), 1.0);
            }
        }
    }
}

// A stop time that start + n * interval reaches only within rounding, from
// below (3 * 0.3 < 0.9) or from above (7 * 0.1 > 0.7), ends the grid: no row
// a rounding unit before the stop, none after it.
TEST(SimulatorRows, AStopTheGridReachesWithinRoundingIsItsLastPoint)
{
    struct Case {
        double start, stop, interval;
    };
    const Case cases[] = {{0.0, 0.9, 0.3}, {0.0, 0.7, 0.1}, {0.1, 0.7, 0.2}, {0.1, 0.4, 0.1}};
    for (const char* solver : {"cvode", "euler", "rk4"}) {
        for (const Case& c : cases) {
            const std::string interval = formatTrace(c.interval);
            SCOPED_TRACE(std::string(solver) + " to " + formatTime(c.stop) + " by " + interval);
            const bool cvode = std::strcmp(solver, "cvode") == 0;
            SimRun run = runSim({std::string("--solver=") + solver, "--start-time=" + formatTrace(c.start),
                                 "--stop-time=" + formatTrace(c.stop),
                                 (cvode ? "--output-interval=" : "--step-size=") + interval,
                                 PLOVIX_DEMO_BLOCK},
                                true, std::string(solver) + std::to_string(&c - cases));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            Results r = parseResults(run.csv);
            const long intervals = std::lround((c.stop - c.start) / c.interval);
            ASSERT_EQ(r.rows.size(), static_cast<std::size_t>(intervals + 1)) << run.csv;
            for (long n = 0; n < intervals; ++n)
                EXPECT_EQ(r.text[static_cast<std::size_t>(n)][0], formatTime(c.start + n * c.interval));
            EXPECT_EQ(r.text.back()[0], formatTime(c.stop));
        }
    }
}

TEST(SimulatorFixedStep, EulerAnticipatesTheCrossingAndRungeKuttaDoesNot)
{
    // x' = 1 from 0.5 with h = 0.1; x - 1.05 reaches zero half way through
    // the step from 0.5. Euler reports one stage: the block scales the
    // derivatives so that the step ends at the predicted crossing. Runge-Kutta
    // reports four: no scaling, the relation turns true at the step's end.
    struct Case {
        const char* solver;
        double scaleOfStep5;
    };
    for (const Case& c : {Case{"euler", 0.54}, Case{"rk4", 1.0}}) {
        SCOPED_TRACE(c.solver);
        SimRun run = runSim({std::string("--solver=") + c.solver, "--step-size=0.1", "--stop-time=1",
                             par(demo::ParThreshold, 1.05), PLOVIX_DEMO_BLOCK},
                            true, c.solver);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Results r = parseResults(run.csv);
        ASSERT_EQ(r.rows.size(), 11u);
        for (std::size_t n = 0; n < 10; ++n) {
            double scale = (r.at(n + 1, "x[0]") - r.at(n, "x[0]")) / 0.1;
            double expected = n == 5 ? c.scaleOfStep5 : n == 6 ? 2.0 - c.scaleOfStep5 : 1.0;
            EXPECT_NEAR(scale, expected, 1e-9) << "step " << n;
        }
        for (std::size_t n = 0; n <= 10; ++n)
            EXPECT_EQ(r.at(n, out(demo::OutAbove)), n >= 6 ? 1.0 : 0.0) << n;
    }
}

TEST(SimulatorBounds, AStepLimitEndsARunThatCannotFinish)
{
    for (const SolverCase& s : kSolvers) {
        SCOPED_TRACE(s.name);
        SimRun run = runSim(with(s.options, {"--stop-time=100", "--max-steps=20", "--output-interval=0.01",
                                             PLOVIX_DEMO_BLOCK}),
                            true, s.name);
        EXPECT_EQ(run.exitCode, 1);
        std::vector<std::string> err = splitLines(run.err);
        ASSERT_EQ(err.size(), 1u) << run.err;
        EXPECT_NE(err[0].find("more major steps than --max-steps allows"), std::string::npos);
        Results r = parseResults(run.csv);
        EXPECT_GE(r.rows.size(), 10u);
        EXPECT_EQ(splitLines(run.trace).back().rfind("call Terminate ", 0), 0u);
    }
}

}  // namespace
