// The model-array readers: files from scipy read exactly, the row-major
// reordering, the conversions between element types, the texts of char
// matrices, the defined results when nothing is found, and the pools'
// report when a matrix does not fit, with no file left open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "data_file_test_support.h"
#include "matfile/array_readers.h"
#include "modellib/integer_array.h"
#include "modellib/real_array.h"
#include "modellib/string_array.h"

namespace {

// These two must stand before the include of peer_values.inc, which lands inside this namespace as
// well, so that its tables can use them by name.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
#include "fixtures/data_files/peer_values.inc"

// Gives each test its own copy of the scipy file under the short name peer.mat, in the folder that
// DataFileTest has made current.
class ArrayReaderTest : public DataFileTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the fresh folder and makes it current. copyFixture
        // writes relative to the current folder, so in the other order peer.mat would land outside
        // the folder that TearDown removes.
        DataFileTest::SetUp();
        copyFixture("peer_arrays.mat", "peer.mat");
    }
};

// Copies the sizes out of the array record into a vector, so one EXPECT_EQ checks the number of
// dimensions and every size together: a 3 x 2 matrix gives {3, 2}, its vector form {6}.
template <class T>
std::vector<std::int32_t> sizesOf(ArrayRecord<T> a)
{
    return std::vector<std::int32_t>(a.dims, a.dims + a.ndims);
}

// Same bits, so that NaN, -0 and infinities compare too.
::testing::AssertionResult sameDoubles(const double* actual, const double* expected, int n)
{
    // Stops at the first element that differs and names it. With n = 0 neither pointer is read and
    // the result is success.
    for (int k = 0; k < n; ++k)
        if (std::memcmp(&actual[k], &expected[k], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "element " << k << " is " << actual[k] << ", expected "
                                                 << expected[k];
    return ::testing::AssertionSuccess();
}

TEST_F(ArrayReaderTest, RealMatricesFromScipyComeBackExactlyAndRowMajor)
{
    struct Case {
        const char* name;
        int rows, columns;
        // Row-major, as the readers are expected to deliver it, although the file holds the
        // elements column by column.
        const double* values;
    } cases[] = {{"D", kPeerDRows, kPeerDColumns, kPeerD},
                 {"I", kPeerIRows, kPeerIColumns, kPeerI},
                 {"F", kPeerFRows, kPeerFColumns, kPeerF},
                 {"V", kPeerVRows, kPeerVColumns, kPeerV}};
    for (const Case& c : cases) {
        RealArray a{};
        // The ASSERT ends the test when the reader reported an error, so the sizes and elements
        // below are taken only from an array that was really assigned.
        ASSERT_FALSE(trapped([&] { a = realArrayReadMatrix("peer.mat", c.name, 0); }));
        EXPECT_EQ(sizesOf(a), (std::vector<std::int32_t>{c.rows, c.columns})) << c.name;
        EXPECT_TRUE(sameDoubles(a.data, c.values, c.rows * c.columns)) << c.name;

        RealArray v{};
        // A last argument of 1 asks for the same elements as one dimension of rows * columns. The
        // order stays row-major, so the same table of values serves both forms.
        ASSERT_FALSE(trapped([&] { v = realArrayReadMatrix("peer.mat", c.name, 1); }));
        EXPECT_EQ(sizesOf(v), (std::vector<std::int32_t>{c.rows * c.columns})) << c.name;
        EXPECT_TRUE(sameDoubles(v.data, c.values, c.rows * c.columns)) << c.name;

        double first = 0;
        // A scalar read of a larger matrix gives its first element; the comparison is by bits here
        // too.
        ASSERT_FALSE(trapped([&] { first = realReadScalar("peer.mat", c.name); }));
        EXPECT_TRUE(sameDoubles(&first, c.values, 1)) << c.name;
    }
}

TEST_F(ArrayReaderTest, IntegerValuesComeOnlyFromIntegerMatrices)
{
    IntegerArray a{};
    ASSERT_FALSE(trapped([&] { a = integerArrayReadMatrix("peer.mat", "I", 0); }));
    EXPECT_EQ(sizesOf(a), (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(std::vector<std::int32_t>(a.data, a.data + 6),
              (std::vector<std::int32_t>{1, -2, 2147483647, -2147483647 - 1, 0, 7}));
    EXPECT_EQ(integerReadScalar("peer.mat", "I"), 1);

    // Any other type gives zeros with the file's sizes.
    for (const char* name : {"D", "F", "S"}) {
        IntegerArray z{};
        ASSERT_FALSE(trapped([&] { z = integerArrayReadMatrix("peer.mat", name, 0); }));
        // The expected sizes come from the file through readMatrixSize, so this loop needs no
        // table of sizes for D, F and S.
        IntegerArray size = readMatrixSize("peer.mat", name);
        EXPECT_EQ(sizesOf(z), std::vector<std::int32_t>(size.data, size.data + 2)) << name;
        for (std::int32_t k = 0; k < integerArrayCount(z); ++k) EXPECT_EQ(z.data[k], 0) << name;
        // Without this an array of no elements would pass the loop above with nothing compared.
        EXPECT_GT(integerArrayCount(z), 0) << name;
    }
    IntegerArray v = integerArrayReadMatrix("peer.mat", "I", 1);
    EXPECT_EQ(sizesOf(v), (std::vector<std::int32_t>{6}));
    // Element (3, 2) of the 3 x 2 matrix, in row-major order at 2 * 2 + 1 = 5.
    EXPECT_EQ(v.data[5], 7);
}

TEST_F(ArrayReaderTest, CharRowsKeepTheirTrailingBlanks)
{
    for (const auto& [name, rows] : {std::pair{"S", kPeerS}, std::pair{"T", kPeerT}}) {
        StringArray s{};
        ASSERT_FALSE(trapped([&] { s = stringArrayReadVector("peer.mat", name, 0); }));
        // One size, the number of rows: each row of the char matrix becomes one text. The ASSERT
        // guards the two indexed reads that follow.
        ASSERT_EQ(sizesOf(s), (std::vector<std::int32_t>{2})) << name;
        EXPECT_STREQ(s.data[0], rows[0]);
        EXPECT_STREQ(s.data[1], rows[1]);
        EXPECT_STREQ(stringReadScalar("peer.mat", name), rows[0]);
    }
    // The expected text is spelled out here, so that the two trailing blanks are checked without
    // relying on the table.
    EXPECT_STREQ(stringReadScalar("peer.mat", "T"), "a  ");

    // Rows padded with NULs lose them, a row of NULs is an empty text; in a
    // text file every row stands as written.
    Mat4Bytes crafted;
    // The lengths are given because a std::string made from a bare literal would end at the first
    // NUL. Mat4Bytes::chars takes the width from the first row, so all three rows must have 4
    // characters.
    crafted.chars("P", {std::string("ab\0\0", 4), std::string(4, '\0'), std::string("c d ", 4)});
    writeFile("crafted.mat", crafted.bytes);
    // Q is declared 4 wide, but its second line is empty and its third has two characters. They
    // must come back with lengths 0 and 2, not padded to 4.
    writeFile("text.mat", "#1\nchar Q(3,4)\nab  \n\n x\n");
    struct Case {
        const char* file;
        const char* name;
        std::vector<std::string> rows;
    } cases[] = {{"crafted.mat", "P", {"ab", "", "c d "}}, {"text.mat", "Q", {"ab  ", "", " x"}}};
    for (const Case& c : cases) {
        StringArray s{};
        ASSERT_FALSE(trapped([&] { s = stringArrayReadVector(c.file, c.name, 1); }));
        ASSERT_EQ(stringArrayCount(s), 3) << c.file;
        for (int k = 0; k < 3; ++k) {
            // Must stop the test on a null element, since the next line builds a std::string from
            // the pointer.
            ASSERT_NE(s.data[k], nullptr) << c.file << " " << k;
            EXPECT_EQ(std::string(s.data[k]), c.rows[k]) << c.file << " " << k;
        }
    }
}

TEST_F(ArrayReaderTest, TheSizedReaderTakesTheCornerItHasAndZerosTheRest)
{
    RealArray small{}, large{};
    ASSERT_FALSE(trapped([&] {
        small = realArrayReadMatrixSized("peer.mat", "I", 2, 1);
        large = realArrayReadMatrixSized("peer.mat", "D", 3, 4);
    }));
    EXPECT_EQ(sizesOf(small), (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(std::vector<double>(small.data, small.data + 2), (std::vector<double>{1, 2147483647}));
    EXPECT_EQ(sizesOf(large), (std::vector<std::int32_t>{3, 4}));
    // D is 2 x 3 and is asked for as 3 x 4. Each row gains a zero at its end and a row of zeros
    // follows, so kPeerD[3], the start of the second row, moves from index 3 to index 4.
    const double expected[12] = {kPeerD[0], kPeerD[1], kPeerD[2], 0, kPeerD[3], kPeerD[4], kPeerD[5], 0, 0, 0, 0, 0};
    EXPECT_TRUE(sameDoubles(large.data, expected, 12));

    IntegerArray size = readMatrixSize("peer.mat", "E");
    // A matrix without elements that is on file keeps its sizes, 0 x 3, unlike one that is not
    // found, which gives 0 x 0.
    EXPECT_EQ(std::vector<std::int32_t>(size.data, size.data + 2), (std::vector<std::int32_t>{0, 3}));
    RealArray empty = realArrayReadMatrix("peer.mat", "E", 0);
    EXPECT_EQ(sizesOf(empty), (std::vector<std::int32_t>{0, 3}));
}

// A missing file, a name not on file, a truncated file and a numeric matrix
// for the String reader: defined, empty results, the library's text left in
// messageBuffer, no report and no file left open.
TEST_F(ArrayReaderTest, NothingFoundGivesEmptyResults)
{
    Mat4Bytes truncated;
    truncated.doubles("X", 2, 2, {1, 2, 3, 4});
    // Cuts the last double in half: 28 of the 32 data bytes remain. Header and name stay whole, so
    // the failure comes while the elements are read.
    truncated.bytes.resize(truncated.bytes.size() - 4);
    writeFile("truncated.mat", truncated.bytes);
    struct Case {
        const char* file;
        const char* name;
        const char* message;  // part of messageBuffer afterwards
    } cases[] = {{"absent.mat", "D", "Not possible to open file \"absent.mat\""},
                 {"peer.mat", "Absent", "End-Of-File reached."},
                 {"truncated.mat", "X", "Error when reading numeric data of matrix \"X(2,2)\""}};
    for (const Case& c : cases) {
        const int descriptors = openDescriptors();
        ConsoleCapture console;
        RealArray real{}, realVector{}, sized{};
        IntegerArray integer{}, size{};
        StringArray strings{};
        // The starting values differ from the expected 0, 0 and "", so a result that was never
        // assigned fails the checks below.
        double x = -1;
        std::int32_t i = -1;
        const char* text = nullptr;
        ASSERT_FALSE(trapped([&] {
            real = realArrayReadMatrix(c.file, c.name, 0);
            realVector = realArrayReadMatrix(c.file, c.name, 1);
            sized = realArrayReadMatrixSized(c.file, c.name, 2, 2);
            integer = integerArrayReadMatrix(c.file, c.name, 0);
            size = readMatrixSize(c.file, c.name);
            strings = stringArrayReadVector(c.file, c.name, 0);
            x = realReadScalar(c.file, c.name);
            i = integerReadScalar(c.file, c.name);
            text = stringReadScalar(c.file, c.name);
        })) << c.file;
        EXPECT_EQ(console.take(), "") << c.file;
        EXPECT_EQ(openDescriptors(), descriptors) << c.file;
        EXPECT_NE(std::strstr(messageBuffer, c.message), nullptr) << c.file << ": " << messageBuffer;
        // The shape of an empty result follows the form asked for: 0 x 0 for a matrix, a single
        // size of 0 for a vector, and still 2 x 2 zeros from the sized reader.
        EXPECT_EQ(sizesOf(real), (std::vector<std::int32_t>{0, 0})) << c.file;
        EXPECT_NE(real.data, nullptr);
        EXPECT_EQ(sizesOf(realVector), (std::vector<std::int32_t>{0})) << c.file;
        EXPECT_EQ(sizesOf(integer), (std::vector<std::int32_t>{0, 0})) << c.file;
        EXPECT_EQ(sizesOf(strings), (std::vector<std::int32_t>{0})) << c.file;
        EXPECT_EQ(std::vector<double>(sized.data, sized.data + 4), std::vector<double>(4, 0.0)) << c.file;
        // This holds for the truncated file too, although its header says 2 x 2.
        EXPECT_EQ(std::vector<std::int32_t>(size.data, size.data + 2), (std::vector<std::int32_t>{0, 0}));
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(i, 0);
        EXPECT_STREQ(text, "");
    }
    // A numeric matrix is no String array.
    StringArray s = stringArrayReadVector("peer.mat", "D", 0);
    EXPECT_EQ(sizesOf(s), (std::vector<std::int32_t>{0}));
    EXPECT_STREQ(stringReadScalar("peer.mat", "I"), "");
}

// A file matrix larger than what its pool has left: the pool's report, with
// the file closed and the matrix released first (LeakSanitizer and the
// allocation probe see nothing left).
TEST_F(ArrayReaderTest, AMatrixBeyondThePoolsIsReportedWithNothingLeftBehind)
{
    Mat4Bytes big;
    big.doubles("R", 300, 300, std::vector<double>(300 * 300, 1.5));
    // 10100 elements are more than the Integer pool holds but must fit the Real pool, because the
    // end of this test reads N as a Real matrix. A change of the pool capacities has to keep both
    // true.
    big.integers("N", 101, 100, std::vector<std::int32_t>(101 * 100, 3));
    big.chars("C", std::vector<std::string>(1001, "ab"));
    writeFile("big.mat", big.bytes);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and name their file and
        // matrix themselves.
        void (*read)();
        const char* text;
    } cases[] = {
        {"real", [] { realArrayReadMatrix("big.mat", "R", 0); }, "Temporary storage for Real arrays is exhausted.\n"},
        {"real scalar", [] { realReadScalar("big.mat", "R"); }, "Temporary storage for Real arrays is exhausted.\n"},
        {"integer", [] { integerArrayReadMatrix("big.mat", "N", 1); },
         "Temporary storage for Integer arrays is exhausted.\n"},
        {"strings", [] { stringArrayReadVector("big.mat", "C", 0); },
         "Temporary storage for String array elements is exhausted.\n"},
    };
    logFlags = 0;
    // The time appears in the expected report as "time: 0".
    currentTime = 0.0;
    for (const Case& c : cases) {
        // Every case starts with full pools, so what an earlier case took cannot cause or change
        // the report.
        tempPoolsReset();
        const int descriptors = openDescriptors();
        ConsoleCapture console;
#if defined(PLOVIX_ALLOCATION_PROBE)
        probeStart();
#endif
        // Kept in a variable and checked after probeStop, so that what the test's own checks
        // allocate stays outside the probed stretch.
        const bool trap = trapped(c.read);
#if defined(PLOVIX_ALLOCATION_PROBE)
        probeStop();
        EXPECT_EQ(probeLiveBlocks(), 0) << c.what;
#endif
        EXPECT_TRUE(trap) << c.what;
        EXPECT_EQ(console.take(), std::string("The following error was detected at time: 0\n") + c.text) << c.what;
        EXPECT_EQ(openDescriptors(), descriptors) << c.what;
    }
    // What fits is read, once the pools are rewound.
    tempPoolsReset();
    RealArray a{};
    ASSERT_FALSE(trapped([&] { a = realArrayReadMatrix("big.mat", "N", 0); }));
    // Also shows that a matrix refused by one pool can still be read into another, with its
    // integers converted to doubles.
    EXPECT_EQ(sizesOf(a), (std::vector<std::int32_t>{101, 100}));
    EXPECT_EQ(a.data[101 * 100 - 1], 3.0);
}

}  // namespace
