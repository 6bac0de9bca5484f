// The text writers: the layout of each matrix type, comments, write
// failures, and round trips through the reader.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "matfile/text_writer.h"
#include "allocation_probe.h"
#include "matfile_test_support.h"

namespace {

// Checks the text writers by comparing the exact characters they put in a file and by reading
// matrices back within error bounds. SetUp opens out.txt as `out`, the test bodies pass it to the
// writers, and text() returns the file so far, so matrices written in one test pile up in call
// order. The writers return 0 on success and 1 on failure, with the reason fetched through
// message(). Round trips put a "#1" line before the written text, hand it to the reader and must
// read the matrices in the order they were written.
class TextWriter : public MatfileTest {
protected:
    std::string file;
    AmatOutput out{};

    void SetUp() override
    {
        MatfileTest::SetUp();
        file = path("out.txt");
        // GoogleTest builds a new fixture object for each test, so no test sees another's output.
        out = openTextOutput(file);
    }

    // What was written so far.
    std::string text()
    {
        // Written characters may still sit in the stream's buffer, and readFile would miss them
        // without the flush. The stream stays open, so a test can go on writing afterwards.
        std::fflush(out.fp);
        return readFile(file);
    }
};

// Pads an integer to the width of an exponent field: %7ld plus 7 blanks equals %14.7E for floats,
// plus 16 blanks equals %23.15E for doubles.
std::string blanks(int n) { return std::string(n, ' '); }

TEST_F(TextWriter, IntegerMatrixOneWidthSevenPerLine)
{
    // Row 0: eight elements, the eighth on a continuation line. Width 4:
    // three digits for 300 and one for the sign of -12.
    const int32_t data[] = {5, 1, -12, 2, 300, 3, 0, 4, 0, 5, 0, 6, 0, 7, 8, 8};  // 2 x 8, column-major
    // One width serves the whole matrix: a separating blank and 4 characters give 5 per element. A
    // continuation line starts with 4 more blanks, so the lone 8 has eight blanks before it.
    ASSERT_EQ(amatTextPutInt(&out, "I", 2, 8, data, nullptr, nullptr, 0), 0);
    EXPECT_EQ(text(), "int I(2,8)\n"
                      "    5  -12  300    0    0    0    0\n        8\n"
                      "    1    2    3    4    5    6    7\n        8\n"
                      "\n");
}

TEST_F(TextWriter, IntegerExtremesHaveTheirWidth)
{
    // The minimum takes 11 characters with its sign and has no positive counterpart in int32_t, so
    // a width found by negating it would overflow. The maximum has 10 digits and is padded to the
    // same 11.
    const int32_t data[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    ASSERT_EQ(amatTextPutInt(&out, "E", 1, 2, data, nullptr, nullptr, 0), 0);
    EXPECT_EQ(text(), "int E(1,2)\n -2147483648  2147483647\n\n");
}

TEST_F(TextWriter, FloatWholeNumbersUpTo100000AsIntegersFivePerLine)
{
    // 100000 and 100001 lie on both sides of the limit for integer form, and -100000 shows that it
    // applies to the magnitude; with its sign it fills %7ld exactly.
    const float data[] = {100000.0f, 100001.0f, 0.5f, -100000.0f, 2.0f, -0.25f, NAN, -INFINITY};
    ASSERT_EQ(amatTextPutFloat(&out, "F", 1, 8, data, nullptr, nullptr, 0), 0);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "float F(1,8)\n %7ld%s %14.7E %14.7E %7ld%s %7ld%s\n     %14.7E %14.7E %14.7E\n\n", 100000L,
                  blanks(7).c_str(), 100001.0, 0.5, -100000L, blanks(7).c_str(), 2L, blanks(7).c_str(), -0.25,
                  static_cast<double>(NAN), -static_cast<double>(INFINITY));
    EXPECT_EQ(text(), expected);
    // These searches spell out literal text, so they do not depend on snprintf having built the
    // expectation. 1.0000100E+05 has 13 characters: one blank pads it to 14 and one separates it
    // from its neighbour.
    EXPECT_NE(text().find("  1.0000100E+05"), std::string::npos);
    EXPECT_NE(text().find("            NAN"), std::string::npos);
    EXPECT_NE(text().find("           -INF"), std::string::npos);
}

// Double columns: (1, 2, 300) is an integer column of width 3; (1.5, 2, 7)
// a general column, 1.5 in the exponent form and 2 as an integer with
// blanks after it; (1e7, ...) general, written as an exponent.
TEST_F(TextWriter, DoubleColumnsAreClassifiedFirst)
{
    // Stored by column, so each group of three is one column, while the expected text runs by row:
    // 1.5 and 1e7 stand together in the first line. 1e7 is whole but has eight digits, one more
    // than %7ld holds.
    const double data[] = {1, 2, 300, 1.5, 2, 7, 1e7, -3, NAN};
    ASSERT_EQ(amatTextPutDouble(&out, "D", 3, 3, data, nullptr, nullptr, 0), 0);
    char expected[1024];
    std::snprintf(expected, sizeof expected,
                  "double D(3,3)\n"
                  "    1 %23.15E %23.15E\n"
                  "    2 %7ld%s %7ld%s\n"
                  "  300 %7ld%s %23.15E\n\n",
                  1.5, 1e7, 2L, blanks(16).c_str(), -3L, blanks(16).c_str(), 7L, blanks(16).c_str(),
                  static_cast<double>(NAN));
    EXPECT_EQ(text(), expected);
}

TEST_F(TextWriter, DoubleRowsWrapOnceTheLineExceeds70)
{
    // General columns add 24 each: after the third element the line has 72.
    std::vector<double> data = {0.5, 0.25, 0.125, 0.0625, 1, 2, 3};
    // The line has 48 characters after two elements, which is not over 70, and 72 after three, so
    // the break comes before 0.0625. With one row each column holds a single value, so 1, 2 and 3
    // are integer columns of 3 characters. Unlike the integer writer, the continuation gets no
    // extra indent.
    ASSERT_EQ(amatTextPutDouble(&out, "W", 1, 7, data.data(), nullptr, nullptr, 0), 0);
    char expected[1024];
    std::snprintf(expected, sizeof expected,
                  "double W(1,7)\n %23.15E %23.15E %23.15E\n %23.15E  1  2  3\n\n", 0.5, 0.25, 0.125, 0.0625);
    EXPECT_EQ(text(), expected);
}

TEST_F(TextWriter, CommentLineAndRowComments)
{
    const int32_t data[] = {1, 2, 3};
    char a[] = "first", c[] = "third";
    char* comments[] = {a, nullptr, c};
    // The last argument controls what precedes a row comment. With 4 it is three blanks and "# ",
    // with 1 just "# ", and with 0 nothing at all. A null row comment still gets the mark, except
    // with 0. A comment line that is empty or null is left out.
    ASSERT_EQ(amatTextPutInt(&out, "C", 3, 1, data, "# about C", comments, 4), 0);
    ASSERT_EQ(amatTextPutInt(&out, "D", 3, 1, data, "", comments, 1), 0);
    ASSERT_EQ(amatTextPutInt(&out, "E", 3, 1, data, nullptr, comments, 0), 0);
    EXPECT_EQ(text(), "# about C\nint C(3,1)\n 1   # first\n 2   # \n 3   # third\n\n"
                      "int D(3,1)\n 1# first\n 2# \n 3# third\n\n"
                      "int E(3,1)\n 1first\n 2\n 3third\n\n");
}

TEST_F(TextWriter, CharMatricesDeclareTheLongestRowWhenNoColumnsAreGiven)
{
    char r0[] = "abc", r1[] = "abcde";
    char* rows[] = {r0, r1, nullptr};
    // With 0 columns the declaration takes the longest row, 5 for "abcde". The null row becomes an
    // empty line, followed by the empty line that ends the matrix.
    ASSERT_EQ(amatTextPutChars(&out, "A", 3, 0, rows, "# names"), 0);
    // A given column count only goes into the declaration: both rows are longer than 2 and are
    // still written whole.
    ASSERT_EQ(amatTextPutChars(&out, "B", 2, 2, rows, nullptr), 0);
    // Without rows the given 7 is replaced by 0, whereas a null row array, as in D, keeps the
    // declared size and writes no row lines.
    ASSERT_EQ(amatTextPutChars(&out, "C", 0, 7, rows, nullptr), 0);
    ASSERT_EQ(amatTextPutChars(&out, "D", 2, 4, nullptr, nullptr), 0);
    EXPECT_EQ(text(), "# names\nchar A(3,5)\nabc\nabcde\n\n\n"
                      "char B(2,2)\nabc\nabcde\n\n"
                      "char C(0,0)\n\n"
                      "char D(2,4)\n\n");
}

TEST_F(TextWriter, AMatrixWithoutRowsIsItsDeclarationAndAnEmptyLine)
{
    // The numeric writers keep the column count when there are no rows, and null data is accepted
    // because there is no element to read.
    ASSERT_EQ(amatTextPutDouble(&out, "Z", 0, 100000000, nullptr, nullptr, nullptr, 0), 0);
    ASSERT_EQ(amatTextPutInt(&out, "Y", 0, 3, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(text(), "double Z(0,100000000)\n\nint Y(0,3)\n\n");
}

TEST_F(TextWriter, AFailedWriteNamesTheMatrixTheFileAndTheReason)
{
    // Writes to this Linux device fail with ENOSPC, which gives the "No space left on device"
    // text.
    std::FILE* full = openFile("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the error shows up in the print call itself rather than at a later flush.
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    AmatOutput o{};
    o.fp = full;
    o.fileName = const_cast<char*>("/dev/full");
    const double data[] = {1, 2};
    EXPECT_EQ(amatTextPutDouble(&o, "A", 1, 2, data, nullptr, nullptr, 0), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"A(1,2)\" to file \"/dev/full\":\nNo space left on device\n");
    char row[] = "x";
    char* rows[] = {row};
    // A null file name only changes the message to "stdout"; the writes still go to the full
    // device. The message also shows the computed size: C is passed 0 columns and reported as
    // (1,1).
    o.fileName = nullptr;  // standard output
    EXPECT_EQ(amatTextPutChars(&o, "C", 1, 0, rows, nullptr), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"C(1,1)\" to file \"stdout\":\nNo space left on device\n");
    const int32_t ints[] = {1};
    const float floats[] = {1};
    EXPECT_EQ(amatTextPutInt(&o, "I", 1, 1, ints, nullptr, nullptr, 0), 1);
    EXPECT_EQ(amatTextPutFloat(&o, "F", 1, 1, floats, nullptr, nullptr, 0), 1);
    // The message of the integer write was not fetched, and only the one for F is expected here.
    EXPECT_EQ(message(), "Error when writing matrix \"F(1,1)\" to file \"stdout\":\nNo space left on device\n");

    // A null row name is reported as an empty one.
    o.rowName = nullptr;
    o.rowLength = 2;
    EXPECT_EQ(amatTextPutRheader(&o), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"\" row-wise to file \"stdout\":\nNo space left on device\n");
    char name[] = "R";
    o.rowName = name;
    // Messages count rows from 1, so four rows written means that row 5 fails. The counter must
    // stay at 4, since a failed row is not counted.
    o.rowsWritten = 4;
    EXPECT_EQ(amatTextPutRdouble(&o, data), 1);
    EXPECT_EQ(message(), "Error when writing row 5 of matrix \"R\" row-wise\nto file \"stdout\": No space left on device\n");
    EXPECT_EQ(o.rowsWritten, 4);
}

std::vector<double> sampleDoubles(std::mt19937_64& random, size_t n)
{
    // Edge cases come first: signed zeros, a subnormal, the smallest normal number, and whole
    // numbers around the 7-digit field. The largest value stays a little under DBL_MAX, because
    // DBL_MAX rounded to 16 digits is 1.797693134862316E+308, which is beyond the range of a
    // double.
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-300, -1e300, 4.9e-324, 2.2250738585072014e-308,
                             123456789.0, 9999999.0, 10000000.0, 100000.0, 100000.5, -100001.0,
                             1.7976931348623e308, 3.141592653589793};
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-300, 300);
    // The products stay below about 1e301, so none overflows. If n is less than the 17 fixed
    // values, the resize below cuts the list.
    while (v.size() < n)
        v.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    v.resize(n);
    return v;
}

// Within 16 significant digits: the error of printing 16 digits and of
// rounding the read decimal to a double.
void expectWithin16Digits(double written, double read)
{
    // Whole numbers below 1e15 have at most 15 digits, so 16 printed digits hold them exactly. The
    // comparison treats 0.0 and -0.0 as equal, so the sign of a zero is not checked. Otherwise
    // printing costs up to 5e-16 and reading about 1.1e-16, together under 7e-16.
    if (written == std::trunc(written) && std::fabs(written) < 1e15)
        EXPECT_EQ(read, written);  // whole numbers come back exactly
    else
        EXPECT_LE(std::fabs(read - written), 7e-16 * std::fabs(written)) << written;
}

// Every type written and read back: doubles within 16 significant digits,
// floats within 8, whole numbers, integers and texts exactly.
TEST_F(TextWriter, RoundTripsOfEveryType)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(20261229);
    const int32_t nrow = 7, ncol = 11;
    const size_t n = static_cast<size_t>(nrow) * ncol;
    std::vector<double> doubles = sampleDoubles(random, n);
    std::vector<float> floats(n);
    std::vector<int32_t> ints(n);
    std::uniform_int_distribution<int32_t> anyInt(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
    std::uniform_real_distribution<float> fraction(-10, 10);
    std::uniform_int_distribution<int> floatExponent(-30, 30);
    for (size_t k = 0; k < n; ++k) {
        floats[k] = fraction(random) * std::pow(10.0f, static_cast<float>(floatExponent(random)));
        ints[k] = anyInt(random);
    }
    // Fixed edge values replace the first random ones. FLT_MAX prints as 3.4028235E+38, which
    // still rounds back to FLT_MAX rather than overflowing.
    ints[0] = std::numeric_limits<int32_t>::min();
    ints[1] = 0;
    ints[2] = -7;
    floats[0] = 100000.0f;
    floats[1] = FLT_MAX;
    floats[2] = -FLT_MIN;
    std::vector<double*> rowPointers(nrow);
    std::vector<std::vector<double>> rowStore(nrow, std::vector<double>(ncol));
    // Picks the values in another order than the column-major matrix, so mixed-up rows and columns
    // would show. The index reaches at most 6 * 5 + 10 * 3 = 60, within the 77 values. The row
    // pointers refer into rowStore, which must not be resized while they are in use.
    for (int32_t i = 0; i < nrow; ++i) {
        for (int32_t j = 0; j < ncol; ++j)
            rowStore[i][j] = doubles[(i * 5 + j * 3) % n];
        rowPointers[i] = rowStore[i].data();
    }
    // Texts a reader could easily damage: outer blanks, a leading "#" and an empty row.
    char r0[] = "  leading blanks", r1[] = "# looks like a comment", r2[] = "", r3[] = "trailing  ";
    char* texts[] = {r0, r1, r2, nullptr, r3};

    ASSERT_EQ(amatTextPutDouble(&out, "D", nrow, ncol, doubles.data(), "# doubles", nullptr, 0), 0);
    ASSERT_EQ(amatTextPutFloat(&out, "F", nrow, ncol, floats.data(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(amatTextPutInt(&out, "I", nrow, ncol, ints.data(), nullptr, nullptr, 0), 0);
    AmatMatrix rows{};
    amatMatrixSet(const_cast<char*>("R"), nrow, ncol, doubleRowMatrix, rowPointers.data(), &rows);
    ASSERT_EQ(amatTextPutDoubleRows(&out, rows, nullptr, nullptr, 0), 0);
    ASSERT_EQ(amatTextPutChars(&out, "C", 5, 0, texts, nullptr), 0);
    // Closing writes out what is still buffered; otherwise readFile below could miss the last
    // matrices.
    closeFile(out.fp);
    out.fp = nullptr;
    AmatInput in = textInput("back.txt", "#1\n" + readFile(file));  // the writers write no "#1"

    ReadMatrix d, f, i, r, c;
    ASSERT_EQ(amatGetMatrixReal(&in, &d.m, 0), 0) << message();
    ASSERT_EQ(d.m.type, doubleMatrix);
    for (int32_t a = 0; a < nrow; ++a)
        for (int32_t b = 0; b < ncol; ++b)
            expectWithin16Digits(doubles[a + static_cast<size_t>(nrow) * b], d.at(a, b));
    ASSERT_EQ(amatGetMatrixReal(&in, &f.m, 0), 0) << message();
    ASSERT_EQ(f.m.type, realMatrix);
    // Compares the storage directly, in column-major order on both sides. Eight printed digits
    // cost up to 5e-8 and rounding to float about 6e-8, together under 1.2e-7; whole numbers up to
    // 100000 were printed as integers and must match exactly.
    for (size_t k = 0; k < n; ++k) {
        float w = floats[k], g = static_cast<const float*>(f.m.data)[k];
        if (w == std::trunc(w) && std::fabs(w) <= 100000)
            EXPECT_EQ(g, w);
        else
            EXPECT_LE(std::fabs(static_cast<double>(g) - w), 1.2e-7 * std::fabs(w)) << w;
    }
    ASSERT_EQ(amatGetMatrixReal(&in, &i.m, 0), 0) << message();
    ASSERT_EQ(i.m.type, integerMatrix);
    EXPECT_EQ(std::vector<int32_t>(static_cast<int32_t*>(i.m.data), static_cast<int32_t*>(i.m.data) + n), ints);
    // Set before the read, unlike for the other matrices, to get the row-pointer layout.
    r.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    for (int32_t a = 0; a < nrow; ++a)
        for (int32_t b = 0; b < ncol; ++b)
            expectWithin16Digits(rowStore[a][b], r.at(a, b));
    ASSERT_EQ(amatGetMatrixReal(&in, &c.m, 0), 0) << message();
    // Stops the test before the loop below could use rows that do not exist. The 22 columns are
    // the length of "# looks like a comment", and the null text comes back as an empty string.
    ASSERT_EQ(c.m.nrow, 5);
    EXPECT_EQ(c.m.ncol, 22);
    for (int k = 0; k < 5; ++k)
        EXPECT_STREQ(c.row(k), texts[k] ? texts[k] : "") << k;
}

// NaN and infinities print as glibc prints them and read back.
TEST_F(TextWriter, NonFiniteValuesComeBack)
{
    // Column-major: the two NaNs form column 0 and the infinities column 1, so -NAN is read back
    // at (1,0).
    const double data[] = {NAN, -NAN, INFINITY, -INFINITY};
    const float single[] = {NAN, -INFINITY};
    ASSERT_EQ(amatTextPutDouble(&out, "N", 2, 2, data, nullptr, nullptr, 0), 0);
    ASSERT_EQ(amatTextPutFloat(&out, "G", 1, 2, single, nullptr, nullptr, 0), 0);
    AmatInput in = textInput("nan.txt", "#1\n" + text());
    ReadMatrix d, f;
    ASSERT_EQ(amatGetMatrixReal(&in, &d.m, 0), 0) << message();
    // A NaN is unequal even to itself, so isnan and signbit take the place of a comparison.
    EXPECT_TRUE(std::isnan(d.at(0, 0)) && !std::signbit(d.at(0, 0)));
    EXPECT_TRUE(std::isnan(d.at(1, 0)) && std::signbit(d.at(1, 0)));
    EXPECT_EQ(d.at(0, 1), INFINITY);
    EXPECT_EQ(d.at(1, 1), -INFINITY);
    ASSERT_EQ(amatGetMatrixReal(&in, &f.m, 0), 0) << message();
    EXPECT_TRUE(std::isnan(f.at(0, 0)));
    EXPECT_EQ(f.at(0, 1), -INFINITY);
}

#if defined(PLOVIX_ALLOCATION_PROBE)
TEST_F(TextWriter, NoRoomForTheColumnTableIsAWriteError)
{
    const double data[] = {1.5};
    std::fputs("#1\n", out.fp);  // the stream's buffer, before watching
    // Only the writer runs between start and stop, so the failing allocation is its own. The probe
    // has to stop before the comparison below, which builds strings.
    probeStart(1);
    EXPECT_EQ(amatTextPutDouble(&out, "D", 1, 1, data, nullptr, nullptr, 0), 1);
    probeStop();
    EXPECT_EQ(message(), "Error when writing matrix \"D(1,1)\" to file \"" + file + "\":\nnot enough memory\n\n");
}
#endif

}  // namespace
