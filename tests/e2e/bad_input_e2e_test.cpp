// plovix-sim on the demo block with inputs at the edges of what a run can
// take: stop times a hair away from the start, and results that cannot be
// written. Each run either gives finite results or fails with a message and
// a non-zero exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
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

void expectFinite(const Results& r)
{
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        for (std::size_t c = 0; c < r.rows[i].size(); ++c)
            EXPECT_TRUE(std::isfinite(r.rows[i][c])) << "row " << i << " column " << r.header[c];
}

// A run that failed (exit code 1) with one line that gives the reason.
void expectFailedRun(const SimRun& run, const char* reason)
{
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> err = splitLines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_NE(err[0].find(reason), std::string::npos) << err[0];
}

struct ShortSpanCase {
    const char* name;
    std::vector<std::string> options;
    double stop;
};

// Spans too short for CVODE to step across: near t = 0 (where CVODE's own
// check of the stop time underflows) and a few rounding units at t = 1,
// with output times inside them, given or by default. The state cannot change measurably there.
TEST(TimeSpans, ReachTheStopWithTheStatesKeptAndFiniteRows)
{
    const ShortSpanCase cases[] = {
        {"near zero", {"--stop-time=1e-300", "--output-interval=1e-301"}, 1e-300},
        {"input step near zero",
         {"--stop-time=1e-300", "--output-interval=1e-301", "--input-step=0=1@5e-301"},
         1e-300},
        // The default grid's share of the span rounds to zero here.
        {"default grid near zero", {"--stop-time=1e-321"}, 1e-321},
        {"rounding units at one",
         {"--start-time=1", "--stop-time=1.0000000000000004", "--output-interval=1e-16"},
         1.0000000000000004},
    };
    for (const ShortSpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back(PLOVIX_DEMO_BLOCK);
        SimRun run = runSim(args, true, std::to_string(&c - cases));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Results r = parseResults(run.csv);
        ASSERT_GE(r.rows.size(), 2u);
        expectFinite(r);
        EXPECT_EQ(r.text.back()[0], formatTime(c.stop));
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            EXPECT_NEAR(r.at(i, "x[0]"), 0.5, 1e-12) << "row " << i;
    }
}

// A time event a hair after t = 0 is still an event at its instant.
TEST(TimeSpans, ATimeEventJustAfterZeroLandsOnItsInstant)
{
    SimRun run = runSim({"--stop-time=1", par(demo::ParEventTime, 1e-300), PLOVIX_DEMO_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Results r = parseResults(run.csv);
    expectFinite(r);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i][0] == 1e-300) at.push_back(i);
    ASSERT_EQ(at.size(), 2u) << run.csv.substr(0, 400);
    const std::string passed = "y[" + std::to_string(demo::OutEventPassed) + "]";
    EXPECT_EQ(r.at(at[0], passed), 0.0);
    EXPECT_EQ(r.at(at[1], passed), 1.0);
}

// A span from start to stop that overflows is a bad command line, whatever
// the output interval.
TEST(TimeSpans, ASpanThatOverflowsIsRefused)
{
    SimRun run = runSim({"--start-time=-1e308", "--stop-time=1e308", "--output-interval=1e308",
                         PLOVIX_DEMO_BLOCK},
                        false);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "plovix-sim: the time from start to stop is too long to compute with\n");
}

// A fixed-step run whose state overflows fails at the step that overflowed
// instead of writing infinite rows and reporting success.
TEST(FixedStepOverflow, FailsWithAMessageAndOnlyFiniteRows)
{
    for (const char* solver : {"--solver=euler", "--solver=rk4"}) {
        SCOPED_TRACE(solver);
        SimRun run = runSim({solver, "--step-size=0.5", "--stop-time=10", par(demo::ParRate, 1e308),
                             PLOVIX_DEMO_BLOCK},
                            true, solver + 9);
        expectFailedRun(run, "a state is no longer finite");
        Results r = parseResults(run.csv);
        ASSERT_GE(r.rows.size(), 1u);
        expectFinite(r);
        EXPECT_LT(r.rows.back()[0], 10.0);
        EXPECT_EQ(splitLines(run.trace).back().rfind("call Terminate ", 0), 0u);
    }
}

// Far from zero a fixed step below the rounding unit of the time cannot
// advance it: the run fails at its first step instead of repeating one
// instant with rows at the same time until the step limit.
TEST(FixedStepResolution, AStepThatCannotAdvanceTheTimeFailsTheRun)
{
    for (const char* solver : {"--solver=euler", "--solver=rk4"}) {
        SCOPED_TRACE(solver);
        // The time's rounding unit at 1e6 is about 1.2e-10.
        SimRun run = runSim({solver, "--start-time=1e6", "--stop-time=1000000.0000001",
                             "--step-size=1e-14", PLOVIX_DEMO_BLOCK},
                            true, solver + 9);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "plovix-sim: simulation failed at t = 1000000: the step size is too "
                           "small to advance the time here: choose a larger step size\n");
        Results r = parseResults(run.csv);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0], 1e6);
        EXPECT_EQ(splitLines(run.trace).back().rfind("call Terminate ", 0), 0u);
    }
}

// At the least step size CVODE still steps, and the step limit ends a run
// that cannot finish.
TEST(StepSizes, TheLeastLargestStepOfCvodeEndsAtTheStepLimit)
{
    SimRun run = runSim({"--stop-time=5", "--step-size=5.56268464626801e-309", "--max-steps=200",
                         PLOVIX_DEMO_BLOCK});
    expectFailedRun(run, "more major steps than --max-steps allows");
    Results r = parseResults(run.csv);
    ASSERT_GE(r.rows.size(), 1u);
    EXPECT_LT(r.rows.back()[0], 1e-300);
}

// An output interval longer than the run gives the start and stop rows with
// every fixed-step method, however many steps it spans.
TEST(FixedStepOutput, AnIntervalLongerThanTheRunGivesStartAndStopRows)
{
    for (const char* interval : {"100", "1e19", "1e300"}) {
        SCOPED_TRACE(interval);
        SimRun run = runSim({"--solver=euler", "--step-size=0.001", "--stop-time=1",
                             std::string("--output-interval=") + interval, PLOVIX_DEMO_BLOCK},
                            true, interval);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Results r = parseResults(run.csv);
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[0][0], 0.0);
        EXPECT_EQ(r.rows[1][0], 1.0);
    }
}

std::string copyOfDemoBlock(const std::string& suffix)
{
    std::string path = scratchPath(suffix);
    std::ofstream(path, std::ios::binary) << readFile(PLOVIX_DEMO_BLOCK);
    return path;
}

// A results or trace file that names the block library is refused before
// anything is written (writing would cut the mapped library), and so are
// results and trace in one file.
TEST(WrittenFiles, ALibraryOrOneFileForBothIsRefused)
{
    const std::string library = copyOfDemoBlock(".mexa64");
    const std::string size = std::to_string(readFile(library).size());
    const std::string both = scratchPath(".both");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--output-file=" + library, library}, "is a block library"},
        {{"--log-calls=" + library, library}, "is a block library"},
        {{"--output-file=" + library, "--controller=" + library, PLOVIX_DEMO_BLOCK},
         "is a block library"},
        {{"--output-file=" + both, "--log-calls=" + both, library},
         "the results and the call trace cannot go to the same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        SimRun run = runSim(c.args, false);
        EXPECT_FALSE(run.signalled);
        EXPECT_EQ(run.exitCode, 2);
        std::vector<std::string> err = splitLines(run.err);
        ASSERT_EQ(err.size(), 1u) << run.err;
        EXPECT_NE(err[0].find(c.message), std::string::npos) << err[0];
        EXPECT_EQ(std::to_string(readFile(library).size()), size);
    }
}

// A library named without a directory is the file of that name here.
TEST(WrittenFiles, ABareLibraryNameIsAFileInTheWorkingDirectory)
{
    const std::string library = copyOfDemoBlock(".bare.mexa64");
    const std::string directory = library.substr(0, library.rfind('/'));
    const std::string name = library.substr(library.rfind('/') + 1);
    char* previous = getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    SimRun run = runSim({"--stop-time=1", name}, false);
    EXPECT_EQ(chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(parseResults(run.csv).rows.size(), 501u);
}

// Results or a call trace that cannot be written (a full device) fail the
// run: its exit code is not that of a success.
TEST(UnwritableOutput, FailsTheRunWithOneLine)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    struct Case {
        const char* option;
        const char* message;
    };
    const Case cases[] = {
        {"--output-file=/dev/full", "plovix-sim: cannot write the results: "},
        {"--log-calls=/dev/full", "plovix-sim: cannot write the call trace: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SimRun run = runSim({c.option, "--stop-time=1", PLOVIX_DEMO_BLOCK}, false);
        EXPECT_FALSE(run.signalled);
        EXPECT_EQ(run.exitCode, 1);
        std::vector<std::string> err = splitLines(run.err);
        ASSERT_EQ(err.size(), 1u) << run.err;
        EXPECT_EQ(err[0].rfind(c.message, 0), 0u) << err[0];
    }
}

}  // namespace
