// MAT level-4 files against two readers and writers nobody here wrote:
// scipy.io (loadmat and savemat with format '4', through peers/scipy_mat4.py
// under /usr/bin/python3) and matio (in MAT level-4 mode). Files they write
// are read here exactly; files written here they read exactly; a row-wise
// file is read by scipy after every row and after its writer was killed.
#include <gtest/gtest.h>
#include <matio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "matfile/amat_open.h"
#include "matfile/amat_writer.h"
#include "matfile/matrix_reader.h"
#include "matfile/row_writer.h"
#include "mat4_test_support.h"

namespace {

// Two hex digits per byte, high half first, in memory order. Comparing these strings compares bit
// patterns, so NaN equals an identical NaN and -0.0 differs from 0.0, which == on doubles would
// get wrong. With n of 0 the data is not touched and the result is empty, as for a matrix without
// elements.
std::string hexOf(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < n; ++k) {
        s += digits[p[k] >> 4];
        s += digits[p[k] & 15];
    }
    return s;
}

// What scipy.io.loadmat finds in a file.
struct PeerMatrix {
    // One of "i4", "f4", "f8" and "char" as asPeer writes it; both sides have to use the same
    // words, since expectSame compares them as text.
    std::string kind;
    int nrow = 0;
    int ncol = 0;
    std::string data;  // hex, column-major; char: the rows' hex, comma-separated
};

// The arguments reach a shell as they stand, so callers put single quotes around paths. Returns
// what the script printed; a script that ends with a nonzero status fails the running test, yet
// its output is still returned. If the pipe cannot be opened, the result is empty and the caller's
// own checks have to notice.
std::string runPeer(const std::string& arguments)
{
    const std::string command = "/usr/bin/python3 " PLOVIX_MAT4_PEERS "/scipy_mat4.py " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    size_t n;
    // Output is drained to its end before pclose, so a script that prints more than a pipe holds
    // can finish and give its real exit status.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// Takes one line per matrix with five fields separated by tabs: name, kind, rows, columns, data.
// The map is ordered by name, not by place in the file, and a repeated name keeps its last line.
// An empty data field leaves data empty, but a row or column count that is not a number makes
// std::stoi throw.
std::map<std::string, PeerMatrix> scipyDescribe(const std::string& file)
{
    std::map<std::string, PeerMatrix> result;
    std::istringstream lines(runPeer("describe '" + file + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, nrow, ncol;
        PeerMatrix m;
        std::getline(fields, name, '\t');
        std::getline(fields, m.kind, '\t');
        std::getline(fields, nrow, '\t');
        std::getline(fields, ncol, '\t');
        std::getline(fields, m.data, '\t');
        m.nrow = std::stoi(nrow);
        m.ncol = std::stoi(ncol);
        result[name] = m;
    }
    return result;
}

// A matrix read here, in the peer's terms.
PeerMatrix asPeer(const AmatMatrix& m)
{
    PeerMatrix p;
    p.nrow = m.nrow;
    p.ncol = m.ncol;
    // Widened before multiplying, so the product is not formed in 32 bits.
    const size_t count = static_cast<size_t>(m.nrow) * static_cast<size_t>(m.ncol);
    switch (m.type) {
    // Integer, float and plain double matrices lie in one block, already column-major, so the
    // block is dumped whole.
    case integerMatrix: p.kind = "i4"; p.data = hexOf(m.data, count * 4); break;
    case realMatrix: p.kind = "f4"; p.data = hexOf(m.data, count * 4); break;
    case doubleMatrix: p.kind = "f8"; p.data = hexOf(m.data, count * 8); break;
    case doubleRowMatrix: {
        p.kind = "f8";
        // Here data is an array of row pointers, not a block of elements. Columns run in the outer
        // loop to give the column-major order of the other kinds: for 2 x 3, [0][0], [1][0],
        // [0][1], [1][1], [0][2], [1][2].
        auto* const* rows = static_cast<double* const*>(m.data);
        for (int32_t j = 0; j < m.ncol; ++j)
            for (int32_t i = 0; i < m.nrow; ++i)
                p.data += hexOf(&rows[i][j], 8);
        break;
    }
    case charMatrix: {
        p.kind = "char";
        auto* const* rows = static_cast<char* const*>(m.data);
        for (int32_t i = 0; i < m.nrow; ++i) {
            if (i)
                p.data += ",";
            // A null row counts as an empty one. Rows end at their terminator and are not padded
            // here, so a caller comparing with a padded file has to supply the blanks itself.
            const char* row = rows[i] ? rows[i] : "";
            p.data += hexOf(row, std::strlen(row));
        }
        break;
    }
    }
    return p;
}

// Uses EXPECT throughout, so a mismatch in kind or size does not hide a mismatch in the data.
void expectSame(const PeerMatrix& peer, const PeerMatrix& here)
{
    EXPECT_EQ(peer.kind, here.kind);
    EXPECT_EQ(peer.nrow, here.nrow);
    EXPECT_EQ(peer.ncol, here.ncol);
    EXPECT_EQ(peer.data, here.data);
}

// The char rows of a peer with the blanks of their pad taken off, as a read
// with strip 1 gives them.
PeerMatrix stripped(PeerMatrix p)
{
    std::string out, row;
    std::istringstream rows(p.data);
    bool first = true;
    int longest = 0;
    while (std::getline(rows, row, ',')) {
        // A character is two hex digits, so taking two at a time from the end stays on character
        // borders. "326e64202020" becomes "326e64", and a row of blanks alone becomes empty but
        // keeps its place between the commas.
        while (row.size() >= 2 && row.substr(row.size() - 2) == "20")
            row.resize(row.size() - 2);
        // The column count after stripping is the longest remaining row, in characters: "first
        // row" has 18 digits and gives 9.
        longest = std::max(longest, static_cast<int>(row.size() / 2));
        out += (first ? "" : ",") + row;
        first = false;
    }
    p.data = out;
    p.ncol = longest;
    return p;
}

// Adds a subfolder for the files scipy writes, and helpers that read a whole file through the
// fixture's input. The matrices readAll returns belong to the test, which hands them to release.
class Mat4Peers : public Mat4Test {
protected:
    std::string scipyFiles;

    void SetUp() override
    {
        // The base set-up comes first because the subfolder's path is built on its folder.
        Mat4Test::SetUp();
        scipyFiles = folder + "/scipy";
        ASSERT_EQ(mkdir(scipyFiles.c_str(), 0700), 0);
    }

    void TearDown() override
    {
        std::system(("rm -rf '" + scipyFiles + "'").c_str());
        Mat4Test::TearDown();
    }

    // Every matrix of a file, read here with "NoClass".
    std::vector<AmatMatrix> readAll(const std::string& file, int strip = 1)
    {
        std::vector<AmatMatrix> all;
        // The fixture's one input is reused, so whatever it has open is closed before the next
        // file.
        amatClose(&in);
        EXPECT_EQ(amatOpen(file.c_str(), "NoClass", nullptr, &in), 0) << message();
        for (;;) {
            // A fresh, zeroed matrix for each round: the vector keeps the pointers of the last
            // one, so its struct must not be filled again.
            AmatMatrix m{};
            int status = amatGetMatrixCore(&in, &m, 0, nullptr, strip);
            if (status != 0) {
                // Status 3 is the expected end of the file. Another nonzero status fails the test,
                // but the matrices read so far are still returned.
                EXPECT_EQ(status, 3) << message();
                break;
            }
            all.push_back(m);
        }
        amatClose(&in);
        return all;
    }

    // Frees what the matrices point to but leaves the vector's elements in place, so they must not
    // be used afterwards.
    static void release(std::vector<AmatMatrix>& all)
    {
        for (AmatMatrix& m : all)
            amatMatrixFree(&m);
    }
};

// Each file holds a single matrix, and scipy's own account of it is the reference. Text is
// compared twice: with the pad stripped from both sides, then with strip 0 against the rows as
// scipy gives them.
TEST_F(Mat4Peers, FilesWrittenByScipyReadExactly)
{
    runPeer("write '" + scipyFiles + "'");
    for (const char* name : {"D", "F", "I", "row", "col", "E", "S", "T", "nnnnnnnnnn"}) {
        SCOPED_TRACE(name);
        const std::string file = scipyFiles + "/scipy_" + name + ".mat";
        const auto peer = scipyDescribe(file);
        // Has to be an ASSERT, since the next line dereferences begin().
        ASSERT_EQ(peer.size(), 1u);
        const auto& [peerName, peerMatrix] = *peer.begin();
        auto all = readAll(file);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].name, peerName);
        if (peerMatrix.kind == "char") {
            expectSame(stripped(peerMatrix), asPeer(all[0]));
            auto kept = readAll(file, 0);  // strip 0: the blanks of the pad stay
            expectSame(peerMatrix, asPeer(kept[0]));
            release(kept);
        } else {
            expectSame(peerMatrix, asPeer(all[0]));
        }
        release(all);
    }
    // A required name compares the first 100 characters of a longer one.
    openBytes(readFile(scipyFiles + "/scipy_nnnnnnnnnn.mat"));
    ReadMatrix r;
    std::string hundred(100, 'n');
    // A name set before the call is a requirement on the matrix to be read, not a place for the
    // result.
    r.m.name = hundred.data();
    r.status = amatGetMatrix(&in, &r.m);
    // The characters belong to the std::string, so the pointer is taken out of r before anything
    // else uses or drops r.
    r.m.name = nullptr;
    EXPECT_EQ(r.status, 0) << message();
    EXPECT_EQ(r.at(0, 0), 42.0);
}

TEST_F(Mat4Peers, WhatCannotBeReadIsRefused)
{
    runPeer("write '" + scipyFiles + "'");
    const std::pair<const char*, const char*> cases[] = {
        {"int16", "Wrong precision flag (= 3) of numeric matrix \"A\""},
        {"uint8", "Wrong precision flag (= 5) of numeric matrix \"A\""},
        {"sparse", "Wrong type flag (= 2) of matrix \"A\""},
    };
    for (const auto& [file, text] : cases) {
        openBytes(readFile(scipyFiles + "/scipy_" + file + ".mat"));
        ReadMatrix r;
        r.status = amatGetMatrix(&in, &r.m);
        EXPECT_EQ(r.status, 4);
        // rfind with position 0 yields 0 only when the message starts with the text; whatever
        // follows it is left open.
        EXPECT_EQ(message().rfind(text, 0), 0u) << message();
    }
}

// The smallest int32 is written as a difference because 2147483648 does not fit in an int.
int32_t someInts[] = {1, -2147483647 - 1, 2147483647, 0, -5, 6};
// Values that a detour through text or rounding would spoil: a denormal, the largest float and a
// negative zero.
float someFloats[] = {0.1f, -3.5f, 1.0e-40f, 3.4028235e38f, -0.0f, 7.0f};
double someDoubles[] = {0.1, -0.0, 4.9e-324, 1.7976931348623157e308, NAN, -INFINITY};
// The same 2 x 3 values as someDoubles, held by rows: its elements 0, 2 and 4 are rowA, and 1, 3
// and 5 are rowB. Both forms must therefore give the same bytes in a file.
double rowA[] = {0.1, 4.9e-324, NAN};
double rowB[] = {-0.0, 1.7976931348623157e308, -INFINITY};
double* someRows[] = {rowA, rowB};
char textA[] = "first row";
char textB[] = "2nd";
// The null in the middle stands for an empty row; in a file it comes out as nine blanks, the width
// of "first row".
char* someText[] = {textA, nullptr, textB};
char nI[] = "ints", nF[] = "floats", nD[] = "doubles", nR[] = "rows", nT[] = "text";

// The order matters: tests pick samples[2] and samples[4] by index, and the matio test reads the
// file in this sequence. The text has 0 columns here because its width in the file comes from its
// longest row.
const AmatMatrix samples[] = {
    {nI, 2, 3, integerMatrix, someInts, 0, 0},     {nF, 2, 3, realMatrix, someFloats, 0, 0},
    {nD, 2, 3, doubleMatrix, someDoubles, 0, 0},   {nR, 2, 3, doubleRowMatrix, someRows, 2, 2},
    {nT, 3, 0, charMatrix, someText, 0, 0},
};

TEST_F(Mat4Peers, FilesWrittenHereReadExactlyByScipy)
{
    for (int withClass : {0, 1}) {
        const std::string file = path(withClass ? "class.mat" : "plain.mat");
        AmatOutput out{};
        ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, withClass ? "MyClass" : nullptr, "1.0",
                              nullptr, &out),
                  0);
        for (const AmatMatrix& m : samples)
            ASSERT_EQ(amatPut(&out, m), 0) << message();
        amatPutClose(&out);
        auto peer = scipyDescribe(file);
        // The class matrix "Aclass" is the sixth, present only when a class name was given.
        ASSERT_EQ(peer.size(), withClass ? 6u : 5u);
        for (const AmatMatrix& m : samples) {
            SCOPED_TRACE(m.name);
            PeerMatrix here = asPeer(m);
            if (m.type == charMatrix) {
                // Rows padded with blanks to the longest.
                here.ncol = 9;
                here.data = hexOf("first row", 9) + "," + hexOf("         ", 9) + "," + hexOf("2nd      ", 9);
            }
            // A name missing from the map makes operator[] add an empty entry, so a lost matrix
            // shows as a mismatch.
            expectSame(peer[m.name], here);
        }
        if (withClass) {
            // Four rows: class, version, the third left blank by the null argument, and the
            // storage form. "binNormal" is the longest with 9 characters, so the others are padded
            // to 9.
            EXPECT_EQ(peer["Aclass"].data, hexOf("MyClass  ", 9) + "," + hexOf("1.0      ", 9) + "," +
                                               hexOf("         ", 9) + "," + hexOf("binNormal", 9));
        }
    }
}

TEST_F(Mat4Peers, TransposedFileIsTheTransposeToScipy)
{
    const std::string file = path("trans.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binTrans, "MyClass", nullptr, nullptr, &out), 0);
    ASSERT_EQ(amatPut(&out, samples[2]), 0);
    ASSERT_EQ(amatPut(&out, samples[4]), 0);
    amatPutClose(&out);
    auto peer = scipyDescribe(file);
    // The class matrix untransposed, the others transposed.
    EXPECT_EQ(peer["Aclass"].nrow, 4);
    // Takes the last row, after the final comma. "binTrans" has 8 characters against 7 in
    // "MyClass", so it sets the width and carries no pad.
    EXPECT_EQ(peer["Aclass"].data.substr(peer["Aclass"].data.rfind(',') + 1), hexOf("binTrans", 8));
    const PeerMatrix& d = peer["doubles"];
    EXPECT_EQ(d.nrow, 3);
    EXPECT_EQ(d.ncol, 2);
    // Column-major of the transpose is row after row of the original.
    std::string rowAfterRow;
    // Element (i, j) of the 2 x 3 original is at i + 2 * j, so the indices run 0, 2, 4, 1, 3, 5.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            rowAfterRow += hexOf(&someDoubles[i + 2 * j], 8);
    EXPECT_EQ(d.data, rowAfterRow);
    EXPECT_EQ(peer["text"].nrow, 9);
    EXPECT_EQ(peer["text"].ncol, 3);
}

// The writer in a process of its own: it appends a row each time it is told
// to, and is killed in the middle of its run.
TEST_F(Mat4Peers, RowWiseFileReadByScipyAfterEveryRowAndAfterTheWriterWasKilled)
{
    const std::string file = path("growing.mat");
    // go carries one byte per row asked for, and done one byte per answer: 'r' when the step
    // succeeded, 'x' when it failed. The writer thus stands still while scipy reads the file.
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    // Shared by both processes through the fork, so the parent can work out each row without being
    // sent it.
    auto value = [](int i, int j) { return i + j / 8.0 + (j == 2 ? 1e-300 : 0.0); };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AmatOutput out{};
        char ok = 'r';
        if (amatPutOpen(file.c_str(), binaryFormat, binTrans, "Results", "1.0", nullptr, &out) != 0 ||
            amatPutRinit(&out, "results", 3, doubleMatrix) != 0)
            ok = 'x';
        // The first answer comes before any row, so the parent can check the file while it has 0
        // rows.
        if (write(done[1], &ok, 1) != 1)
            _exit(2);
        for (int i = 0; i < 1000; ++i) {
            char c;
            if (read(go[0], &c, 1) != 1)
                _exit(3);
            const double row[] = {value(i, 0), value(i, 1), value(i, 2)};
            // The answer goes out only after the row call has returned. The parent then looks at
            // the file while it is still open in the child, so a row kept back in a buffer would
            // be missed.
            ok = amatPutRdouble(&out, row) == 0 ? 'r' : 'x';
            if (write(done[1], &ok, 1) != 1)
                _exit(4);
        }
        // _exit skips the exit handlers and stream flushing inherited from the test process. The
        // codes 2, 3 and 4 tell which pipe operation failed.
        _exit(0);
    }
    close(go[0]);
    // With the parent's copy of the writing end closed, a child that dies makes the read on
    // done[0] return 0 instead of waiting forever.
    close(done[1]);
    auto expectRows = [&](int rows) {
        auto peer = scipyDescribe(file);
        const PeerMatrix& m = peer["results"];
        EXPECT_EQ(m.kind, "f8");
        EXPECT_EQ(m.nrow, 3);  // the peer sees the transpose: a column per row
        EXPECT_EQ(m.ncol, rows);
        std::string expected;
        // In a transposed file the peer's columns are the rows written, so its column-major data
        // is simply row after row.
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < 3; ++j) {
                const double v = value(i, j);
                expected += hexOf(&v, 8);
            }
        EXPECT_EQ(m.data, expected);
    };
    char c = 0;
    ASSERT_EQ(read(done[0], &c, 1), 1);
    ASSERT_EQ(c, 'r');
    expectRows(0);
    for (int rows = 1; rows <= 3; ++rows) {
        ASSERT_EQ(write(go[1], "g", 1), 1);
        ASSERT_EQ(read(done[0], &c, 1), 1);
        ASSERT_EQ(c, 'r');
        SCOPED_TRACE(rows);
        expectRows(rows);
    }
    // The child is waiting for a fourth byte or about to, with its output never closed. The three
    // rows must therefore already be complete on disk, row count included.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    close(go[1]);
    close(done[0]);
    expectRows(3);
    // And here, with its class matrix: 3 rows of 3.
    ASSERT_EQ(amatOpen(file.c_str(), "Results", "1.0", &in), 0) << message();
    // The class matrix tells the reader that the file is transposed, so the matrix comes back in
    // the writer's orientation: at(2, 1) is the third row's second value, 2 + 1/8 = 2.125.
    EXPECT_EQ(in.binTrans, 1);
    ReadMatrix r;
    r.status = amatGetMatrix(&in, &r.m);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.m.nrow, 3);
    EXPECT_EQ(r.m.ncol, 3);
    EXPECT_EQ(r.at(2, 1), value(2, 1));
}

// matio, in MAT level-4 mode.
struct MatioFile {
    // The destructor closes the file, also when an ASSERT leaves the function early.
    mat_t* mat = nullptr;
    ~MatioFile()
    {
        if (mat)
            Mat_Close(mat);
    }
};

// What matio writes here: D (3 x 2 doubles), F (2 x 2 floats), I (2 x 3
// int32) and C (2 x 3 chars: "abc", "efg").
double matioDoubles[] = {1.0, -2.5e-310, NAN, -0.0, 1.7976931348623157e308, -INFINITY};
float matioFloats[] = {0.1f, -3.5f, 1.0e-40f, 3.4028235e38f};
int32_t matioInts[] = {1, -2147483647 - 1, 2147483647, 0, -5, 6};
char matioText[] = "aebfcg";  // column-major

// The file is closed when m goes out of scope, so it is complete once the function returns. A
// failed ASSERT leaves only this function, not the test that called it.
void writeWithMatio(const std::string& file)
{
    MatioFile m;
    m.mat = Mat_CreateVer(file.c_str(), nullptr, MAT_FT_MAT4);
    ASSERT_NE(m.mat, nullptr);
    size_t d32[2] = {3, 2}, d22[2] = {2, 2}, d23[2] = {2, 3};
    matvar_t* vars[] = {
        Mat_VarCreate("D", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, d32, matioDoubles, 0),
        Mat_VarCreate("F", MAT_C_SINGLE, MAT_T_SINGLE, 2, d22, matioFloats, 0),
        Mat_VarCreate("I", MAT_C_INT32, MAT_T_INT32, 2, d23, matioInts, 0),
        Mat_VarCreate("C", MAT_C_CHAR, MAT_T_UINT8, 2, d23, matioText, 0),
    };
    for (matvar_t* v : vars) {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Mat_VarWrite(m.mat, v, MAT_COMPRESSION_NONE), 0) << v->name;
        Mat_VarFree(v);
    }
}

TEST_F(Mat4Peers, FilesWrittenByMatioReadExactly)
{
    const std::string file = path("matio.mat");
    writeWithMatio(file);
    auto all = readAll(file);
    ASSERT_EQ(all.size(), 4u);
    auto same = [](const AmatMatrix& m, const char* name, int32_t type, int32_t nrow, int32_t ncol, const void* data,
                   size_t bytes) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(m.name, name);
        EXPECT_EQ(m.type, type);
        EXPECT_EQ(m.nrow, nrow);
        EXPECT_EQ(m.ncol, ncol);
        // Both sides are single column-major blocks, so the bytes can be compared directly, NaN
        // and denormals included.
        EXPECT_EQ(hexOf(m.data, bytes), hexOf(data, bytes));
    };
    same(all[0], "D", doubleMatrix, 3, 2, matioDoubles, sizeof matioDoubles);
    same(all[1], "F", realMatrix, 2, 2, matioFloats, sizeof matioFloats);
    same(all[2], "I", integerMatrix, 2, 3, matioInts, sizeof matioInts);
    EXPECT_EQ(all[3].type, charMatrix);
    EXPECT_STREQ(static_cast<char**>(all[3].data)[0], "abc");
    EXPECT_STREQ(static_cast<char**>(all[3].data)[1], "efg");
    release(all);
}

// A caller that looks for matrices by name asks for every name and reads
// only some: each matrix passed over goes with its data, so that whichever
// of a file's matrices are read come out as the peer wrote them (scipy.io
// tells what is in the file, whichever peer wrote it).
TEST_F(Mat4Peers, MatricesPassedOverByNameLeaveTheOthersAsThePeerWroteThem)
{
    runPeer("write '" + scipyFiles + "'");
    const std::string matioFile = path("matio.mat");
    writeWithMatio(matioFile);
    const std::pair<std::string, std::vector<std::string>> files[] = {
        {scipyFiles + "/scipy_several.mat", {"D", "T", "F", "E", "I", "S"}},
        {matioFile, {"D", "F", "I", "C"}},
    };
    for (const auto& [file, order] : files) {
        SCOPED_TRACE(file);
        auto peer = scipyDescribe(file);
        // Makes sure that order names as many matrices as the file has, so the final check for the
        // end is meaningful.
        ASSERT_EQ(peer.size(), order.size());
        // Every choice of the matrices to read, by the bits of chosen.
        for (unsigned chosen = 0; chosen < 1u << order.size(); ++chosen) {
            SCOPED_TRACE(chosen);
            // The input starts from the beginning for each choice: 64 choices for the six scipy
            // matrices, 16 for matio's four.
            openBytes(readFile(file));
            int end = -1;
            for (size_t k = 0; k < order.size(); ++k) {
                char* name = amatGetName(&in, &end);
                ASSERT_NE(name, nullptr) << message();
                EXPECT_EQ(name, order[k]);
                // Bit k stands for order[k]. With chosen 5, binary 101, matrices 0 and 2 are read,
                // and matrix 1 is passed over simply by asking for the next name.
                if (chosen >> k & 1) {
                    ReadMatrix r;
                    r.status = amatGetMatrix(&in, &r.m);
                    ASSERT_EQ(r.status, 0) << message();
                    const PeerMatrix& p = peer[name];
                    expectSame(p.kind == "char" ? stripped(p) : p, asPeer(r.m));
                }
                // The name is the caller's to free, and it is still needed as the map key above.
                std::free(name);
            }
            // After the last matrix a null name comes with end set to 1, which tells the end of
            // the file from an error.
            EXPECT_EQ(amatGetName(&in, &end), nullptr);
            EXPECT_EQ(end, 1) << message();
        }
    }
}

TEST_F(Mat4Peers, FilesWrittenHereReadExactlyByMatio)
{
    for (int withClass : {0, 1}) {
        const std::string file = path("for_matio.mat");
        AmatOutput out{};
        ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, withClass ? "MyClass" : nullptr, nullptr,
                              nullptr, &out),
                  0);
        for (const AmatMatrix& m : samples)
            ASSERT_EQ(amatPut(&out, m), 0) << message();
        amatPutClose(&out);
        MatioFile mf;
        mf.mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
        ASSERT_NE(mf.mat, nullptr);
        EXPECT_EQ(Mat_GetVersion(mf.mat), MAT_FT_MAT4);
        if (withClass) {
            // The class matrix comes first in the file and has to be consumed here, since the loop
            // below takes the variables in order.
            matvar_t* v = Mat_VarReadNext(mf.mat);
            ASSERT_NE(v, nullptr);
            EXPECT_STREQ(v->name, "Aclass");
            EXPECT_EQ(v->class_type, MAT_C_CHAR);
            EXPECT_EQ(v->dims[0], 4u);
            Mat_VarFree(v);
        }
        struct Expected {
            const char* name;
            matio_classes cls;
            size_t bytes;
            const void* data;
        };
        std::string rowsColumnMajor;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i)
                rowsColumnMajor.append(reinterpret_cast<const char*>(&someRows[i][j]), 8);
        // matio reads the 32-bit integers and floats of level-4 files as
        // doubles (exactly).
        double floatsWidened[6], intsWidened[6];
        // A double holds every int32 and float value exactly, so the widened copies can be
        // compared byte for byte.
        for (int k = 0; k < 6; ++k) {
            floatsWidened[k] = someFloats[k];
            intsWidened[k] = someInts[k];
        }
        const Expected expected[] = {
            {"ints", MAT_C_DOUBLE, sizeof intsWidened, intsWidened},
            {"floats", MAT_C_DOUBLE, sizeof floatsWidened, floatsWidened},
            {"doubles", MAT_C_DOUBLE, sizeof someDoubles, someDoubles},
            {"rows", MAT_C_DOUBLE, rowsColumnMajor.size(), rowsColumnMajor.data()},
        };
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.name);
            matvar_t* v = Mat_VarReadNext(mf.mat);
            ASSERT_NE(v, nullptr);
            EXPECT_STREQ(v->name, e.name);
            EXPECT_EQ(v->class_type, e.cls);
            ASSERT_EQ(v->rank, 2);
            EXPECT_EQ(v->dims[0], 2u);
            EXPECT_EQ(v->dims[1], 3u);
            // An ASSERT, because the next line reads that many bytes from the expected data as
            // well.
            ASSERT_EQ(v->nbytes, e.bytes);
            EXPECT_EQ(hexOf(v->data, v->nbytes), hexOf(e.data, e.bytes));
            Mat_VarFree(v);
        }
        matvar_t* t = Mat_VarReadNext(mf.mat);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "text");
        EXPECT_EQ(t->class_type, MAT_C_CHAR);
        EXPECT_EQ(t->dims[0], 3u);
        EXPECT_EQ(t->dims[1], 9u);
        ASSERT_EQ(t->nbytes, 27u);
        // The 3 x 9 text has 27 characters, taken column by column: "f 2", then "i n", and so on.
        std::string columnMajor;
        const char* rows[] = {"first row", "         ", "2nd      "};
        for (int c = 0; c < 9; ++c)
            for (int i = 0; i < 3; ++i)
                columnMajor += rows[i][c];
        EXPECT_EQ(std::string(static_cast<const char*>(t->data), t->nbytes), columnMajor);
        Mat_VarFree(t);
        EXPECT_EQ(Mat_VarReadNext(mf.mat), nullptr);
    }
}

}  // namespace
