// plovix-sim's results when a run is cut short: killed at any one of its
// writes, stopped by SIGINT, SIGTERM or SIGHUP, or out of room (a file size
// limit, a full disk). Every file left is read as a user reads it: a MAT
// file through the README's Python snippet, a CSV file as text.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "readme_snippet.h"
#include "sim_runner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The whole model's results: time, 3 states and 27 outputs.
constexpr int kColumns = 31;
constexpr long kRowBytes = kColumns * static_cast<long>(sizeof(double));
// More writes than the short run makes.
constexpr int kMaxKillPoints = 200;
// Bounds on waiting for a child, far beyond what a run here takes.
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(60);

// A short run with an input step, which gives two rows at its time.
std::vector<std::string> shortRun(const std::string& results)
{
    return {PLOVIX_SIM, "--stop-time=0.05", "--output-interval=0.01", "--input-step=6=1.02@0.025",
            "--output-file=" + results, PLOVIX_WHOLE_BLOCK};
}

std::string folderFor(const std::string& tag)
{
    const std::string folder = scratchPath("_" + tag);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

struct Child {
    pid_t pid = -1;
    int err = -1;  // its standard error
};

struct Outcome {
    bool exited = false;
    int code = -1;    // the exit code, when it exited
    int signal = 0;   // the signal that ended it, when one did
    std::string err;  // what it wrote to standard error
};

// Starts args[0] with standard output to /dev/null and standard error to a
// pipe. With a file size limit, and SIGXFSZ at its default action as a shell
// leaves it after `ulimit -f`: plovix-sim itself must turn the signal away,
// so that a write past the limit fails (EFBIG) instead of ending it mid-row.
Child start(const std::vector<std::string>& args, long fileSizeLimit = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int err[2];
    if (pipe(err) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(err[1]);
    if (pid < 0) {
        close(err[0]);
        ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
        return {};
    }
    return {pid, err[0]};
}

// Without reaping it.
bool running(const Child& c)
{
    siginfo_t info{};
    return c.pid > 0 && waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "?";
}

// Waits for the child's end, reading its standard error as it comes (a call
// trace can be longer than the pipe holds); one that does not end in time is
// killed.
Outcome finish(const Child& c)
{
    Outcome o;
    if (c.pid <= 0) return o;
    const Clock::time_point deadline = Clock::now() + kStopTimeout;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{c.err, POLLIN, 0};
        const int got = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) {
            ADD_FAILURE() << "the child did not end in time: killed";
            kill(c.pid, SIGKILL);
            break;
        }
        const ssize_t n = read(c.err, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end of the child's standard error: it has ended
        o.err.append(buffer, static_cast<size_t>(n));
    }
    close(c.err);
    int status = 0;
    waitpid(c.pid, &status, 0);
    o.exited = WIFEXITED(status);
    o.code = o.exited ? WEXITSTATUS(status) : -1;
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return o;
}

Outcome runToEnd(const std::vector<std::string>& args, long fileSizeLimit = -1)
{
    return finish(start(args, fileSizeLimit));
}

bool straceWorks()
{
    if (access("/usr/bin/strace", X_OK) != 0) return false;
    const Outcome o = runToEnd({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"});
    return o.exited && o.code == 0;
}

// The short run under strace with a fault in its n-th write (strace's
// inject=write:FAULT:when=n), for n = 1, 2, ... until a run makes fewer
// writes and completes. A folder per run, in order (the last holds the
// complete results), and how each run ended.
struct FaultRuns {
    std::vector<std::string> folders;
    std::vector<Outcome> outcomes;
};

FaultRuns faultAtEveryWrite(const std::string& fileName, const std::string& fault)
{
    FaultRuns runs;
    for (int n = 1; n <= kMaxKillPoints; ++n) {
        const std::string folder = folderFor(std::to_string(n));
        std::vector<std::string> args = {"/usr/bin/strace", "-o", "/dev/null", "-f",
                                         "-e", "inject=write:" + fault + ":when=" + std::to_string(n)};
        for (const std::string& a : shortRun(folder + "/" + fileName)) args.push_back(a);
        runs.outcomes.push_back(runToEnd(args));
        runs.folders.push_back(folder);
        if (runs.outcomes.back().exited && runs.outcomes.back().code == 0) return runs;
    }
    ADD_FAILURE() << "the short run makes more than " << kMaxKillPoints << " writes";
    return runs;
}

// The short run killed at each of its writes.
std::vector<std::string> killAtEveryWrite(const std::string& fileName)
{
    const FaultRuns runs = faultAtEveryWrite(fileName, "signal=KILL");
    for (size_t k = 0; k + 1 < runs.outcomes.size(); ++k) {
        // strace ends as its tracee did.
        const Outcome& o = runs.outcomes[k];
        EXPECT_TRUE(o.signal == SIGKILL || (o.exited && o.code == 128 + SIGKILL))
            << "write " << k + 1 << ": " << o.code << " " << o.signal << " " << o.err;
    }
    return runs.folders;
}

// A plovix-sim built with the sanitizers makes writes of their own, which
// must not fail.
#ifdef PLOVIX_SANITIZED_HOST
constexpr bool kSanitizedHost = true;
#else
constexpr bool kSanitizedHost = false;
#endif

// The short run with each of its writes failing in turn for want of space.
FaultRuns failEveryWrite(const std::string& fileName)
{
    const FaultRuns runs = faultAtEveryWrite(fileName, "error=ENOSPC");
    for (size_t k = 0; k + 1 < runs.outcomes.size(); ++k) {
        SCOPED_TRACE("write " + std::to_string(k + 1) + " failed");
        const Outcome& o = runs.outcomes[k];
        // A file whose first matrix cannot be written is a usage error.
        EXPECT_TRUE(o.exited && (o.code == 1 || o.code == 2)) << o.code << " " << o.signal << " " << o.err;
        EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    }
    return runs;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

// A temporary name of run.mat: "run.mat." and six characters.
bool isTemporaryName(const std::string& name)
{
    return name.size() == 14 && name.rfind("run.mat.", 0) == 0;
}

long countLines(const std::string& text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<double> fromHex(const std::string& hex)
{
    std::vector<double> values(hex.size() / 16);
    auto* bytes = reinterpret_cast<unsigned char*>(values.data());
    for (size_t k = 0; k < values.size() * sizeof(double); ++k)
        bytes[k] = static_cast<unsigned char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    return values;
}

TEST(ResultsCutShort, AMatFileKilledAtAnyWriteLoadsWithTheReadmeSnippet)
{
    if (!straceWorks()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it) or cannot trace here";
    const std::vector<std::string> folders = killAtEveryWrite("run.mat");
    ASSERT_GE(folders.size(), 2u);
    const std::map<std::string, SnippetRead> reads = readWithReadmeSnippet(folders);
    const SnippetRead& full = reads.at(folders.back());
    ASSERT_EQ(full.status, "ok") << full.error;
    ASSERT_EQ(full.columns, kColumns);
    ASSERT_GE(full.rows, 8);
    EXPECT_EQ(full.names.substr(0, 10), "time,x[0],");

    // Every kill leaves no file, or one with a whole number of the complete
    // run's rows; later kills never leave fewer.
    std::vector<int> left(static_cast<size_t>(full.rows) + 1, 0);
    int previous = -1;  // rows left by the kill before; -1 while none left a file
    for (size_t k = 0; k + 1 < folders.size(); ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k + 1));
        const SnippetRead& r = reads.at(folders[k]);
        if (r.status == "missing") {
            // Its head was not complete: at most the temporary file is left.
            EXPECT_EQ(previous, -1);
            const std::vector<std::string> names = filesIn(folders[k]);
            EXPECT_LE(names.size(), 1u);
            for (const std::string& name : names) EXPECT_TRUE(isTemporaryName(name)) << name;
            continue;
        }
        ASSERT_EQ(r.status, "ok") << r.error;
        EXPECT_EQ(r.columns, kColumns);
        EXPECT_EQ(r.names, full.names);
        ASSERT_LE(r.rows, full.rows);
        EXPECT_GE(r.rows, previous);
        ASSERT_EQ(r.hex.size(), static_cast<size_t>(r.rows) * kRowBytes * 2);
        EXPECT_EQ(r.hex, full.hex.substr(0, r.hex.size()));
        EXPECT_EQ(filesIn(folders[k]), std::vector<std::string>{"run.mat"});
        ++left[static_cast<size_t>(r.rows)];
        previous = r.rows;
    }
    for (size_t rows = 0; rows < left.size(); ++rows) EXPECT_GT(left[rows], 0) << "no kill left " << rows << " rows";
    RecordProperty("kill_points", static_cast<int>(folders.size()) - 1);

    // Killed as the complete head takes the file's name.
    const std::string folder = folderFor("rename");
    std::vector<std::string> args = {"/usr/bin/strace", "-o", "/dev/null", "-f", "-e",
                                     "inject=rename,renameat,renameat2:signal=KILL:when=1"};
    for (const std::string& a : shortRun(folder + "/run.mat")) args.push_back(a);
    const Outcome o = runToEnd(args);
    EXPECT_TRUE(o.signal == SIGKILL || (o.exited && o.code == 128 + SIGKILL)) << o.code << " " << o.err;
    const std::vector<std::string> names = filesIn(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(isTemporaryName(names[0])) << names[0];
}

TEST(ResultsCutShort, AMatFileWithAnyWriteFailingIsCutBackToItsCountedRows)
{
    if (!straceWorks()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it) or cannot trace here";
    if (kSanitizedHost) GTEST_SKIP() << "the sanitizers' own writes would take the failures";
    const FaultRuns runs = failEveryWrite("run.mat");
    ASSERT_GE(runs.folders.size(), 2u);
    const std::map<std::string, SnippetRead> reads = readWithReadmeSnippet(runs.folders);
    const SnippetRead& full = reads.at(runs.folders.back());
    ASSERT_EQ(full.status, "ok") << full.error;
    const long head = full.size - full.rows * kRowBytes;
    std::vector<int> left(static_cast<size_t>(full.rows) + 1, 0);
    for (size_t k = 0; k + 1 < runs.folders.size(); ++k) {
        SCOPED_TRACE("write " + std::to_string(k + 1) + " failed");
        const SnippetRead& r = reads.at(runs.folders[k]);
        if (r.status == "missing") {
            // The head could not be written: neither file stays.
            EXPECT_TRUE(filesIn(runs.folders[k]).empty());
            continue;
        }
        // Nothing after the counted rows, also when the rewrite of the count
        // was the write that failed.
        ASSERT_EQ(r.status, "ok") << r.error;
        EXPECT_EQ(r.size, head + r.rows * kRowBytes);
        EXPECT_EQ(r.names, full.names);
        EXPECT_EQ(r.hex, full.hex.substr(0, r.hex.size()));
        ++left[static_cast<size_t>(r.rows)];
    }
    for (size_t rows = 0; rows < left.size(); ++rows) EXPECT_GT(left[rows], 0) << "no failure left " << rows << " rows";
    RecordProperty("failure_points", static_cast<int>(runs.folders.size()) - 1);
}

TEST(ResultsCutShort, ACsvFileKilledAtAnyWriteEndsWithAWholeLine)
{
    if (!straceWorks()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it) or cannot trace here";
    const std::vector<std::string> folders = killAtEveryWrite("run.csv");
    ASSERT_GE(folders.size(), 2u);
    const std::string full = readFile(folders.back() + "/run.csv");
    const long lines = countLines(full);
    ASSERT_GE(lines, 9);  // the header and the rows
    std::vector<int> left(static_cast<size_t>(lines) + 1, 0);
    long previous = 0;
    for (size_t k = 0; k + 1 < folders.size(); ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k + 1));
        const std::string text = readFile(folders[k] + "/run.csv");
        EXPECT_EQ(full.compare(0, text.size(), text), 0);
        EXPECT_TRUE(text.empty() || text.back() == '\n') << text.substr(text.rfind('\n') + 1);
        EXPECT_GE(countLines(text), previous);
        previous = countLines(text);
        ++left[static_cast<size_t>(previous)];
    }
    // All but the complete file (its last write is its last line).
    for (size_t n = 0; n + 1 < left.size(); ++n) EXPECT_GT(left[n], 0) << "no kill left " << n << " lines";
    RecordProperty("kill_points", static_cast<int>(folders.size()) - 1);
}

TEST(ResultsCutShort, ACsvFileWithAnyWriteFailingIsCutBackToItsWholeLines)
{
    if (!straceWorks()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it) or cannot trace here";
    if (kSanitizedHost) GTEST_SKIP() << "the sanitizers' own writes would take the failures";
    const FaultRuns runs = failEveryWrite("run.csv");
    ASSERT_GE(runs.folders.size(), 2u);
    const std::string full = readFile(runs.folders.back() + "/run.csv");
    // The write of line n fails: the lines before it stay, and no later one
    // follows.
    for (size_t k = 0; k + 1 < runs.folders.size(); ++k) {
        SCOPED_TRACE("write " + std::to_string(k + 1) + " failed");
        const std::string text = readFile(runs.folders[k] + "/run.csv");
        EXPECT_EQ(countLines(text), static_cast<long>(k));
        EXPECT_EQ(full.compare(0, text.size(), text), 0);
        EXPECT_TRUE(text.empty() || text.back() == '\n');
    }
    EXPECT_EQ(countLines(full), static_cast<long>(runs.folders.size()) - 1);
}

// The complete short run's files: the MAT file's head (all of it but its
// rows) and the CSV.
struct Reference {
    std::string folder;
    SnippetRead mat;
    long matHead = 0;
    std::string csv;
};

Reference referenceRun()
{
    Reference r;
    r.folder = folderFor("reference");
    const Outcome mat = runToEnd(shortRun(r.folder + "/run.mat"));
    const Outcome csv = runToEnd(shortRun(r.folder + "/run.csv"));
    EXPECT_TRUE(mat.exited && mat.code == 0) << mat.err;
    EXPECT_TRUE(csv.exited && csv.code == 0) << csv.err;
    r.mat = readWithReadmeSnippet({r.folder}).at(r.folder);
    EXPECT_EQ(r.mat.status, "ok") << r.mat.error;
    r.matHead = r.mat.size - r.mat.rows * kRowBytes;
    r.csv = readFile(r.folder + "/run.csv");
    return r;
}

// A long run, stopped by a signal (and by a second one at once, while it
// stops) a random time after it began writing its results.
struct StopCase {
    const char* what;
    int first;
    int second;  // 0: none
    std::vector<std::string> solver;
    const char* fileName;
};

const std::vector<std::string> longCvode = {"--stop-time=1e7", "--output-interval=1"};
const std::vector<std::string> longEuler = {"--solver=euler", "--step-size=0.01", "--stop-time=9e5",
                                            "--output-interval=1"};
const std::vector<std::string> longRk4 = {"--solver=rk4", "--step-size=0.01", "--stop-time=9e5",
                                          "--output-interval=1"};

TEST(ResultsCutShort, AStopSignalEndsTheRunWithWholeRowsTerminateAndOneLine)
{
    const StopCase cases[] = {
        {"Ctrl-C, CVODE, MAT", SIGINT, 0, longCvode, "run.mat"},
        {"SIGTERM, CVODE, CSV", SIGTERM, 0, longCvode, "run.csv"},
        {"SIGHUP, Euler, MAT", SIGHUP, 0, longEuler, "run.mat"},
        {"SIGTERM, Runge-Kutta, CSV", SIGTERM, 0, longRk4, "run.csv"},
        {"Ctrl-C twice, CVODE, MAT", SIGINT, SIGINT, longCvode, "run.mat"},
        {"SIGTERM then Ctrl-C, Euler, CSV", SIGTERM, SIGINT, longEuler, "run.csv"},
    };
    constexpr int kRunsPerCase = 3;
    constexpr int kLongestDelayMs = 100;
    const Reference reference = referenceRun();
    const std::string header = reference.csv.substr(0, reference.csv.find('\n') + 1);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, kLongestDelayMs);

    std::vector<std::string> matFolders;
    std::vector<double> matStops;
    int n = 0;
    for (const StopCase& c : cases) {
        for (int run = 0; run < kRunsPerCase; ++run) {
            const int delay = delayMs(random);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(delay) + " ms");
            const std::string folder = folderFor("stop" + std::to_string(++n));
            const std::string results = folder + "/" + c.fileName;
            std::vector<std::string> args = {PLOVIX_SIM};
            args.insert(args.end(), c.solver.begin(), c.solver.end());
            args.push_back("--output-file=" + results);
            args.push_back("--log-calls=" + folder + "/trace");
            args.push_back(PLOVIX_WHOLE_BLOCK);
            const Child child = start(args);
            // The handlers are in place before the results file is opened.
            const Clock::time_point deadline = Clock::now() + kStartTimeout;
            while (running(child) && Clock::now() < deadline && !(fs::exists(results) && fs::file_size(results) > 0))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ASSERT_TRUE(running(child)) << "the run ended before the signal";
            kill(child.pid, c.first);
            if (c.second) kill(child.pid, c.second);
            const Outcome o = finish(child);

            const std::string trace = readFile(folder + "/trace");
            std::vector<std::string> errLines = splitLines(o.err);
            double stoppedAt = 0.0;
            if (c.second == 0) {
                // One line with the time reached; terminate called, once, last.
                EXPECT_TRUE(o.exited) << o.signal;
                EXPECT_EQ(o.code, 128 + c.first);
                ASSERT_EQ(errLines.size(), 1u) << o.err;
                const std::string said = std::string("plovix-sim: interrupted by ") + signalName(c.first) + " at t = ";
                ASSERT_EQ(errLines[0].rfind(said, 0), 0u) << errLines[0];
                const std::string time = errLines[0].substr(said.size());
                const size_t terminate = trace.find("call Terminate t=");
                ASSERT_NE(terminate, std::string::npos) << trace.substr(trace.size() - std::min<size_t>(trace.size(), 300));
                EXPECT_EQ(trace.find("call Terminate", terminate + 1), std::string::npos);
                EXPECT_EQ(trace.find("\ncall ", terminate), std::string::npos);
                // At the time the message gives (to its 16 digits).
                stoppedAt = std::strtod(trace.c_str() + terminate + 17, nullptr);
                EXPECT_EQ(formatTime(stoppedAt), time);
            } else {
                // Stopped by one, or ended by the other as a kill ends it
                // (two signals pending at once come in the order of their
                // numbers).
                const int said = o.exited ? o.code - 128 : o.signal;
                EXPECT_TRUE(said == c.first || said == c.second) << o.code << " " << o.signal;
                stoppedAt = 1e300;
            }
            EXPECT_EQ(filesIn(folder).size(), 2u);  // the results and the trace

            if (c.fileName == std::string("run.csv")) {
                const std::string csv = readFile(results);
                ASSERT_EQ(csv.compare(0, header.size(), header), 0);
                EXPECT_EQ(csv.back(), '\n');
                const Results table = parseResults(csv);  // checks each row's field count
                // A stopped run has written its first row; one ended by the
                // second signal as a kill ends it may hold the header alone.
                if (c.second == 0) ASSERT_FALSE(table.rows.empty());
                for (size_t i = 1; i < table.rows.size(); ++i) ASSERT_GE(table.rows[i][0], table.rows[i - 1][0]);
                // Both rounded to 16 digits.
                if (!table.rows.empty())
                    EXPECT_LE(table.rows.back()[0], std::strtod(formatTime(stoppedAt).c_str(), nullptr));
            } else {
                matFolders.push_back(folder);
                matStops.push_back(c.second == 0 ? stoppedAt : -1.0);
            }
        }
    }

    const std::map<std::string, SnippetRead> reads = readWithReadmeSnippet(matFolders);
    for (size_t k = 0; k < matFolders.size(); ++k) {
        SCOPED_TRACE(matFolders[k]);
        const SnippetRead& r = reads.at(matFolders[k]);
        ASSERT_EQ(r.status, "ok") << r.error;
        EXPECT_EQ(r.columns, kColumns);
        EXPECT_EQ(r.names, reference.mat.names);
        // A stopped run has written its first row (one killed by the second
        // signal maybe none) and leaves nothing after its counted rows.
        if (matStops[k] >= 0) ASSERT_GE(r.rows, 1);
        if (matStops[k] >= 0) {
            EXPECT_EQ(r.size, reference.matHead + r.rows * kRowBytes);
        }
        const std::vector<double> data = fromHex(r.hex);
        for (int i = 1; i < r.rows; ++i) ASSERT_GE(data[static_cast<size_t>(i) * kColumns], data[static_cast<size_t>(i - 1) * kColumns]);
        if (matStops[k] >= 0) {
            EXPECT_LE(data[static_cast<size_t>(r.rows - 1) * kColumns], matStops[k]);
        }
    }
    RecordProperty("runs", n);
}

// The short run with a limit on the size of the files it writes, at and
// around the ends of the head and of rows: the file keeps the whole rows
// that fit.
TEST(ResultsCutShort, AFileSizeLimitCutsTheResultsBackToTheirWholeRows)
{
    const Reference reference = referenceRun();
    const long head = reference.matHead;
    const long size = reference.mat.size;
    const long limits[] = {0,    100,  head - 1,  head,          head + 1,     head + kRowBytes - 1,
                           head + kRowBytes, head + 2 * kRowBytes + 100, size - 1, size};
    std::vector<std::string> folders;
    for (long limit : limits) {
        SCOPED_TRACE("MAT, limit " + std::to_string(limit));
        const std::string folder = folderFor("mat" + std::to_string(limit));
        folders.push_back(folder);
        const Outcome o = runToEnd(shortRun(folder + "/run.mat"), limit);
        if (limit >= size) {
            EXPECT_TRUE(o.exited && o.code == 0) << o.err;
            continue;
        }
        // A head that does not fit even its first matrix is a file that
        // cannot be written at all (exit 2); later it fails the run.
        EXPECT_TRUE(o.exited && (o.code == 1 || (limit < head && o.code == 2))) << o.code << " " << o.err;
        EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
        EXPECT_EQ(splitLines(o.err).size(), 1u) << o.err;
    }
    const std::map<std::string, SnippetRead> reads = readWithReadmeSnippet(folders);
    for (size_t k = 0; k < folders.size(); ++k) {
        const long limit = limits[k];
        SCOPED_TRACE("MAT, limit " + std::to_string(limit));
        const SnippetRead& r = reads.at(folders[k]);
        if (limit < head) {
            EXPECT_EQ(r.status, "missing");
            EXPECT_TRUE(filesIn(folders[k]).empty());  // no temporary file left either
            continue;
        }
        ASSERT_EQ(r.status, "ok") << r.error;
        const int rows = static_cast<int>(std::min<long>((limit - head) / kRowBytes, reference.mat.rows));
        EXPECT_EQ(r.rows, rows);
        EXPECT_EQ(r.size, head + rows * kRowBytes);
        EXPECT_EQ(r.hex, reference.mat.hex.substr(0, r.hex.size()));
    }

    // The CSV: at and around line ends.
    const std::string& csv = reference.csv;
    std::vector<long> ends = {0};
    for (size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1))
        ends.push_back(static_cast<long>(at) + 1);
    const long csvLimits[] = {0, ends[1] - 1, ends[1], ends[1] + 1, ends[3] - 1, ends[3], ends[3] + 7,
                              ends.back() - 1, ends.back()};
    for (long limit : csvLimits) {
        SCOPED_TRACE("CSV, limit " + std::to_string(limit));
        const std::string folder = folderFor("csv" + std::to_string(limit));
        const Outcome o = runToEnd(shortRun(folder + "/run.csv"), limit);
        long kept = 0;
        for (long end : ends)
            if (end <= limit) kept = end;
        EXPECT_EQ(readFile(folder + "/run.csv"), csv.substr(0, static_cast<size_t>(kept)));
        if (limit >= ends.back()) {
            EXPECT_TRUE(o.exited && o.code == 0) << o.err;
        } else {
            EXPECT_TRUE(o.exited && o.code == 1) << o.code << " " << o.err;
            EXPECT_EQ(o.err, "plovix-sim: cannot write the results: File too large\n");
        }
    }
}

// A failed write ends the run at its next step, with terminate called, rather
// than simulating on to the stop time for rows that can no longer be written.
TEST(ResultsCutShort, AFailedWriteEndsTheRunAtItsNextStep)
{
    const Reference reference = referenceRun();
    for (const char* name : {"run.mat", "run.csv"}) {
        SCOPED_TRACE(name);
        const std::string folder = folderFor(std::string("stop-") + name);
        // Room for the head and two rows of a run of 10000 rows.
        const long limit = std::string(name) == "run.mat" ? reference.matHead + 2 * kRowBytes
                                                          : static_cast<long>(reference.csv.find('\n')) + 1 + 2 * 100;
        const Outcome o = runToEnd({PLOVIX_SIM, "--stop-time=100", "--output-interval=0.01", "--log-calls",
                                    "--output-file=" + folder + "/" + name, PLOVIX_WHOLE_BLOCK},
                                   limit);
        EXPECT_TRUE(o.exited && o.code == 1) << o.code;
        const size_t terminate = o.err.find("call Terminate t=");
        ASSERT_NE(terminate, std::string::npos);
        EXPECT_LT(std::strtod(o.err.c_str() + terminate + 17, nullptr), 0.1);
        const size_t reported = o.err.find("plovix-sim: cannot write the results: ");
        ASSERT_NE(reported, std::string::npos);
        EXPECT_NE(o.err.find("File too large\n", reported), std::string::npos);
        EXPECT_EQ(o.err.find("simulation failed"), std::string::npos);
    }
}

// The demo block's state grows at a constant rate, so CVODE's steps grow
// tenfold each: its second step passes tens of thousands of output times of
// a fine grid. A failed write within it ends the run at the row in hand, not
// after the step's last row.
TEST(ResultsCutShort, AFailedWriteWithinALongStepEndsTheRunAtTheRowInHand)
{
    for (const char* name : {"run.mat", "run.csv"}) {
        SCOPED_TRACE(name);
        const std::string folder = folderFor(std::string("long-step-") + name);
        // Room for the head and a few dozen rows.
        const Outcome o = runToEnd({PLOVIX_SIM, "--stop-time=100", "--output-interval=1e-5", "--log-calls",
                                    "--output-file=" + folder + "/" + name, PLOVIX_DEMO_BLOCK},
                                   3000);
        EXPECT_TRUE(o.exited && o.code == 1) << o.code << " " << o.signal;
        const size_t secondStep = o.err.find("call Update t=", o.err.find("call Update t=0 ") + 1);
        ASSERT_NE(secondStep, std::string::npos);
        const double longStepFrom = std::strtod(o.err.c_str() + secondStep + 14, nullptr);
        const size_t terminate = o.err.find("call Terminate t=");
        ASSERT_NE(terminate, std::string::npos);
        const double end = std::strtod(o.err.c_str() + terminate + 17, nullptr);
        EXPECT_GT(end, longStepFrom);
        EXPECT_LT(end, 0.01);
        EXPECT_EQ(o.err.find("call Update t=", secondStep + 1), std::string::npos);
        const size_t reported = o.err.find("plovix-sim: cannot write the results: ");
        ASSERT_NE(reported, std::string::npos);
        EXPECT_NE(o.err.find("File too large\n", reported), std::string::npos);
    }
}

// A small tmpfs that fills up during the run, in a mount namespace of this
// test's own.
TEST(ResultsCutShort, AFullDiskCutsTheResultsBackToTheirWholeRows)
{
    const std::string folder = folderFor("disk");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root with CAP_SYS_ADMIN): " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};

    const std::string complete = folderFor("complete");
    auto run = [](const std::string& results) {
        return std::vector<std::string>{PLOVIX_SIM, "--stop-time=100", "--output-interval=0.01",
                                        "--output-file=" + results, PLOVIX_WHOLE_BLOCK};
    };
    for (const char* name : {"run.mat", "run.csv"}) {
        const Outcome o = runToEnd(run(complete + "/" + name));
        ASSERT_TRUE(o.exited && o.code == 0) << o.err;
    }

    const Outcome mat = runToEnd(run(folder + "/run.mat"));
    EXPECT_TRUE(mat.exited && mat.code == 1) << mat.code << " " << mat.err;
    EXPECT_NE(mat.err.find("No space left on device"), std::string::npos) << mat.err;
    const std::map<std::string, SnippetRead> reads = readWithReadmeSnippet({folder, complete});
    const SnippetRead& cut = reads.at(folder);
    const SnippetRead& full = reads.at(complete);
    ASSERT_EQ(cut.status, "ok") << cut.error;
    ASSERT_EQ(full.status, "ok") << full.error;
    EXPECT_GT(cut.rows, 10);
    EXPECT_LT(cut.rows, full.rows);
    EXPECT_EQ(cut.size, full.size - (full.rows - cut.rows) * kRowBytes);
    EXPECT_EQ(cut.hex, full.hex.substr(0, cut.hex.size()));
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"run.mat"});
    fs::remove(folder + "/run.mat");

    const Outcome csv = runToEnd(run(folder + "/run.csv"));
    EXPECT_TRUE(csv.exited && csv.code == 1) << csv.code << " " << csv.err;
    EXPECT_EQ(csv.err, "plovix-sim: cannot write the results: No space left on device\n");
    const std::string text = readFile(folder + "/run.csv");
    const std::string fullText = readFile(complete + "/run.csv");
    EXPECT_GT(countLines(text), 10);
    EXPECT_LT(text.size(), fullText.size());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(fullText.compare(0, text.size(), text), 0);
}

}  // namespace
