// Runs build/host/plovix-sim as a child process and reads what it wrote:
// exit code, standard output and error, the CSV results and the call trace.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

// Starts the simulator as a child process, waits for it to end and hands back what it left behind
// as strings in one SimRun; parseResults then turns the CSV text into a table that is looked up by
// row and column name. Output passes through files named after the running gtest test plus a tag,
// so runSim has to be called from inside a test. Problems are reported as gtest failures and not
// thrown, so callers still get a value back.
extern char** environ;

struct SimRun {
    // Stays -1 when the child could not be started or was ended by a signal; signalled tells the
    // two apart.
    int exitCode = -1;
    bool signalled = false;
    std::string out, err, csv, trace;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

// A file name unique to the running test, in the process's temporary folder
// (removed at the end unless a test failed).
inline std::string scratchPath(const std::string& suffix)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized gtest names contain '/', which would otherwise be read as a folder in the
    // path.
    for (char& c : name)
        if (c == '/') c = '_';
    return scratchDir() + name + suffix;
}

// Runs plovix-sim with args. With `files`, the results go to a file (read
// into csv) and the trace to another (read into trace).
inline SimRun runSim(std::vector<std::string> args, bool files = true, const std::string& tag = "")
{
    SimRun run;
    std::string outPath = scratchPath(tag + ".stdout"), errPath = scratchPath(tag + ".stderr");
    std::string csvPath = scratchPath(tag + ".csv"), tracePath = scratchPath(tag + ".trace");
    // If the child quits before writing, a file left by an earlier run of the same name would be
    // read as this run's result.
    std::remove(csvPath.c_str());
    std::remove(tracePath.c_str());
    if (files) {
        args.insert(args.begin(), "--log-calls=" + tracePath);
        args.insert(args.begin(), "--output-file=" + csvPath);
    }
    // argv points into program and args, so both must stay unchanged from here until the spawn;
    // the insertions above have to come first.
    std::vector<char*> argv;
    std::string program = PLOVIX_SIM;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With files instead of pipes the child cannot block on a full pipe while waitpid waits for
    // it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.signalled = WIFSIGNALED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    if (files) {
        run.csv = readFile(csvPath);
        run.trace = readFile(tracePath);
    } else {
        run.csv = run.out;
    }
    return run;
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> splitFields(const std::string& line)
{
    // Quotes stay part of a field, and a trailing empty field is dropped: "1,2," gives two fields.
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, ',')) fields.push_back(field);
    return fields;
}

// CSV results: the header and the rows, as text and as numbers.
struct Results {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> text;
    std::vector<std::vector<double>> rows;

    // The header keeps its quotes, so x[0] is compared as "x[0]" with them. The row must exist; it
    // is not checked.
    double at(std::size_t row, const std::string& column) const
    {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == "\"" + column + "\"") return rows[row][c];
        ADD_FAILURE() << "no column " << column;
        return 0.0;
    }
};

inline Results parseResults(const std::string& csv)
{
    Results r;
    std::vector<std::string> lines = splitLines(csv);
    if (lines.empty()) return r;
    r.header = splitFields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = splitFields(lines[i]);
        EXPECT_EQ(fields.size(), r.header.size()) << "row " << i << ": " << lines[i];
        std::vector<double> values;
        for (const std::string& f : fields) {
            char* end = nullptr;
            // strtod stops at the first character it cannot use: "1.5x" leaves end at 'x' and
            // fails the check.
            values.push_back(std::strtod(f.c_str(), &end));
            EXPECT_TRUE(end && *end == '\0') << "not a number: " << f;
        }
        r.text.push_back(fields);
        r.rows.push_back(values);
    }
    return r;
}

// Sixteen digits hide the last rounding: 0.30000000000000004 becomes 0.3.
inline std::string formatTime(double t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.16g", t);
    return text;
}

// Seventeen digits identify a double exactly: 0.1 becomes 0.10000000000000001.
inline std::string formatTrace(double t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", t);
    return text;
}
