// plovix-sim writing its results as a MAT level-4 file: the whole model's
// main run gives the same columns as its CSV run, read here and by scipy;
// a run killed in its middle leaves a file readable up to its last row, here
// and through the README's snippet.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "matfile/amat_open.h"
#include "readme_snippet.h"
#include "sim_runner.h"

namespace {

const std::vector<std::string> mainRun = {
    "--solver=cvode", "--output-interval=1", "--input=0=0", "--input=1=0", "--input=2=0",
    "--input=6=1",    "--input=7=1",         "--input=8=1"};

std::vector<std::string> withStop(const std::string& stop)
{
    std::vector<std::string> args = mainRun;
    args.push_back("--stop-time=" + stop);
    return args;
}

// The results file as the library reads it, through its class matrix.
struct MatResults {
    int status = -1;
    std::vector<std::string> names;
    int32_t rows = 0, columns = 0;
    std::vector<double> data;  // column-major
    double at(int32_t i, int32_t j) const { return data[static_cast<size_t>(i) + static_cast<size_t>(rows) * j]; }
};

MatResults readMat(const std::string& path)
{
    MatResults r;
    AmatInput in{};
    r.status = amatOpen(path.c_str(), "PlovixResults", "1.0", &in);
    if (r.status != 0)
        return r;
    EXPECT_EQ(in.binTrans, 1);
    AmatMatrix names{}, data{};
    names.name = const_cast<char*>("names");
    names.type = charMatrix;
    data.name = const_cast<char*>("data");
    data.type = doubleMatrix;
    r.status = amatGetMatrix(&in, &names);
    if (r.status == 0)
        r.status = amatGetMatrix(&in, &data);
    if (r.status == 0) {
        for (int32_t i = 0; i < names.nrow; ++i)
            r.names.push_back(static_cast<char**>(names.data)[i]);
        r.rows = data.nrow;
        r.columns = data.ncol;
        const double* d = static_cast<const double*>(data.data);
        r.data.assign(d, d + static_cast<size_t>(data.nrow) * data.ncol);
    }
    amatClose(&in);
    names.name = data.name = nullptr;
    amatMatrixFree(&names);
    amatMatrixFree(&data);
    return r;
}

std::string printed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.16g", v);
    return text;
}

std::string scipyDescribe(const std::string& path)
{
    const std::string command = "/usr/bin/python3 " PLOVIX_MAT4_PEERS "/scipy_mat4.py describe '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    return out;
}

// scipy's view of the data matrix: its shape and its elements as hex.
std::string scipyData(const std::string& path, int* nrow, int* ncol)
{
    std::istringstream lines(scipyDescribe(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, kind, r, c, hex;
        std::getline(fields, name, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, r, '\t');
        std::getline(fields, c, '\t');
        std::getline(fields, hex, '\t');
        if (name == "data") {
            EXPECT_EQ(kind, "f8");
            *nrow = std::stoi(r);
            *ncol = std::stoi(c);
            return hex;
        }
    }
    ADD_FAILURE() << "scipy finds no data matrix in " << path;
    return {};
}

std::string hexOf(const double* v, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto* p = reinterpret_cast<const unsigned char*>(v);
    for (size_t k = 0; k < n * sizeof(double); ++k) {
        s += digits[p[k] >> 4];
        s += digits[p[k] & 15];
    }
    return s;
}

// The data matrix row after row (what the file stores and scipy shows
// column after column).
std::string rowAfterRowHex(const MatResults& m, int32_t rows)
{
    std::vector<double> v;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < m.columns; ++j)
            v.push_back(m.at(i, j));
    return hexOf(v.data(), v.size());
}

TEST(MatResults, WholeModelColumnsEqualTheCsvRun)
{
    std::vector<std::string> csvArgs = withStop("900");
    csvArgs.push_back(PLOVIX_WHOLE_BLOCK);
    const SimRun csv = runSim(csvArgs, true, "csv");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::string matPath = scratchPath(".mat");
    std::vector<std::string> args = withStop("900");
    args.push_back("--output-file=" + matPath);
    args.push_back(PLOVIX_WHOLE_BLOCK);
    const SimRun mat = runSim(args, false, "mat");
    ASSERT_EQ(mat.exitCode, 0) << mat.err;
    EXPECT_EQ(mat.out, "");  // nothing on standard output: the results are in the file

    const Results table = parseResults(csv.csv);
    const MatResults m = readMat(matPath);
    ASSERT_EQ(m.status, 0) << messageBuffer;
    ASSERT_EQ(m.names.size(), table.header.size());
    for (size_t c = 0; c < table.header.size(); ++c)
        EXPECT_EQ("\"" + m.names[c] + "\"", table.header[c]);
    ASSERT_EQ(m.rows, static_cast<int32_t>(table.rows.size()));
    ASSERT_EQ(m.columns, static_cast<int32_t>(table.header.size()));
    ASSERT_GT(m.rows, 900);
    // Each value of the file, printed as the CSV prints it, is the CSV's text.
    long differences = 0;
    for (int32_t i = 0; i < m.rows; ++i)
        for (int32_t j = 0; j < m.columns; ++j)
            if (printed(m.at(i, j)) != table.text[i][j] && ++differences < 5)
                ADD_FAILURE() << "row " << i << " column " << j << ": " << printed(m.at(i, j)) << " in the file, "
                              << table.text[i][j] << " in the CSV";
    EXPECT_EQ(differences, 0);

    // scipy reads the same doubles (transposed: a column per output time).
    int nrow = 0, ncol = 0;
    const std::string hex = scipyData(matPath, &nrow, &ncol);
    EXPECT_EQ(nrow, m.columns);
    EXPECT_EQ(ncol, m.rows);
    EXPECT_EQ(hex, rowAfterRowHex(m, m.rows));
}

TEST(MatResults, KilledRunLeavesAFileReadableUpToItsLastRow)
{
    // run.mat, as the README's snippet reads it.
    const std::string folder = scratchPath("_killed");
    std::filesystem::create_directories(folder);
    const std::string matPath = folder + "/run.mat";
    std::remove(matPath.c_str());
    std::vector<std::string> args = withStop("40000");
    args.push_back("--output-file=" + matPath);
    args.push_back(PLOVIX_WHOLE_BLOCK);
    std::vector<char*> argv;
    std::string program = PLOVIX_SIM;
    argv.push_back(program.data());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Kill it once it has written some rows, while it runs.
    MatResults partial;
    bool running = true;
    for (int tries = 0; tries < 20000 && running; ++tries) {
        partial = readMat(matPath);
        if (partial.status == 0 && partial.rows >= 50)
            break;
        int status = 0;
        running = waitpid(pid, &status, WNOHANG) == 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(running) << "the run ended before it could be killed";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const MatResults cut = readMat(matPath);
    ASSERT_EQ(cut.status, 0) << messageBuffer;
    ASSERT_GE(cut.rows, 50);
    EXPECT_EQ(cut.columns, 31);
    EXPECT_EQ(cut.names.front(), "time");
    // The kill may have come between a row and its count: the snippet reads
    // the counted rows.
    const SnippetRead peer = readWithReadmeSnippet({folder}).at(folder);
    ASSERT_EQ(peer.status, "ok") << peer.error;
    EXPECT_EQ(peer.columns, 31);
    EXPECT_EQ(peer.rows, cut.rows);
    EXPECT_EQ(peer.names.substr(0, 5), "time,");
    EXPECT_EQ(peer.hex, rowAfterRowHex(cut, cut.rows));

    // The rows written are those of the complete run.
    const std::string fullPath = scratchPath("_full.mat");
    std::vector<std::string> fullArgs = withStop("40000");
    fullArgs.push_back("--output-file=" + fullPath);
    fullArgs.push_back(PLOVIX_WHOLE_BLOCK);
    const SimRun full = runSim(fullArgs, false, "full");
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const MatResults complete = readMat(fullPath);
    ASSERT_EQ(complete.status, 0);
    ASSERT_GT(complete.rows, cut.rows);
    for (int32_t i = 0; i < cut.rows; ++i)
        for (int32_t j = 0; j < cut.columns; ++j)
            ASSERT_EQ(printed(cut.at(i, j)), printed(complete.at(i, j))) << i << "," << j;
    EXPECT_EQ(rowAfterRowHex(cut, cut.rows), rowAfterRowHex(complete, cut.rows));
}

TEST(MatResults, UnwritableFileIsAUsageError)
{
    std::vector<std::string> args = withStop("10");
    args.push_back("--output-file=" + scratchDir() + "missing/x.mat");
    args.push_back(PLOVIX_WHOLE_BLOCK);
    const SimRun run = runSim(args, false, "missing");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot write '" + scratchDir() + "missing/x.mat': No such file or directory"),
              std::string::npos)
        << run.err;
}

}  // namespace
