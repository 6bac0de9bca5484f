// The demo block's data-file scenario end to end through plovix-sim with
// CVODE: the model reads its rate and gain from the data file "kxdata.mat"
// (written by scipy) in its initial call and writes its final state to
// "demo_final.mat" at terminate, both in the folder plovix-sim runs in.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data_file_test_support.h"
#include "demo_model.h"

extern char** environ;

namespace {

struct SimRun {
    int exitCode = -1;
    std::string err;
    std::vector<std::vector<double>> rows;  // the CSV results after the header
};

// plovix-sim on the demo block with args, in the current folder; its results
// go to "results.csv" there and its standard error is kept.
SimRun simulate(std::vector<std::string> args)
{
    args.insert(args.begin(), "--output-file=results.csv");
    args.push_back(PLOVIX_DEMO_BLOCK);
    std::string program = PLOVIX_SIM;
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    SimRun run;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = fileContents("stderr.txt");
    std::stringstream csv(fileContents("results.csv"));
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(std::strtod(field.c_str(), nullptr));
        run.rows.push_back(row);
    }
    return run;
}

class DataFileDemoTest : public DataFileTest {};

const std::vector<std::string> kScenario = {"--parameter=0=" + std::to_string(demo::ScenarioDataFiles),
                                            "--stop-time=4", "--output-interval=1",
                                            "--input=0=2", "--solver=cvode"};

TEST_F(DataFileDemoTest, TheModelReadsItsRatesAndWritesItsFinalState)
{
    copyFixture("demo_kxdata.mat", "kxdata.mat");
    const SimRun run = simulate(kScenario);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
    ASSERT_EQ(run.rows.size(), 5u);
    // Columns: time, x[0], then y[0] .. y[7]. x' is the file's rate 0.25 (the
    // parameter says 1), y[2] the file's gain 3 times the input 2.
    for (const std::vector<double>& row : run.rows) {
        ASSERT_GE(row.size(), 5u);
        EXPECT_NEAR(row[1], 0.5 + 0.25 * row[0], 1e-9) << "t = " << row[0];
        EXPECT_EQ(row[4], 6.0) << "t = " << row[0];
    }

    // (t, x) and (rate, gain), column-major on file.
    const std::string file = fileContents("demo_final.mat");
    const std::int32_t header[5] = {0, 2, 2, 0, 6};
    ASSERT_EQ(file.size(), sizeof header + 6 + 4 * sizeof(double));
    EXPECT_EQ(std::memcmp(file.data(), header, sizeof header), 0);
    EXPECT_EQ(file.substr(sizeof header, 6), std::string("final\0", 6));
    double values[4];
    std::memcpy(values, file.data() + sizeof header + 6, sizeof values);
    EXPECT_EQ(values[0], 4.0);
    EXPECT_EQ(values[1], 0.25);
    EXPECT_NEAR(values[2], run.rows.back()[1], 1e-12);
    EXPECT_EQ(values[3], 3.0);
}

TEST_F(DataFileDemoTest, AMissingDataFileStopsTheRunWithTheCachesText)
{
    const SimRun run = simulate(kScenario);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("The following error was detected at time: 0\n"
                           "Simulator could not find the data file kxdata.mat.\n"),
              std::string::npos)
        << run.err;
    // The model read nothing, so it writes nothing at terminate.
    EXPECT_FALSE(std::filesystem::exists("demo_final.mat"));
}

TEST_F(DataFileDemoTest, AMatrixOfOtherSizesStopsTheRun)
{
    Mat4Bytes file;
    file.doubles("DemoRates", 2, 1, {0.25, 3.0});
    writeFile("kxdata.mat", file.bytes);
    const SimRun run = simulate(kScenario);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Incompatible dimension of matrix: DemoRates\n"), std::string::npos) << run.err;
}

}  // namespace
