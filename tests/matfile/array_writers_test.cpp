// The model-array writers: the MAT level-4 bytes of each kind of variable,
// column-major order, the first column of a String array, a group of an
// unknown kind, the pools left as they were, and the pools' report with the
// file closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_file_test_support.h"
#include "matfile/array_writers.h"
#include "modellib/integer_array.h"
#include "modellib/real_array.h"
#include "modellib/string_array.h"

namespace {

class ArrayWriterTest : public DataFileTest {};

RealArray realArrayOf(std::int32_t rows, std::int32_t columns, std::vector<double> values)
{
    RealArray a = realArrayCreateMatrix(rows, columns);
    std::memcpy(a.data, values.data(), values.size() * sizeof(double));
    return a;
}

bool samePools(const TempPoolState& a, const TempPoolState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ArrayWriterTest, EveryKindOfVariableIsWrittenColumnMajor)
{
    RealArray a = realArrayOf(2, 3, {1, 2, 3, 4, 5, 6});
    IntegerArray k = integerArrayCreateVector(3);
    k.data[0] = 4, k.data[1] = 5, k.data[2] = -6;
    char t0[] = "a", t1[] = "bb", t2[] = "c", t3[] = "dddd", t4[] = "e", t5[] = "f";
    StringArray t = stringArrayCreateMatrix(2, 3);
    char* texts[] = {t0, t1, t2, t3, t4, t5};
    std::memcpy(t.data, texts, sizeof texts);
    // An array of no dimensions holds one element and is written 1 x 1.
    RealArray z{0, nullptr, realArrayCreateVector(1).data};
    z.data[0] = 9;

    const TempPoolState before = tempPoolState;
    ASSERT_FALSE(trapped([&] {
        writeMatrixVariables("vars.mat", 7, "x", doubleMatrix, 0, 2.5, "n", integerMatrix, 0, -7, "s", charMatrix, 0,
                             "abc", "A", doubleMatrix, 1, a, "K", integerMatrix, 1, k, "T", charMatrix, 1, t, "Z",
                             doubleMatrix, 1, z);
    }));
    EXPECT_TRUE(samePools(tempPoolState, before));

    Mat4Bytes expected;
    expected.doubles("x", 1, 1, {2.5});
    expected.integers("n", 1, 1, {-7});
    expected.chars("s", {"abc"});
    expected.doubles("A", 2, 3, {1, 4, 2, 5, 3, 6});
    expected.integers("K", 3, 1, {4, 5, -6});
    // The first column of T, padded with blanks to its longest text.
    expected.chars("T", {"a   ", "dddd"});
    expected.doubles("Z", 1, 1, {9});
    EXPECT_EQ(fileContents("vars.mat"), expected.bytes);
}

TEST_F(ArrayWriterTest, AGroupOfAnUnknownKindEndsTheWriting)
{
    ASSERT_FALSE(trapped([] {
        writeMatrixVariables("kinds.mat", 3, "a", doubleMatrix, 0, 1.0, "b", realMatrix, 0, 2.0, "c", doubleMatrix, 0,
                             3.0);
    }));
    Mat4Bytes expected;
    expected.doubles("a", 1, 1, {1});
    EXPECT_EQ(fileContents("kinds.mat"), expected.bytes);
}

TEST_F(ArrayWriterTest, AFileThatDoesNotOpenWritesNothingSilently)
{
    const int descriptors = openDescriptors();
    ConsoleCapture console;
    RealArray a = realArrayOf(1, 2, {1, 2});
    int written = -1;
    ASSERT_FALSE(trapped([&] {
        writeMatrixVariables("nodir/vars.mat", 1, "a", doubleMatrix, 1, a);
        written = realArrayWriteMatrix("nodir/a.mat", "a", a);
    }));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(console.take(), "");
    EXPECT_NE(std::strstr(messageBuffer, "Error opening file \"nodir/a.mat\""), nullptr) << messageBuffer;
    EXPECT_FALSE(std::filesystem::exists("nodir"));
    EXPECT_EQ(openDescriptors(), descriptors);
}

// The copies of an array that does not fit in what the pools have left: the
// pools' report, after the output was closed; what was written before stays.
TEST_F(ArrayWriterTest, AnArrayBeyondThePoolsIsReportedWithTheFileClosed)
{
    RealArray a = realArrayOf(2, 3, {1, 2, 3, 4, 5, 6});
    struct Case {
        const char* what;
        std::int32_t leaveReal, leaveDims;
        const char* text;
    } cases[] = {{"elements", 5, 100, "Temporary storage for Real arrays is exhausted.\n"},
                 {"sizes", 100, 3, "Temporary storage for array sizes is exhausted.\n"}};
    for (const Case& c : cases) {
        tempPoolsReset();
        a = realArrayOf(2, 3, {1, 2, 3, 4, 5, 6});
        tempAllocReal(kRealPoolCapacity - static_cast<std::int32_t>(tempPoolState.realTop - realPool) - c.leaveReal);
        tempAllocDims(kDimsPoolCapacity - static_cast<std::int32_t>(tempPoolState.dimsTop - dimsPool) - c.leaveDims);
        const int descriptors = openDescriptors();
        const std::string text = trapText([&] {
            writeMatrixVariables("full.mat", 3, "x", doubleMatrix, 0, 2.5, "A", doubleMatrix, 1, a, "y",
                                 doubleMatrix, 0, 3.5);
        });
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(openDescriptors(), descriptors) << c.what;
        Mat4Bytes before;
        before.doubles("x", 1, 1, {2.5});
        EXPECT_EQ(fileContents("full.mat"), before.bytes) << c.what;
    }
}

TEST_F(ArrayWriterTest, RealArrayWriteMatrixWritesTheFirstTwoSizes)
{
    RealArray vector = realArrayCreateVector(3);
    vector.data[0] = 1, vector.data[1] = -2, vector.data[2] = 3;
    const std::int32_t sizes[3] = {2, 2, 2};
    RealArray cube = realArrayCreateFromDims(3, sizes);
    for (int k = 0; k < 8; ++k) cube.data[k] = k + 1;  // cube(i, j, l) = 4(i-1) + 2(j-1) + l
    RealArray scalar{0, nullptr, realArrayCreateVector(1).data};
    scalar.data[0] = 0.25;
    struct Case {
        const char* file;
        RealArray array;
        std::int32_t rows, columns;
        std::vector<double> onFile;  // column-major
    } cases[] = {{"matrix.mat", realArrayOf(2, 3, {1, 2, 3, 4, 5, 6}), 2, 3, {1, 4, 2, 5, 3, 6}},
                 {"vector.mat", vector, 3, 1, {1, -2, 3}},
                 // The first two sizes: cube(:, :, 1).
                 {"cube.mat", cube, 2, 2, {1, 5, 3, 7}},
                 {"scalar.mat", scalar, 1, 1, {0.25}}};
    for (const Case& c : cases) {
        const TempPoolState before = tempPoolState;
        int written = -1;
        ASSERT_FALSE(trapped([&] { written = realArrayWriteMatrix(c.file, "M", c.array); }));
        EXPECT_EQ(written, 1) << c.file;
        EXPECT_TRUE(samePools(tempPoolState, before)) << c.file;
        Mat4Bytes expected;
        expected.doubles("M", c.rows, c.columns, c.onFile);
        EXPECT_EQ(fileContents(c.file), expected.bytes) << c.file;
    }
}

}  // namespace

namespace {

// An array whose first two sizes cover more elements than it holds (a later
// size is 0): the sizes disagree. The writers say so without reading past the
// elements, and writeMatrixVariables closes its file before the report.
TEST_F(ArrayWriterTest, AnArrayWithFewerElementsThanItsFirstTwoSizesIsReported)
{
    const std::int32_t sizes[3] = {2, 3, 0};
    RealArray empty = realArrayCreateFromDims(3, sizes);
    const int descriptors = openDescriptors();
    EXPECT_EQ(trapText([&] { writeMatrixVariables("hollow.mat", 2, "x", doubleMatrix, 0, 2.5, "E", doubleMatrix, 1,
                                                  empty); }),
              "Array sizes do not agree.\n");
    EXPECT_EQ(openDescriptors(), descriptors);
    Mat4Bytes before;
    before.doubles("x", 1, 1, {2.5});
    EXPECT_EQ(fileContents("hollow.mat"), before.bytes);

    int written = -1;
    EXPECT_EQ(trapText([&] { written = realArrayWriteMatrix("hollow2.mat", "E", empty); }),
              "Array sizes do not agree.\n");
    EXPECT_EQ(written, -1);
    EXPECT_FALSE(std::filesystem::exists("hollow2.mat"));
    EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
