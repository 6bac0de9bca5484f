// The text matrix reader through the reader core: declarations, comments,
// numbers, char matrices, requirements, storage, the pending header, and
// truncated or hostile files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "matfile/text_reader.h"
#include "allocation_probe.h"
#include "matfile_test_support.h"
#include "second_name_support.h"

namespace {

// Ends the message about a declaration that cannot be scanned; the tests put the offending line,
// with its line end, in front of it. The comparison is exact, so a change of wording in the reader
// has to be made here as well.
const std::string DeclarationHelp =
    "Expected is: <type> <name> (<row_dimension>, <column_dimension>)\nwhere <type> is \"integer\", \"real\", "
    "\"double\" or \"char\" and\n<name> is the name of the matrix.\n";

// Comparing bits tells -0 from 0, which == on doubles does not. The copy through memcpy avoids
// reading a double through an integer pointer.
uint64_t bitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

class TextReader : public MatfileTest {};

TEST_F(TextReader, ReadsADoubleMatrixRowAfterRowIntoColumnMajorStorageThenTheEnd)
{
    AmatInput in = textInput("a.txt", "#1\ndouble A(2,3)\n1 2 3\n4 5 6\n");
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    EXPECT_STREQ(r.m.name, "A");
    EXPECT_EQ(r.m.nrow, 2);
    EXPECT_EQ(r.m.ncol, 3);
    EXPECT_EQ(r.m.type, doubleMatrix);
    const double* d = static_cast<const double*>(r.m.data);
    // Element (i, j) is stored at i + j * nrow. The 4, first in the second line of the file, is
    // element (1, 0) and so lands at index 1, before the 2.
    EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(r.m.capacity, 0);
    EXPECT_EQ(r.m.rowsRead, 0);

    ReadMatrix next;
    // At a regular end the record gets neither name nor data, so the caller has nothing to free
    // after this status.
    EXPECT_EQ(amatGetMatrixReal(&in, &next.m, 0), AmatEndOfFile);
    EXPECT_EQ(message(), "Error reading matrix header from file \"" + std::string(in.fileName) +
                             "\":\nEnd-of-File reached\n");
    EXPECT_EQ(next.m.name, nullptr);
    EXPECT_EQ(next.m.data, nullptr);
}

TEST_F(TextReader, CommentsAndBlankLinesReadAsIfAbsent)
{
    const std::string plain = "#1\ndouble B(2,2)\n1 2\n3 4.5\n";
    // Both texts hold the same four numbers. Here they are spread over lines that do not match the
    // rows, which shows that line ends carry no meaning between numbers, and "4.5#c" shows that a
    // comment may follow a number without a blank.
    const std::string commented =
        "#1 # the rest of the first line is a comment too\n\n# a comment line\n\t\n#another\n"
        "double B(2,2) # not examined\n1 # one\n# a line\n\n2\n3\n4.5#c\n# after the last number\n\n";
    ReadMatrix a, b;
    AmatInput inA = textInput("plain.txt", plain);
    AmatInput inB = textInput("commented.txt", commented);
    ASSERT_EQ(amatGetMatrixReal(&inA, &a.m, 0), 0) << message();
    ASSERT_EQ(amatGetMatrixReal(&inB, &b.m, 0), 0) << message();
    ASSERT_EQ(b.m.nrow, 2);
    ASSERT_EQ(b.m.ncol, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(a.at(i, j), b.at(i, j));
    // The comment and the blank line after the last number must be passed over on the way to the
    // end, or this would be an unreadable declaration instead of the end of the file.
    ReadMatrix end;
    EXPECT_EQ(amatGetMatrixReal(&inB, &end.m, 0), AmatEndOfFile);
}

TEST_F(TextReader, TextRightAfterTheFirstTwoCharactersIsTheFirstDeclaration)
{
    AmatInput in = textInput("glued.txt", "#1double G(1,1)\n5\n");
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    EXPECT_STREQ(r.m.name, "G");
    EXPECT_EQ(r.at(0, 0), 5);
}

// Every number is read as the C library's scanf reads one: its strtod is
// the oracle, bit for bit. (scanf takes "nan(...)" as "nan" followed by
// other text.)
TEST_F(TextReader, NumbersInEveryFormTheCLibraryReads)
{
    // The list covers signed zero, overflow to infinity (1e400), the smallest subnormal, the
    // smallest normal and the largest double, hexadecimal, both signs of NaN and infinity, and
    // more digits than a double can hold.
    const char* forms[] = {"0",      "-0",        "+3e2",     "1E-3",        ".5",       "5.",
                           "-2.5",   "1e400",     "-1e400",   "4.9e-324",    "2.2250738585072014e-308",
                           "0x1.8p3", "-0X10",    "NAN",      "-NAN",        "nan",
                           "INF",    "-INF",      "inf",      "Infinity",    "-infinity",
                           "1.7976931348623157e308", "123456789012345678901234567890"};
    // The column count is taken from the list, so a form can be added there without touching the
    // declaration.
    std::string text = "#1\ndouble N(1," + std::to_string(std::size(forms)) + ")\n";
    for (const char* f : forms)
        text += std::string(" ") + f;
    text += "\n";
    AmatInput in = textInput("numbers.txt", text);
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    for (size_t j = 0; j < std::size(forms); ++j) {
        double expected = std::strtod(forms[j], nullptr);
        double got = r.at(0, static_cast<int32_t>(j));
        // NaN payloads are left out of the comparison: being a NaN of the same sign is enough.
        // Every other value must agree in all 64 bits.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(expected)) << forms[j];
        else
            EXPECT_EQ(bitsOf(got), bitsOf(expected)) << forms[j];
    }
}

// A float matrix reads each number as a float, not as a double rounded to
// float: just above the midpoint of 1 and the next float, the double is the
// midpoint itself, which rounds to 1.
TEST_F(TextReader, FloatNumbersAreReadAsFloats)
{
    // The midpoint is 1 + 2^-24, which is 1.000000059604644775390625; this text is larger by one
    // in the last digit. Read directly as a float it rounds up to 1 + 2^-23, while by way of a
    // double it falls on the tie and goes to the even neighbour, 1.
    const char* text = "1.000000059604644775390626";
    // Guards the test itself: if both ways gave the same float, the checks below could not tell
    // them apart.
    ASSERT_NE(std::strtof(text, nullptr), static_cast<float>(std::strtod(text, nullptr)));
    AmatInput in = textInput("float.txt", std::string("#1\nfloat F(1,2)\n") + text + " 0.1\n");
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    EXPECT_EQ(r.m.type, realMatrix);
    EXPECT_EQ(static_cast<const float*>(r.m.data)[0], std::strtof(text, nullptr));
    EXPECT_EQ(static_cast<const float*>(r.m.data)[1], std::strtof("0.1", nullptr));
}

// An "int" matrix reads doubles and truncates them; what int32 cannot hold
// becomes INT32_MIN.
TEST_F(TextReader, IntNumbersAreTruncatedAndOutOfRangeValuesAreIntMin)
{
    // The range is judged after truncation: 2147483647.9 becomes 2147483647 and fits.
    // -2147483648.5 becomes exactly INT32_MIN, a true result, whereas -2147483649 is out of range
    // and gives the same value as a marker. The two cannot be told apart afterwards.
    AmatInput in = textInput(
        "int.txt", "#1\nint I(1,10)\n2.9 -2.9 1e10 nan -inf 2147483647.9 -2147483648.5 -2147483649 7 -0\n");
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    const int32_t* v = static_cast<const int32_t*>(r.m.data);
    const int32_t low = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(std::vector<int32_t>(v, v + 10),
              (std::vector<int32_t>{2, -2, low, low, low, 2147483647, low, low, 7, 0}));
}

// Numbers written by another program in many forms (shortest round trip,
// few digits, more digits than a double holds, hexadecimal, the edges of
// the range), read to the bits that Python's correctly rounded parser gives
// (fixtures/make_numbers.py).
TEST_F(TextReader, NumbersWrittenElsewhereReadToTheirCorrectlyRoundedValues)
{
    const std::string fixtures = PLOVIX_MATFILE_FIXTURES;
    AmatInput in = openText(fixtures + "/numbers.txt");
    ReadMatrix r;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    std::ifstream expected(fixtures + "/numbers_expected.txt");
    std::string word;
    int k = 0;
    // The expected words stand row after row, each the 64 bits of a double in hexadecimal, so the
    // loops run in file order and leave the column-major storage to at().
    for (int32_t i = 0; i < r.m.nrow; ++i)
        for (int32_t j = 0; j < r.m.ncol; ++j, ++k) {
            ASSERT_TRUE(expected >> word);
            EXPECT_EQ(bitsOf(r.at(i, j)), std::stoull(word, nullptr, 16)) << "row " << i << " column " << j;
        }
    // Together with the failed extraction below, this pins the length of both lists: 256 numbers
    // compared and no expected word left over.
    EXPECT_EQ(k, 256);
    EXPECT_FALSE(expected >> word);
}

// The line includes its line end, because the error message repeats it that way. The dimensions
// are compared only when status is 0.
struct DeclarationCase {
    const char* line;
    int status;
    int32_t nrow, ncol;
};

// Declarations to the grammar "<type> <name>(<nrow>,<ncol>": a blank
// before "(" or ",", an unknown type word, a name of 101 characters or a
// dimension outside int32 make the declaration unreadable.
TEST_F(TextReader, DeclarationsTheGrammarAcceptsOrRefuses)
{
    const std::string name100(100, 'n');
    const std::string name101(101, 'n');
    // These strings must live as long as the cases, which keep pointers into them.
    const std::string ok100 = "double " + name100 + "(1,1)\n";
    const std::string bad101 = "double " + name101 + "(1,1)\n";
    // A name runs up to the "(", so "A,b)" is one, and nothing after the second number is
    // examined, not even a missing ")". 4294967297 is 2^32 + 1 and would become 1 if cut to 32
    // bits, which is why a dimension outside the range has to be refused rather than converted.
    const DeclarationCase cases[] = {
        {"double A(1,1)\n", 0, 1, 1},
        {"double\tA(  1, \t1)\n", 0, 1, 1},
        {"double A(+1,1\n", 0, 1, 1},
        {"double A(1,1)junk after the dimensions\n", 0, 1, 1},
        {"int    A(1,1)\n", 0, 1, 1},
        {"double A,b)(1,1)\n", 0, 1, 1},
        {ok100.c_str(), 0, 1, 1},
        {"double A (1,1)\n", 4, 0, 0},
        {"double A(1 ,1)\n", 4, 0, 0},
        {"double A(1,)\n", 4, 0, 0},
        {"double A(x,1)\n", 4, 0, 0},
        {"double (1,1)\n", 4, 0, 0},
        {"integer A(1,1)\n", 4, 0, 0},
        {"Double A(1,1)\n", 4, 0, 0},
        {"doublexxxxxx A(1,1)\n", 4, 0, 0},
        {"doubleA(1,1)\n", 4, 0, 0},
        {bad101.c_str(), 4, 0, 0},
        {"double A(4294967297,1)\n", 4, 0, 0},
        {"double A(1,-2147483649)\n", 4, 0, 0},
        {"double A(99999999999999999999999,1)\n", 4, 0, 0},
    };
    int k = 0;
    for (const DeclarationCase& c : cases) {
        // The 7 on the next line is the single element of an accepted 1 x 1 matrix. Reading it
        // back shows that the rest of the declaration line was passed over and nothing beyond it.
        AmatInput in = textInput("decl" + std::to_string(k++) + ".txt", std::string("#1\n") + c.line + "7\n");
        ReadMatrix r;
        ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), c.status) << c.line << message();
        if (c.status == 0) {
            EXPECT_EQ(r.m.nrow, c.nrow);
            EXPECT_EQ(r.m.ncol, c.ncol);
            EXPECT_EQ(r.at(0, 0), 7) << c.line;
        } else {
            EXPECT_EQ(message(), "Error scanning the following declaration on file \"" + std::string(in.fileName) +
                                     "\":\n" + c.line + DeclarationHelp)
                << c.line;
        }
    }
}

TEST_F(TextReader, NegativeDimensionsAreRefusedWithTheirText)
{
    AmatInput in = textInput("neg.txt", "#1\ndouble M(-1,3)\n");
    ReadMatrix r;
    EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError);
    EXPECT_EQ(message(), "Wrong row dimension (= -1) of matrix \"M\" on file \"" + std::string(in.fileName) +
                             "\".\nDimension must be >= 0.\n");
    AmatInput in2 = textInput("neg2.txt", "#1\nchar M(3,-2)\n");
    // The record is used again without being reset. That works because the failed read left no -1
    // or name in it, which would count as requirements now.
    EXPECT_EQ(amatGetMatrixReal(&in2, &r.m, 0), AmatReadError);
    EXPECT_EQ(message(), "Wrong column dimension (= -2) of matrix \"M\" on file \"" + std::string(in2.fileName) +
                             "\".\nDimension must be >= 0.\n");
    EXPECT_EQ(r.m.name, nullptr);  // the name the read allocated went with it
}

// The rest of a declaration line beyond what is examined is passed over, not
// taken as data; a line ending in "\r\n" ends there.
TEST_F(TextReader, AnOverlongOrCrlfDeclarationLineEndsWhereItEnds)
{
    // The declaration line is longer than 250 characters and its tail holds digits, so a reader
    // that examined a part and took the rest as data would go wrong. The 300 characters of the
    // char row do the same for data lines.
    AmatInput in = textInput("long.txt", "#1\r\ndouble L(1,2)" + std::string(250, ' ') + "# 3 4\r\n5 6\r\n" +
                                             "char C(1,0)\r\n" + std::string(300, 'x') + "\r\nint I(1,1)\r\n8\r\n");
    ReadMatrix l, c, i;
    ASSERT_EQ(amatGetMatrixReal(&in, &l.m, 0), 0) << message();
    EXPECT_EQ(l.at(0, 0), 5);
    EXPECT_EQ(l.at(0, 1), 6);
    ASSERT_EQ(amatGetMatrixReal(&in, &c.m, 0), 0) << message();
    EXPECT_STREQ(c.row(0), "x");
    ASSERT_EQ(amatGetMatrixReal(&in, &i.m, 0), 0) << message();
    EXPECT_EQ(i.at(0, 0), 8);
}

TEST_F(TextReader, AMatrixWithoutElementsReadsAndTheNextOneFollows)
{
    // A matrix without elements has no data lines at all: the declaration of B follows that of
    // A(0,3) directly.
    AmatInput in = textInput("zero.txt", "#1\ndouble A(0,3)\nint B(1,1)\n7\nchar Z(0,5)\ndouble Y(4,0)\n");
    ReadMatrix a, b, z, y;
    ASSERT_EQ(amatGetMatrixReal(&in, &a.m, 0), 0) << message();
    EXPECT_EQ(a.m.nrow, 0);
    EXPECT_EQ(a.m.ncol, 3);
    // The data pointer is set even when there is nothing to store, so a caller cannot take null
    // for "no elements".
    EXPECT_NE(a.m.data, nullptr);
    ASSERT_EQ(amatGetMatrixReal(&in, &b.m, 0), 0) << message();
    EXPECT_STREQ(b.m.name, "B");
    EXPECT_EQ(b.at(0, 0), 7);
    ASSERT_EQ(amatGetMatrixReal(&in, &z.m, 0), 0) << message();
    EXPECT_EQ(z.m.nrow, 0);
    EXPECT_EQ(z.m.ncol, 0);  // a char matrix's ncol is its longest row
    y.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &y.m, 0), 0) << message();
    EXPECT_EQ(y.m.nrow, 4);
    EXPECT_EQ(y.m.ncol, 0);
    // The row array gets ten slots although the matrix has four rows, so capacity is not a row
    // count.
    EXPECT_EQ(y.m.capacity, 10);
}

// The end of the file inside a matrix is an error (4), never the normal end
// of the file (3): a cut-off last matrix is not taken for an absent one.
TEST_F(TextReader, TruncatedNumbersAreAnErrorNotTheEnd)
{
    // The message field is a key, not a text. "skip" stands for the file ending while the reader
    // looks for the next number, "data" for characters that are found there but do not make a
    // number.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"#1\ndouble A(2,2)\n1 2 3", "skip"},
        {"#1\ndouble A(2,2)\n1 2 3 # the last one is missing\n", "skip"},
        {"#1\ndouble A(2,2)\n1 2 3 -", "data"},
        {"#1\ndouble A(2,2)\n1 2 3 x\n", "data"},
        {"#1\ndouble A(2,2)\n1 2 3,4\n", "data"},
        {"#1\nfloat A(2,2)\n1 2 3 +", "data"},
    };
    int k = 0;
    for (const Case& c : cases) {
        AmatInput in = textInput("cut" + std::to_string(k++) + ".txt", c.text);
        ReadMatrix r;
        EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError) << c.text;
        const std::string file = in.fileName;
        // Both kinds share the status but not the text. In "1 2 3 -" the lone sign is found as the
        // start of a number, so the failure comes from the number and not from the end of the
        // file, although the file ends right after it.
        if (std::strcmp(c.message, "skip") == 0)
            EXPECT_EQ(message(), "Error reading matrix header from file \"" + file + "\":\nEnd-of-File reached\n");
        else
            EXPECT_EQ(message(), "Error when reading numeric data of matrix \"A(2,2)\" from file\n\"" + file + "\"\n");
        EXPECT_EQ(r.m.name, nullptr);
        EXPECT_EQ(r.m.data, nullptr);
    }
}

// A header that asks for more than the file can hold is refused before any
// storage is taken for it: each number takes a character at the least, each
// char row a line.
TEST_F(TextReader, DimensionsBeyondWhatTheFileHoldsTakeNoStorage)
{
    struct Case {
        const char* text;
        std::string message;
    };
    const std::string f = "huge.txt";
    // This file is opened only to learn the full name that the messages contain. Each case below
    // writes its own text over it.
    AmatInput probe = textInput(f, "#1\n");
    const std::string file = probe.fileName;
    // 40000 * 40000 is 1600000000, which fits int32, and that case ends as a lack of data. 65536 *
    // 65536 is 2^32, which would wrap to 0 in 32 bits, and 3 * 2000000000 does not fit either;
    // those give the storage message with the full product, so the product has to be formed in 64
    // bits.
    const Case cases[] = {
        {"#1\ndouble H(40000,40000)\n1 2 3\n", "Error reading matrix header from file \"" + file +
                                                   "\":\nEnd-of-File reached\n"},
        {"#1\ndouble H(2147483647,2147483647)\n1\n",
         "Error when reading numeric matrix \"H(2147483647,2147483647)\" from file\n\"" + file +
             "\", since it is not possible to allocate storage for\n4611686014132420609 numeric elements.\n"},
        {"#1\ndouble H(65536,65536)\n1\n",
         "Error when reading numeric matrix \"H(65536,65536)\" from file\n\"" + file +
             "\", since it is not possible to allocate storage for\n4294967296 numeric elements.\n"},
        {"#1\nchar H(1000000000,1)\nab\n", "Error reading data of text matrix \"H(1000000000,1)\" from file \"" +
                                               file + "\":\nEnd-Of-File reached.\n"},
        {"#1\nchar H(3,2000000000)\nab\n",
         "Error when reading numeric matrix \"H(3,2000000000)\" from file\n\"" + file +
             "\", since it is not possible to allocate storage for\n6000000000 numeric elements.\n"},
    };
    for (const Case& c : cases) {
        std::FILE* fp = std::fopen(file.c_str(), "w");
        std::fputs(c.text, fp);
        std::fclose(fp);
        AmatInput in = openText(file);
        ReadMatrix r;
        // Adding 3 steps over "#1" and its line end to the type word. A char matrix is asked for
        // by type; voidMatrix leaves the type open.
        r.m.type = std::strncmp(c.text + 3, "char", 4) == 0 ? charMatrix : voidMatrix;
#if defined(PLOVIX_ALLOCATION_PROBE)
        probeStart();
#endif
        EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError) << c.text;
#if defined(PLOVIX_ALLOCATION_PROBE)
        probeStop();
        // 64 KiB leaves room for small working buffers but not for anything sized by these
        // dimensions.
        EXPECT_LT(probeLargestRequest(), 1u << 16) << c.text;
        EXPECT_EQ(probeLiveBlocks(), 0) << c.text;
#endif
        EXPECT_EQ(message(), c.message) << c.text;
    }
    // A zero-width row matrix needs no data, but its row array is held to
    // what a file of that size could describe.
    AmatInput wide = textInput("rows.txt", "#1\ndouble W(100000,0)\n");
    ReadMatrix w;
    w.m.type = doubleRowMatrix;
    EXPECT_EQ(amatGetMatrixReal(&wide, &w.m, 0), AmatReadError);
    AmatInput fine = textInput("rows2.txt", "#1\ndouble W(60000,0)\n");
    // The record still asks for doubleRowMatrix, as the refused read left it alone. The two files
    // are nearly the same size, so it is the row count that decides: 100000 is too many, 60000 is
    // not.
    EXPECT_EQ(amatGetMatrixReal(&fine, &w.m, 0), 0) << message();
    EXPECT_EQ(w.m.nrow, 60000);
    // A long char row needs no more room than the file has left.
    AmatInput line = textInput("line.txt", "#1\nchar L(1,2000000000)\nab\n");
    ReadMatrix l;
#if defined(PLOVIX_ALLOCATION_PROBE)
    probeStart();
#endif
    // 2000000000 is the declared width, but the storage follows the line: two characters are read,
    // and ncol becomes 2, the length of the longest row.
    EXPECT_EQ(amatGetMatrixReal(&line, &l.m, 0), 0) << message();
#if defined(PLOVIX_ALLOCATION_PROBE)
    probeStop();
    EXPECT_LT(probeLargestRequest(), 1u << 16);
#endif
    EXPECT_STREQ(l.row(0), "ab");
    EXPECT_EQ(l.m.ncol, 2);
}

TEST_F(TextReader, CharMatrixRowsAreTakenAsTheyStand)
{
    // The part with the NUL is built with an explicit length of 4, because a string made from the
    // bare literal would be empty. The five matrices are read one after another, so each also
    // shows that the one before it ended at the right line.
    AmatInput in = textInput("chars.txt", std::string("#1\nchar C(2,0)\nab\n\n"          // cut to ncol + 1, then empty
                                                      "char T(5,4)\n  x  \n# not a comment\nabcde\nabcdef\n\tq\n"
                                                      "char R(3,2)\r\nab\r\ncd\rx\r\n\r\n"  // CRLF rows
                                                      "char N(1,9)\nab") +
                                              std::string("\0cd\n", 4) +  // a NUL ends the text
                                              "char E(1,3)\nlast");        // no line end at the end
    ReadMatrix c, t, r, n, e;
    ASSERT_EQ(amatGetMatrixReal(&in, &c.m, 0), 0) << message();
    EXPECT_STREQ(c.row(0), "a");
    ASSERT_NE(c.row(1), nullptr);
    EXPECT_STREQ(c.row(1), "");
    EXPECT_EQ(c.m.ncol, 1);
    ASSERT_EQ(amatGetMatrixReal(&in, &t.m, 0), 0) << message();
    EXPECT_STREQ(t.row(0), "  x  ");
    // Blank lines and "#" have no special meaning in char rows. The declared width is 4, so five
    // characters stay: "# not a comment" becomes "# not", and "abcdef" loses its "f".
    EXPECT_STREQ(t.row(1), "# not");
    EXPECT_STREQ(t.row(2), "abcde");
    EXPECT_STREQ(t.row(3), "abcde");
    EXPECT_STREQ(t.row(4), "\tq");
    EXPECT_EQ(t.m.ncol, 5);
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    EXPECT_STREQ(r.row(0), "ab");
    // A "\r" is dropped only directly before the line end. The one inside "cd\rx" is an ordinary
    // character, stays among the first three, and counts in the ncol of 3 below.
    EXPECT_STREQ(r.row(1), "cd\r");
    EXPECT_STREQ(r.row(2), "");
    EXPECT_EQ(r.m.ncol, 3);
    ASSERT_EQ(amatGetMatrixReal(&in, &n.m, 0), 0) << message();
    // The text stops at the NUL, but the line does not: "cd" after it is still passed over, or the
    // declaration of E would not be read next.
    EXPECT_STREQ(n.row(0), "ab");
    ASSERT_EQ(amatGetMatrixReal(&in, &e.m, 0), 0) << message();
    EXPECT_STREQ(e.row(0), "last");
}

TEST_F(TextReader, TooFewCharLinesAreAnError)
{
    // Two lines for three rows. The text after the last line end is empty, and this does not count
    // as a third, empty row.
    AmatInput in = textInput("few.txt", "#1\nchar C(3,4)\nab\ncd\n");
    ReadMatrix r;
    EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError);
    EXPECT_EQ(message(), "Error reading data of text matrix \"C(3,4)\" from file \"" + std::string(in.fileName) +
                             "\":\nEnd-Of-File reached.\n");
}

// Requirements as a caller sets them in the record: a null name, a 0 dimension and type 0 demand
// nothing, a positive dimension must match exactly, and a negative one is an upper limit. A null
// because with a status other than 0 marks the case of an invalid type, which has a message of its
// own.
struct RequirementCase {
    const char* name;
    int32_t nrow, ncol, type;
    int status;
    const char* because;  // the message's reason, after the common head
};

// Requirements against a 3 x 4 double matrix on file.
TEST_F(TextReader, RequirementsOnNameTypeAndDimensions)
{
    // With -5 and -4 the limits are 5 and 4, which 3 x 4 meets; -2 fails since 3 is more than 2.
    // When both dimensions are wrong, as with 2 and 5, the row dimension is the one reported.
    const RequirementCase cases[] = {
        {nullptr, 3, 4, 0, 0, nullptr},
        {"A", 0, 0, 0, 0, nullptr},
        {nullptr, -5, -4, 0, 0, nullptr},
        {nullptr, -2, 0, 0, 2, "row dimension <= 2 required.\n"},
        {nullptr, 0, 5, 0, 2, "column dimension = 5 required.\n"},
        {nullptr, 2, 0, 0, 2, "row dimension = 2 required.\n"},
        {nullptr, 0, -3, 0, 2, "column dimension <= 3 required.\n"},
        {nullptr, 2, 5, 0, 2, "row dimension = 2 required.\n"},
        {nullptr, 0, 0, charMatrix, 2, "matrix should be of type \"char\" and not of type \"double\".\n"},
        {nullptr, 0, 0, 9, 4, nullptr},
    };
    for (const RequirementCase& c : cases) {
        AmatInput in = textInput("req.txt", "#1\ndouble A(3,4)\n1 2 3 4\n5 6 7 8\n9 10 11 12\n");
        const std::string file = in.fileName;
        ReadMatrix r;
        char name[8] = {};
        if (c.name) {
            std::strcpy(name, c.name);
            r.m.name = strdup(name);
        }
        r.m.nrow = c.nrow;
        r.m.ncol = c.ncol;
        r.m.type = c.type;
        ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), c.status) << c.nrow << " " << c.ncol << " " << c.type;
        if (c.status == 0) {
            EXPECT_STREQ(r.m.name, "A");
            // 12 is the last number of the file, so the whole matrix was read, not just its
            // header.
            EXPECT_EQ(r.at(2, 3), 12);
        } else if (c.because) {
            EXPECT_EQ(message(), "Error when reading matrix \"A(3,4)\" from file \"" + file + "\",\nbecause " + c.because);
            EXPECT_EQ(r.m.nrow, c.nrow);  // the caller's record is left as it was
            EXPECT_EQ(r.m.name, nullptr);
            EXPECT_EQ(r.m.data, nullptr);
        } else {
            EXPECT_EQ(message(), "Error should never occur when reading matrix \"A(3,4)\"\nfrom file \"" + file +
                                     "\" (matrix->type = 9)\n");
        }
    }
}

TEST_F(TextReader, TypeRequirementsNameTheTypeOnFile)
{
    // The word on file and the name in the message differ: "int" is reported as "integer" and
    // "float" as "real".
    struct Case {
        const char* word;
        int32_t type;
        const char* expected;
    } cases[] = {
        {"int", charMatrix, "matrix should be of type \"char\" and not of type \"integer\".\n"},
        {"float", charMatrix, "matrix should be of type \"char\" and not of type \"real\".\n"},
        {"char", integerMatrix, "matrix should be of type \"integer\", \"real\" or \"double\"\nand not of type \"char\".\n"},
        {"char", doubleRowMatrix, "matrix should be of type \"integer\", \"real\" or \"double\"\nand not of type \"char\".\n"},
    };
    for (const Case& c : cases) {
        AmatInput in = textInput("t.txt", std::string("#1\n") + c.word + " K(1,1)\n1\n");
        ReadMatrix r;
        r.m.type = c.type;
        EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatNotAsRequired);
        EXPECT_EQ(message(), "Error when reading matrix \"K(1,1)\" from file \"" + std::string(in.fileName) +
                                 "\",\nbecause " + c.expected);
    }
}

TEST_F(TextReader, AWrongRequiredNameGivesTheDeclaration)
{
    AmatInput in = textInput("name.txt", "#1\ndouble A(3,4)\n");
    ReadMatrix r;
    r.m.name = strdup("B");
    EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatNotAsRequired);
    // The message opens like the one for an unreadable declaration, but ends with the name that
    // was required and without the help text. The status differs too: the line was understood and
    // merely did not fit.
    EXPECT_EQ(message(), "Error scanning the following declaration on file \"" + std::string(in.fileName) +
                             "\":\ndouble A(3,4)\nName of matrix is wrong, should be \"B\".\n");
    EXPECT_STREQ(r.m.name, "B");
}

// The forced real type applies to float and double matrices when the
// caller leaves the type open; a type asked for converts any numeric matrix.
TEST_F(TextReader, ForcedAndRequestedTypesConvertTheNumbers)
{
    const std::string text = "#1\ndouble D(1,2)\n0.1 -2.5\nfloat F(1,1)\n0.1\nint I(1,1)\n3\nchar C(1,1)\nx\n";
    struct Case {
        int32_t type;
        int forced;
        int32_t expected[4];
    } cases[] = {
        {0, 0, {doubleMatrix, realMatrix, integerMatrix, charMatrix}},
        {0, realMatrix, {realMatrix, realMatrix, integerMatrix, charMatrix}},
        {0, doubleMatrix, {doubleMatrix, doubleMatrix, integerMatrix, charMatrix}},
    };
    for (const Case& c : cases) {
        AmatInput in = textInput("forced.txt", text);
        for (int k = 0; k < 4; ++k) {
            ReadMatrix r;
            r.m.type = c.type;
            ASSERT_EQ(amatGetMatrixReal(&in, &r.m, c.forced), 0) << message();
            EXPECT_EQ(r.m.type, c.expected[k]) << "forced " << c.forced << " matrix " << k;
            // These checks go past the type to the value. A double 0.1 obtained by widening the
            // float 0.1 would not equal the constant 0.1, so F must have been read from its text
            // as a double.
            if (k == 0 && r.m.type == realMatrix) {
                EXPECT_EQ(static_cast<const float*>(r.m.data)[0], 0.1f);
            }
            if (k == 1 && r.m.type == doubleMatrix) {
                EXPECT_EQ(r.at(0, 0), 0.1);  // read as a double, "%le"
            }
        }
    }
    AmatInput in = textInput("asked.txt", text);
    ReadMatrix asInt, asRows;
    asInt.m.type = integerMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &asInt.m, 0), 0);
    // A requested type overrides the one on file: -2.5 from the double matrix is truncated toward
    // zero, to -2.
    EXPECT_EQ(asInt.at(0, 1), -2);
    asRows.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &asRows.m, 0), 0);
    EXPECT_EQ(asRows.m.type, doubleRowMatrix);
    EXPECT_EQ(asRows.at(0, 0), static_cast<double>(std::strtod("0.1", nullptr)));
    // The row array has ten slots, while rowsRead counts the single row that F really has.
    EXPECT_EQ(asRows.m.capacity, 10);
    EXPECT_EQ(asRows.m.rowsRead, 1);
}

TEST_F(TextReader, StorageOfTheCallersIsFilledOrRefused)
{
    const std::string text = "#1\nint I(2,3)\n1 2 3\n4 5 6\nchar C(5,0)\n\n\n\n\n\n";
    AmatInput in = textInput("storage.txt", text);
    int32_t block[6] = {};
    AmatMatrix m{};
    m.nrow = 2;
    m.ncol = 3;
    // With storage supplied, the two dimensions and the type describe the caller's block, so they
    // have to match the file exactly. Six int32 values are just enough for 2 x 3.
    m.type = integerMatrix;
    m.data = block;
    ASSERT_EQ(amatGetMatrixReal(&in, &m, 0), 0) << message();
    // The reader must fill this block and not put one of its own in its place.
    EXPECT_EQ(m.data, block);
    EXPECT_EQ(std::vector<int32_t>(block, block + 6), (std::vector<int32_t>{1, 4, 2, 5, 3, 6}));
    // The name is the one thing the read allocated here. The data is a local array, so
    // amatMatrixFree must not be used on this record.
    std::free(m.name);

    // A char matrix without columns has no elements and so passes any
    // dimension requirement, but its five rows would not fit the caller's
    // array of three.
    char* rows[3] = {};
    AmatMatrix c{};
    c.nrow = 3;
    c.type = charMatrix;
    c.data = rows;
    EXPECT_EQ(amatGetMatrixReal(&in, &c, 0), AmatNotAsRequired);
    EXPECT_EQ(message(), "Error when reading matrix \"C(5,0)\" from file \"" + std::string(in.fileName) +
                             "\",\nbecause row dimension = 3 required.\n");
    // The refusal leaves the caller's array in the record and gives back the name it had
    // allocated.
    EXPECT_EQ(c.data, rows);
    EXPECT_EQ(c.name, nullptr);

    // The first three cases each leave one of row dimension, column dimension and type open while
    // data is set, so the reader could not know the size of the block. It refuses them instead of
    // guessing.
    struct Case {
        int32_t nrow, ncol, type;
        const char* typeName;
    } refused[] = {{0, 3, doubleMatrix, "doubleMatrix"}, {2, 0, integerMatrix, "integerMatrix"},
                   {2, 3, voidMatrix, "voidMatrix"}, {2, 3, 9, "unknown"}};
    for (const Case& r : refused) {
        // The file is opened anew because each case has to start at the declaration of I.
        AmatInput again = textInput("storage.txt", text);
        AmatMatrix s{};
        s.nrow = r.nrow;
        s.ncol = r.ncol;
        s.type = r.type;
        s.data = block;
        int status = amatGetMatrixReal(&again, &s, 0);
        EXPECT_EQ(status, AmatReadError);
        if (r.type == 9)
            continue;  // refused at the type, before the storage
        EXPECT_EQ(message(), "Programming error when reading matrix \"I(2,3)\" from file \"" +
                                 std::string(again.fileName) +
                                 "\".\nFunction amatGetMatrix is called with storage supplied for the\nmatrix data "
                                 "(matrix.data != NULL), but row dimension, column dimension\nand matrix type are "
                                 "not all predefined\n(matrix.nrow = " +
                                 std::to_string(r.nrow) + ", matrix.ncol = " + std::to_string(r.ncol) +
                                 ", matrix.type = " + r.typeName + ")\n");
    }
}
// Header checks of types no text file declares, and data of a type no read
// chooses.
TEST_F(TextReader, UnknownTypesAreNamedAsSuch)
{
    // The file holds no matrix. Hand-made records go straight to the check and the data functions,
    // which is the way to reach types that no declaration can produce. The name in h is a literal,
    // so the record is never freed.
    AmatInput in = textInput("types.txt", "#1\n");
    const std::string file = in.fileName;
    AmatMatrix h{};
    amatMatrixSet(const_cast<char*>("H"), 2, 2, 7, nullptr, &h);
    AmatMatrix numeric{}, text{};
    numeric.type = doubleRowMatrix;
    text.type = charMatrix;
    EXPECT_EQ(amatCheckHeader(&in, &h, numeric), AmatNotAsRequired);
    EXPECT_EQ(message(), "Error when reading matrix \"H(2,2)\" from file \"" + file +
                             "\",\nbecause matrix should be of type \"integer\", \"real\" or \"double\"\nand not of "
                             "type \"unknown\".\n");
    EXPECT_EQ(amatCheckHeader(&in, &h, text), AmatNotAsRequired);
    EXPECT_EQ(message(), "Error when reading matrix \"H(2,2)\" from file \"" + file +
                             "\",\nbecause matrix should be of type \"char\" and not of type \"unknown\".\n");
    // A header of the row type is reported as "double", the same word as for doubleMatrix: the
    // storage layout does not show in the message.
    h.type = doubleRowMatrix;
    EXPECT_EQ(amatCheckHeader(&in, &h, text), AmatNotAsRequired);
    EXPECT_EQ(message(), "Error when reading matrix \"H(2,2)\" from file \"" + file +
                             "\",\nbecause matrix should be of type \"char\" and not of type \"double\".\n");
    h.type = 8;
    EXPECT_EQ(amatTextReadData(&in, &h), AmatReadError);
    EXPECT_EQ(message(), "Error should never occur when reading file \"" + file + "\"\n(matrix.type = 8).\n");
    // The record still says 8, but the message says 6: the binary reader goes by the type passed
    // in the call, not by the one in the record.
    EXPECT_EQ(amatBinReadData(&in, &h, 6, 0, 1), AmatReadError);
    EXPECT_EQ(message(), "Error should never occur when reading file \"" + file + "\"\n(matrix.type = 6).\n");
    h.nrow = 0;
    h.type = doubleMatrix;
    // No requirement is set, so this status comes from the zero row count alone. It has its own
    // code, apart from a mismatch, and a full read of a matrix without elements still succeeds
    // with 0.
    EXPECT_EQ(amatCheckHeader(&in, &h, AmatMatrix{}), AmatNoElements);
    EXPECT_EQ(message(), "Error when reading matrix \"H(0,2)\" from file \"" + file +
                             "\",\nbecause number of matrix elements is zero.\n");
}


// amatGetName reads a header and leaves it for the next read, which does
// not compare the name again and gives the caller's name (or none).
TEST_F(TextReader, ThePendingHeaderServesTheNextRead)
{
    AmatInput in = textInput("pending.txt", "#1\ndouble A(1,2)\n1 2\nint B(1,1)\n3\nbad line\n");
    int end = -1;
    char* name = amatGetName(&in, &end);
    ASSERT_NE(name, nullptr) << message();
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(end, 0);
    EXPECT_EQ(in.headerPending, 1);
    ReadMatrix a;
    ASSERT_EQ(amatGetMatrixReal(&in, &a.m, 0), 0) << message();
    // The name has already been handed out by amatGetName. The read does not supply it again, so a
    // record that comes without a name stays without one.
    EXPECT_EQ(a.m.name, nullptr);
    EXPECT_EQ(a.at(0, 1), 2);
    std::free(name);

    name = amatGetName(&in, &end);
    ASSERT_NE(name, nullptr);
    ReadMatrix b;
    // The name is wrong on purpose. In a read without a pending header it would be a requirement
    // and the read would fail; here it is kept as it is.
    b.m.name = strdup("not compared");
    ASSERT_EQ(amatGetMatrixReal(&in, &b.m, 0), 0) << message();
    EXPECT_STREQ(b.m.name, "not compared");
    EXPECT_EQ(b.at(0, 0), 3);
    std::free(name);

    // Null alone does not tell why there is no name: end is 0 for an error and 1 at the end of the
    // file. A caller that loops over names has to look at both.
    EXPECT_EQ(amatGetName(&in, &end), nullptr);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(in.headerPending, 0);
    EXPECT_EQ(amatGetName(&in, &end), nullptr);
    EXPECT_EQ(end, 1);  // the line was passed over; then the end
}

// A second amatGetName discards the pending header of A with A's data: its
// numbers wherever the lines break, its rows taken as they stand (a row
// that looks like a declaration included), also when it has no elements.
TEST_F(TextReader, ASecondNamePassesOverTheMatrixOfThePendingHeader)
{
    const std::string b = "int B(1,2)\n7 8\n";
    // what labels the case in a failure report. whole says whether A's data can be passed over
    // completely, so that B is reached; if not, the second name must fail just as a read of A
    // would.
    const struct Case {
        const char* what;
        std::string content;
        bool whole;
    } cases[] = {
        {"doubles", "#1\ndouble A(2,2)\n1 2\n3 4\n" + b, true},
        {"numbers across lines and comments", "#1\ndouble A(2,2) # c\n1\n# 5 6\n2 3\n\n4 # 9\n" + b, true},
        {"floats", "#1\nfloat A(1,3)\n0.5 1e3 -2\n" + b, true},
        {"char rows", "#1\nchar A(2,3)\nabc\nint B(9,9)\n" + b, true},
        {"char rows beyond the width, CRLF", "#1\nchar A(3,0)\r\nlong line\r\n\r\n# row\r\n" + b, true},
        {"no rows", "#1\ndouble A(0,3)\n" + b, true},
        {"no columns", "#1\ndouble A(4,0)\n" + b, true},
        {"numbers cut short", "#1\ndouble A(2,2)\n1 2 3\n", false},
        {"a number that is none", "#1\ndouble A(2,2)\n1 2 x 4\n" + b, false},
        {"char rows cut short", "#1\nchar A(3,2)\nab\n", false},
        {"more numbers than the file holds", "#1\ndouble A(1000,1000)\n1\n", false},
        {"more numbers than the file holds, one of them none", "#1\ndouble A(1000,1000)\n1 x\n" + b, false},
        {"a negative dimension", "#1\ndouble A(-1,2)\n" + b, false},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = writeFile("second" + std::to_string(k++) + ".txt", c.content);
        // The input lives outside the lambda, which opens the file into it anew on every call and
        // returns its address. The helper calls it a second time when A is cut short, and the
        // pointer stays valid for both rounds.
        AmatInput input{};
        expectSecondNamePassesOverA(
            [&] {
                input = openText(file);
                return &input;
            },
            c.whole);
        expectReadAllOfAThenB(file, c.whole);
    }
    // Numbers beyond what any read could hold are walked only as far as the
    // file goes.
    AmatInput huge = textInput("huge.txt", "#1\ndouble A(2000000000,2000000000)\n1 2\n");
    int end = -1;
    // The name itself is not needed; the call is made for the pending header it leaves behind.
    std::free(amatGetName(&huge, &end));
    EXPECT_EQ(amatGetName(&huge, &end), nullptr);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(message(), "Error reading matrix header from file \"" + std::string(huge.fileName) +
                             "\":\nEnd-of-File reached\n");
}

TEST_F(TextReader, AnInputOfAnotherFormatValueIsRefused)
{
    AmatInput in = textInput("format.txt", "#1\nint A(1,1)\n1\n");
    // The input is opened properly and the format is changed afterwards, so that the failure can
    // come from nothing but this value. Both ways in, the read and amatGetName, have to check it.
    in.format = 7;
    ReadMatrix r;
    EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError);
    EXPECT_EQ(message(), "Error should never occur when reading file \"" + std::string(in.fileName) +
                             "\"\n(FileFormat = 7).\n");
    int end = -1;
    EXPECT_EQ(amatGetName(&in, &end), nullptr);
    EXPECT_EQ(end, 0);
}

TEST_F(TextReader, TheSkipPassesOverSpaceAndCommentsToTheNextCharacter)
{
    AmatInput in = textInput("skip.txt", "#1 \t\r\n\v\f# comment\n  x# tail");
    EXPECT_EQ(amatTextSkip(&in), 0);
    // The skip leaves the character it stopped at in the stream, so the next read gets the "x"
    // itself. The text before it has a blank, a tab, both line end characters, a vertical tab, a
    // form feed and a comment.
    EXPECT_EQ(std::getc(in.fp), 'x');
    EXPECT_EQ(amatTextSkip(&in), AmatEndOfFile);  // the end inside a comment
    EXPECT_EQ(message(), "Error reading matrix header from file \"" + std::string(in.fileName) +
                             "\":\nEnd-of-File reached\n");
}

TEST_F(TextReader, DescriptionsAreCutTo499Characters)
{
    AmatInput in = textInput("cut.txt", "#1\ndouble A(1,1)\n1\n");
    ReadMatrix r;
    // 600 characters make the message longer than the limit wherever the test file lies. What is
    // lost is the end, including the closing quote.
    r.m.name = strdup(std::string(600, 'b').c_str());
    EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatNotAsRequired);
    const std::string full = "Error scanning the following declaration on file \"" + std::string(in.fileName) +
                             "\":\ndouble A(1,1)\nName of matrix is wrong, should be \"" + std::string(600, 'b') +
                             "\".\n";
    EXPECT_EQ(message(), full.substr(0, 499));
}


#if defined(PLOVIX_ALLOCATION_PROBE)
// amatGetName allocates the name twice, the caller's and the input's copy:
// either failing gives null with the name's storage text and nothing
// pending or left alive.
TEST_F(TextReader, AFailedAllocationOfANameLeavesNothingPending)
{
    const std::string file = writeFile("names.txt", "#1\nint A(1,1)\n1\n");
    for (long failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        AmatInput in = openText(file);
        // The stream takes its buffer at the first read. Without this line that allocation would
        // be number 1 and shift the two that are meant to fail.
        std::ungetc(std::getc(in.fp), in.fp);  // the stream's buffer, before watching
        int end = -1;
        probeStart(failAt);
        char* name = amatGetName(&in, &end);
        probeStop();
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(end, 0);
        EXPECT_EQ(in.headerPending, 0);
        EXPECT_EQ(probeLiveBlocks(), 0);
        // The length of 2 is the "A" and its terminator.
        EXPECT_EQ(message(), "Error when reading matrix from file \"" + file +
                                 "\",\nbecause it is not possible to allocate storage for\nthe matrix name (length = "
                                 "2)\n:" + std::strerror(ENOMEM) + "\n");
    }
}

// Each allocation of a read made to fail in turn: status 4 with the text of
// what could not be had, the caller's record as it was, and nothing that the
// read allocated left alive.
TEST_F(TextReader, EveryFailedAllocationOfAReadIsAnErrorThatKeepsNothing)
{
    const std::string text = "#1\ndouble A(2,2)\n1 2\n3 4\nchar C(2,3)\nab\ncde\nint I(1,2)\n1 2\n";
    const std::string file = writeFile("alloc.txt", text);
    const std::string noMemory = std::strerror(ENOMEM);
    // messages[failAt - 1] is the text expected when that allocation fails. An empty string, or a
    // number past the end of the list, leaves the text unchecked, while the status, the record and
    // the live blocks are still examined.
    struct Case {
        int skip;  // matrices read before
        int32_t type;
        std::vector<std::string> messages;  // by the allocation that fails
    } cases[] = {
        {0, voidMatrix,
         {"Error when reading matrix from file \"" + file +
              "\",\nbecause it is not possible to allocate storage for\nthe matrix name (length = 2)\n:" + noMemory + "\n",
          "Error when reading numeric matrix \"A(2,2)\" from file\n\"" + file +
              "\", since it is not possible to allocate storage for\n4 numeric elements.\n"}},
        {0, doubleRowMatrix, {}},
        {1, voidMatrix,
         {"", "", "Error when reading text matrix \"C(2,3)\" from file \"" + file +
                      "\",\nsince it is not possible to allocate storage for\n5 characters.\n",
          "Error when reading text matrix \"C(2,3)\" from file \"" + file +
              "\",\nsince it is not possible to allocate storage for\n3 characters.\n",
          "Error when reading text matrix \"C(2,3)\" from file \"" + file +
              "\",\nsince it is not possible to allocate storage for\n4 characters.\n"}},
        {2, integerMatrix, {}},
    };
    for (const Case& c : cases) {
        // The number of allocations is not known beforehand. failAt grows until it exceeds what
        // the read asks for; then nothing fails, the read must succeed, and the loop ends.
        for (long failAt = 1;; ++failAt) {
            AmatInput in = openText(file);
            for (int k = 0; k < c.skip; ++k) {
                ReadMatrix before;
                ASSERT_EQ(amatGetMatrixReal(&in, &before.m, 0), 0);
            }
            std::ungetc(std::getc(in.fp), in.fp);  // the stream's buffer, before watching
            // A plain record without cleanup of its own, so that the release after a successful
            // read happens while the probe is still watching.
            AmatMatrix m{};
            m.type = c.type;
            probeStart(failAt);
            int status = amatGetMatrixReal(&in, &m, 0);
            const long allocations = probeAllocations();
            // Ends the failing but not the watching, so that the amatMatrixFree below is still
            // counted and the live blocks can come down to 0.
            probeStopFailing();
            if (failAt > allocations) {
                ASSERT_EQ(status, 0) << message();
                amatMatrixFree(&m);
                probeStop();
                EXPECT_EQ(probeLiveBlocks(), 0);
                break;
            }
            probeStop();
            EXPECT_EQ(status, AmatReadError) << c.skip << " " << failAt;
            EXPECT_EQ(m.name, nullptr);
            EXPECT_EQ(m.data, nullptr);
            EXPECT_EQ(m.type, c.type);
            EXPECT_EQ(probeLiveBlocks(), 0) << c.skip << " " << failAt;
            if (static_cast<size_t>(failAt) <= c.messages.size() && !c.messages[failAt - 1].empty()) {
                EXPECT_EQ(message(), c.messages[failAt - 1]);
            }
            // Stops the loop should the allocation count keep pace with failAt.
            ASSERT_LT(failAt, 50);
        }
    }
}
#endif

}  // namespace
