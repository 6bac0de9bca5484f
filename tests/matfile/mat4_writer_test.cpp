// The write side: MAT level-4 records byte for byte in both layouts (against
// files built from the record layout by fixtures/make_mat4_goldens.py), the
// class matrix, the dispatch, row-wise writing, the output's life, and
// write failures, also those that appear only when the stream is flushed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "matfile/amat_records.h"
#include "matfile/amat_writer.h"
#include "matfile/mat4_writer.h"
#include "matfile/row_writer.h"
#include "mat4_test_support.h"

namespace {

// The tests drive the writer through its entry points and read the file back, often while the
// output is still open, to compare it with golden bytes or a literal. amatPutOpen writes the
// file's head, amatPut and amatPutPad add whole matrices, and amatPutClose leaves the AmatOutput
// empty so that the next open can reuse it. Row-wise writing goes through the same output:
// amatPutRinit starts the matrix, amatPutRdouble or amatPutRfloat adds a row, and amatPutRclose
// ends it. Refused calls return 1, and their exact text is read from message(). The tests share
// the constant matrices below.
std::string golden(const std::string& name) { return goldenBytes(name); }

// The matrices of make_mat4_goldens.py, column-major.
int32_t ints[] = {1, 40, -2, 50, 3, std::numeric_limits<int32_t>::min()};
float floats[] = {1.5f, 4.0f, -2.25f, 0.005f, 3.0f, -6.0e7f};
double doubles[] = {1.0, 0.1, -2.5, INFINITY, 3.25e-300, -1.0e300};
// The two rows hold the same values as doubles, taken row by row: doubles[0], [2], [4] and then
// [1], [3], [5]. A change to one must be made to the other.
double doubleRow0[] = {1.0, -2.5, 3.25e-300};
double doubleRow1[] = {0.1, INFINITY, -1.0e300};
double* doubleRows[] = {doubleRow0, doubleRow1};
char rowAb[] = "ab";
char rowAbc[] = "abc";
// The three kinds of row a char matrix can have: shorter than the width, absent, and as long as
// the width. With a blank as pad they become "ab ", three blanks and "abc".
char* charRows[] = {rowAb, nullptr, rowAbc};

char nameI[] = "I", nameF[] = "F", nameD[] = "D", nameR[] = "R", nameC[] = "C";

struct GoldenCase {
    const char* golden;
    // The initializers below give name, rows, columns, type and data, then two counts that are 2
    // only for the array of row pointers.
    AmatMatrix matrix;
    int bstruct;
    // Fills char rows up to the common width; the numeric cases pass a blank, which has no bearing
    // on their bytes.
    char pad;
};

class Mat4Writer : public MatfileTest {};

TEST_F(Mat4Writer, EachWriterInEachLayoutWritesTheGoldenBytes)
{
    const GoldenCase cases[] = {
        {"int_normal.mat", {nameI, 2, 3, integerMatrix, ints, 0, 0}, binNormal, ' '},
        {"int_trans.mat", {nameI, 2, 3, integerMatrix, ints, 0, 0}, binTrans, ' '},
        {"float_normal.mat", {nameF, 2, 3, realMatrix, floats, 0, 0}, binNormal, ' '},
        {"float_trans.mat", {nameF, 2, 3, realMatrix, floats, 0, 0}, binTrans, ' '},
        {"double_normal.mat", {nameD, 2, 3, doubleMatrix, doubles, 0, 0}, binNormal, ' '},
        {"double_trans.mat", {nameD, 2, 3, doubleMatrix, doubles, 0, 0}, binTrans, ' '},
        {"double_rows_normal.mat", {nameR, 2, 3, doubleRowMatrix, doubleRows, 2, 2}, binNormal, ' '},
        {"double_rows_trans.mat", {nameR, 2, 3, doubleRowMatrix, doubleRows, 2, 2}, binTrans, ' '},
        // ncol serves messages only: the width is the longest row.
        {"chars_normal.mat", {nameC, 3, 0, charMatrix, charRows, 0, 0}, binNormal, ' '},
        {"chars_trans.mat", {nameC, 3, 7, charMatrix, charRows, 0, 0}, binTrans, ' '},
        {"chars_nul_normal.mat", {nameC, 3, 3, charMatrix, charRows, 0, 0}, binNormal, '\0'},
        {"chars_nul_trans.mat", {nameC, 3, 3, charMatrix, charRows, 0, 0}, binTrans, '\0'},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string file = path(c.golden);
        AmatOutput out{};
        ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, c.bstruct, nullptr, nullptr, nullptr, &out), 0) << message();
        // amatPutPad is used for every case because it takes the pad character, which the two
        // "chars_nul" pairs need to be NUL.
        ASSERT_EQ(amatPutPad(&out, c.matrix, c.pad), 0) << message();
        // Each matrix is on disk when its put returns.
        EXPECT_EQ(readFile(file), golden(c.golden));
        amatPutClose(&out);
        EXPECT_EQ(out.fp, nullptr);
        EXPECT_EQ(out.fileName, nullptr);
        EXPECT_EQ(readFile(file), golden(c.golden));
        // amatPutFile has no parameter for the layout or the pad, so only the untransposed cases
        // padded with blanks can match their golden file. It replaces the file written above under
        // the same name.
        if (c.bstruct == binNormal && c.pad == ' ') {
            // The one-call writer: untransposed, no class matrix.
            ASSERT_EQ(amatPutFile(file.c_str(), binaryFormat, c.matrix), 0) << message();
            EXPECT_EQ(readFile(file), golden(c.golden));
        }
    }
}

TEST_F(Mat4Writer, ClassMatrixIsUntransposedAndTellsTheLayoutOfWhatFollows)
{
    // The matrix D after the class matrix is stored in the layout under test, so each golden file
    // covers both the class matrix and a record that follows it.
    for (int bstruct : {binNormal, binTrans}) {
        const std::string name = bstruct == binTrans ? "class_trans.mat" : "class_normal.mat";
        const std::string file = path(name);
        AmatOutput out{};
        // The version is null here and the description is given; the text test below has it the
        // other way round.
        ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, bstruct, "MyClass", nullptr, "a description", &out), 0);
        EXPECT_EQ(out.bstruct, bstruct);
        ASSERT_EQ(amatPut(&out, AmatMatrix{nameD, 2, 3, doubleMatrix, doubles, 0, 0}), 0);
        amatPutClose(&out);
        EXPECT_EQ(readFile(file), golden(name)) << name;
    }
}

TEST_F(Mat4Writer, TextFileHeadHasThreeClassRowsAndNoLayoutRow)
{
    const std::string file = path("class.txt");
    AmatOutput out{};
    // binTrans is passed on purpose: a text file's head must not mention it. The null description
    // still gets its row, a single blank, and the width 7 in the declaration is the length of
    // "MyClass".
    ASSERT_EQ(amatPutOpen(file.c_str(), textFormat, binTrans, "MyClass", "1.0", nullptr, &out), 0);
    amatPutClose(&out);
    EXPECT_EQ(readFile(file), "#1\nchar Aclass(3,7)\nMyClass\n1.0\n \n\n");

    // Without a class name only "#1".
    ASSERT_EQ(amatPutOpen(file.c_str(), textFormat, binNormal, "", nullptr, nullptr, &out), 0);
    amatPutClose(&out);
    EXPECT_EQ(readFile(file), "#1\n");
    amatPutClose(&out);  // closed again: nothing happens
}

TEST_F(Mat4Writer, CommentedFileWritesEachItemWithItsComments)
{
    const std::string file = path("items.txt");
    int32_t values[] = {1, 2};
    char rowComment[] = "first";
    // A null row comment does not drop the comment mark: row 2 is expected as " 2  # ".
    char* rowComments[] = {rowComment, nullptr};
    char nameA[] = "A";
    AmatMatrix a{nameA, 2, 1, integerMatrix, values, 0, 0};
    // The column count of 0 is not what gets written; the text declaration says C(3,3), from the
    // longest row "abc".
    AmatMatrix c{nameC, 3, 0, charMatrix, charRows, 0, 0};
    const AmatWriteItem items[] = {{&a, 3, rowComments, "# two numbers"}, {&c, 0, nullptr, nullptr}};
    ASSERT_EQ(amatPutFileCommented(file.c_str(), textFormat, "K", "2", "d", items, 2), 0) << message();
    EXPECT_EQ(readFile(file), "#1\nchar Aclass(3,1)\nK\n2\nd\n\n"
                              "# two numbers\nint A(2,1)\n 1  # first\n 2  # \n\n"
                              "char C(3,3)\nab\n\nabc\n\n");

    // Binary: no comments, and the class matrix has its layout row.
    ASSERT_EQ(amatPutFileCommented(file.c_str(), binaryFormat, "K", "2", "d", items, 2), 0) << message();
    const std::string bytes = readFile(file);
    // The first header is the class matrix's: type code 51, 4 rows, 9 columns, no imaginary part,
    // name length 7 for "Aclass" and its NUL. Name, version and description are one character each
    // here, so the width of 9 comes from the layout row.
    EXPECT_EQ(bytes.substr(0, 20), std::string("\x33\0\0\0\x04\0\0\0\x09\0\0\0\0\0\0\0\x07\0\0\0", 20));
    EXPECT_EQ(bytes.find("first"), std::string::npos);
}

TEST_F(Mat4Writer, DispatchRefusesVoidAndUnknownTypes)
{
    const std::string file = path("void.mat");
    // Both formats must refuse alike, with the same text. The second put goes to the same output,
    // so a refusal leaves it usable for further calls.
    for (int format : {binaryFormat, textFormat}) {
        AmatOutput out{};
        ASSERT_EQ(amatPutOpen(file.c_str(), format, binNormal, nullptr, nullptr, nullptr, &out), 0);
        EXPECT_EQ(amatPut(&out, AmatMatrix{nameD, 2, 3, voidMatrix, doubles, 0, 0}), 1);
        EXPECT_EQ(message(), "Error when writing matrix \"D(2,3)\" to file \"" + file +
                                 "\":\nThe datatype of the matrix is not specified (matrix.type = voidMatrix).\n");
        // 9 is outside the known types and gets a message of its own, apart from the one for
        // voidMatrix.
        EXPECT_EQ(amatPut(&out, AmatMatrix{nameD, 2, 3, 9, doubles, 0, 0}), 1);
        EXPECT_EQ(message(), "Error should never occur when writing matrix \"D(2,3)\" to\nfile \"" + file +
                                 "\" (matrix.type = 9)\n");
        amatPutClose(&out);
    }
}

TEST_F(Mat4Writer, AnyFormatButTextWritesBinary)
{
    const std::string file = path("format2.mat");
    AmatOutput out{};
    // The format 2 is accepted at opening, and the put that follows gives the same bytes as
    // binaryFormat.
    ASSERT_EQ(amatPutOpen(file.c_str(), 2, binNormal, nullptr, nullptr, nullptr, &out), 0);
    ASSERT_EQ(amatPut(&out, AmatMatrix{nameI, 2, 3, integerMatrix, ints, 0, 0}), 0);
    amatPutClose(&out);
    EXPECT_EQ(readFile(file), golden("int_normal.mat"));
}

TEST_F(Mat4Writer, NullCharRowArrayIsRowsOfPad)
{
    const std::string file = path("null_rows.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    // With no row to measure, the width is 0 whatever ncol says. The file is then 20 header bytes
    // with 2 rows and 0 columns, followed by "C" and its NUL: 22 bytes and no payload.
    ASSERT_EQ(amatPut(&out, AmatMatrix{nameC, 2, 5, charMatrix, nullptr, 0, 0}), 0);
    amatPutClose(&out);
    EXPECT_EQ(readFile(file), std::string("\x33\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0C\0", 22));
}

TEST_F(Mat4Writer, NegativeDimensionsAreRefused)
{
    const std::string file = path("negative.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    // The refusal comes before the negative count could be used as a size, and the message still
    // shows the dimensions as given.
    EXPECT_EQ(amatPut(&out, AmatMatrix{nameD, -2, 3, doubleMatrix, doubles, 0, 0}), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"D(-2,3)\" to file \"" + file + "\":\nInvalid argument\n");
    amatPutClose(&out);
}

// /dev/full takes every open and every write into the stream's buffer; the
// failure shows when the buffer goes to the device.
TEST_F(Mat4Writer, FailuresThatAppearOnlyAtFlushAreReported)
{
    const AmatMatrix d{nameD, 2, 3, doubleMatrix, doubles, 0, 0};
    // The whole record is 20 + 2 + 48 = 70 bytes, which fits in the stream's buffer, so only the
    // flush can notice that the device is full.
    EXPECT_EQ(amatPutFile("/dev/full", binaryFormat, d), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"D(2,3)\" to file \"/dev/full\":\nNo space left on device\n");

    AmatOutput out{};
    EXPECT_EQ(amatPutOpen("/dev/full", textFormat, binNormal, "MyClass", nullptr, nullptr, &out), 1);
    EXPECT_EQ(message(), "Error writing class description of class \"MyClass\" to\nfile \"/dev/full\":\nNo space "
                         "left on device\n");
    // A failed open leaves no stream behind, so out can go straight into the next open without a
    // close.
    EXPECT_EQ(out.fp, nullptr);
    // Even a head of just "#1" is flushed and checked; the null class name appears as "" in the
    // message.
    EXPECT_EQ(amatPutOpen("/dev/full", textFormat, binNormal, nullptr, nullptr, nullptr, &out), 1);
    EXPECT_EQ(message(), "Error writing class description of class \"\" to\nfile \"/dev/full\":\nNo space left on "
                         "device\n");

    // A binary file without a class has no head, so there is nothing to flush and the open
    // succeeds. The failure moves to the first put.
    ASSERT_EQ(amatPutOpen("/dev/full", binaryFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    EXPECT_EQ(amatPut(&out, d), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"D(2,3)\" to file \"/dev/full\":\nNo space left on device\n");
    amatPutClose(&out);

    // The item holds a pointer to a non-const matrix, hence the cast. With a class name given, the
    // class matrix is already something the device cannot take.
    const AmatWriteItem items[] = {{const_cast<AmatMatrix*>(&d), 0, nullptr, nullptr}};
    EXPECT_EQ(amatPutFileCommented("/dev/full", binaryFormat, "K", "1", "d", items, 1), 1);

    // Row-wise: the header, then each row, is flushed and checked.
    ASSERT_EQ(amatPutOpen("/dev/full", binaryFormat, binTrans, nullptr, nullptr, nullptr, &out), 0);
    EXPECT_EQ(amatPutRinit(&out, "rows", 3, doubleMatrix), 1);
    EXPECT_EQ(message(), "Error when writing matrix \"rows\" row-wise to file \"/dev/full\":\nNo space left on "
                         "device\n");
    // A failed amatPutRinit still leaves the name and row length in the output, so the row is
    // tried and its error can name row 1 of "rows".
    EXPECT_EQ(amatPutRdouble(&out, doubleRow0), 1);
    EXPECT_EQ(message(), "Error when writing row 1 of matrix \"rows\" row-wise\nto file \"/dev/full\": No space left "
                         "on device\n");
    amatPutClose(&out);
}

TEST_F(Mat4Writer, OpenFailureNamesTheFile)
{
    // Built from folder and not with path(), since no file can come into being under a folder that
    // does not exist and none has to be removed.
    const std::string file = folder + "/missing/x.mat";
    AmatOutput out{};
    EXPECT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, nullptr, nullptr, nullptr, &out), 1);
    EXPECT_EQ(message(), "Error opening file \"" + file + "\": No such file or directory\n");
    EXPECT_EQ(out.fp, nullptr);
    EXPECT_EQ(amatPutFile(file.c_str(), textFormat, AmatMatrix{nameD, 2, 3, doubleMatrix, doubles, 0, 0}), 1);
}

TEST_F(Mat4Writer, StandardOutputIsFlushedNeverClosed)
{
    ::testing::internal::CaptureStdout();
    AmatOutput out{};
    // A null file name selects standard output, where isFile is 0.
    ASSERT_EQ(amatPutOpen(nullptr, textFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    EXPECT_EQ(out.fp, stdout);
    EXPECT_EQ(out.isFile, 0);
    int32_t one[] = {7};
    ASSERT_EQ(amatPut(&out, AmatMatrix{nameI, 1, 1, integerMatrix, one, 0, 0}), 0);
    // Row-wise writing needs a file.
    EXPECT_EQ(amatPutRinit(&out, "rows", 3, doubleMatrix), 1);
    EXPECT_EQ(message(), "Not possible to use functions amatPutRxxx, in order to write\nmatrix \"rows\" row-wise, "
                         "because output stream is no file, but stdout.\n");
    amatPutClose(&out);
    EXPECT_EQ(out.fp, nullptr);
    // fcntl gives -1 for a closed descriptor, so this proves that the close left the descriptor
    // open; the fputs after it proves the same of the stream.
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    EXPECT_NE(std::fputs("after\n", stdout), EOF);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "#1\nint I(1,1)\n 7\n\nafter\n");
}

TEST_F(Mat4Writer, AttachedOutputKeepsItsOwnCopyOfTheName)
{
    const std::string file = path("attached.txt");
    // Opened with fopen and not with openFile, because amatPutClose closes this stream and
    // TearDown would otherwise close it a second time.
    std::FILE* fp = std::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    AmatOutput out{};
    char name[32];
    std::snprintf(name, sizeof name, "%s", "attached.txt");
    amatPutAttach(fp, name, &out);
    // Overwriting the caller's buffer would change out.fileName, and the later error message, if
    // the output had kept the pointer.
    std::snprintf(name, sizeof name, "%s", "overwritten");
    EXPECT_STREQ(out.fileName, "attached.txt");
    EXPECT_EQ(out.format, textFormat);
    // isFile is 0 as for standard output, yet the close below does close this stream, so isFile
    // alone does not decide that.
    EXPECT_EQ(out.isFile, 0);
    EXPECT_EQ(amatPut(&out, AmatMatrix{nameD, 2, 3, voidMatrix, doubles, 0, 0}), 1);
    EXPECT_NE(message().find("to file \"attached.txt\""), std::string::npos);
    int32_t one[] = {7};
    ASSERT_EQ(amatPut(&out, AmatMatrix{nameI, 1, 1, integerMatrix, one, 0, 0}), 0);
    amatPutClose(&out);  // closes the stream, releases the copy
    EXPECT_EQ(readFile(file), "int I(1,1)\n 7\n\n");  // no "#1", no class matrix
}

class Mat4RowWise : public MatfileTest {};

TEST_F(Mat4RowWise, InitRefusalsComeInOrder)
{
    const std::string file = path("refused.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    // Type and layout are both wrong in this call, and the type is reported. The next call
    // corrects the type alone and gets the layout message.
    EXPECT_EQ(amatPutRinit(&out, "rows", 3, integerMatrix), 1);
    EXPECT_EQ(message(), "Wrong argument \"type\" (= 1) in function amatPutRinit,\nwhen initializing writing of matrix "
                         "\"rows\" to file \"" + file + "\".\n(type = realMatrix or doubleMatrix required).\n");
    EXPECT_EQ(amatPutRinit(&out, "rows", 3, doubleMatrix), 1);
    EXPECT_EQ(message(), "In order to write matrix \"rows\" row-wise to file \"" + file +
                             "\",\nthe file has to be opened with \"bstruct = binTrans\" and not\nwith \"bstruct = "
                             "binNormal\" (function amatPutOpen).\n");
    amatPutClose(&out);
    // The same for text outputs.
    ASSERT_EQ(amatPutOpen(file.c_str(), textFormat, binNormal, nullptr, nullptr, nullptr, &out), 0);
    // doubleRowMatrix does not draw the type refusal, so the layout is what stops this call.
    EXPECT_EQ(amatPutRinit(&out, "rows", 3, doubleRowMatrix), 1);
    EXPECT_NE(message().find("bstruct = binTrans"), std::string::npos);
    amatPutClose(&out);
}

TEST_F(Mat4RowWise, HeaderCountsTheRowsOnDiskAfterEveryRow)
{
    const std::string file = path("row_wise.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binTrans, "Results", "1.0", nullptr, &out), 0);
    ASSERT_EQ(amatPutRinit(&out, "rows", 3, doubleMatrix), 0) << message();
    const std::string expected = golden("row_wise.mat");
    // Everything before the payload: the class matrix, then the row header of 20 bytes and the
    // name "rows" with its NUL. The payload is two rows of three doubles, 48 bytes.
    const size_t head = expected.size() - 2 * 3 * sizeof(double);
    // Without rows: the header says 0 rows, and nothing follows it.
    std::string noRows = expected.substr(0, head);
    // The row header starts 25 bytes before the end, 20 for itself and 5 for the name, and ncols
    // lies 8 bytes into it. In the transposed layout ncols counts the rows, so clearing its low
    // byte turns 2 rows into 0.
    noRows[noRows.size() - 20 + 8 - 5] = '\0';  // ncols of the row header
    EXPECT_EQ(readFile(file), noRows);
    const double row0[] = {0.0, 1.0, 2.0};
    const double row1[] = {0.5, -1.0, 1.0e-3};
    ASSERT_EQ(amatPutRdouble(&out, row0), 0) << message();
    ASSERT_EQ(amatPutRdouble(&out, row1), 0) << message();
    // matHeader is the copy in memory of the header that is rewritten on disk; index 2 is ncols,
    // the number of rows so far.
    EXPECT_EQ(out.matHeader[2], 2);
    EXPECT_EQ(readFile(file), expected);
    ASSERT_EQ(amatPutRclose(&out), 0);
    EXPECT_EQ(out.rowName, nullptr);
    // The file goes on after the row-wise matrix.
    int32_t one[] = {7};
    // Rewriting the header moves the stream back into the file, so this put also checks that the
    // position has returned to the end. The record adds 20 bytes of header, 2 of name and 4 of
    // data.
    ASSERT_EQ(amatPut(&out, AmatMatrix{nameI, 1, 1, integerMatrix, one, 0, 0}), 0);
    amatPutClose(&out);
    const std::string all = readFile(file);
    EXPECT_EQ(all.substr(0, expected.size()), expected);
    EXPECT_EQ(all.size(), expected.size() + 20 + 2 + 4);
}

TEST_F(Mat4RowWise, RowsOfTheOtherTypeOrWithoutInitAreRefused)
{
    const std::string file = path("mismatch.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binTrans, nullptr, nullptr, nullptr, &out), 0);
    const float f[] = {1, 2, 3};
    // Without amatPutRinit no row type is set, so a row is refused, while amatPutRclose counts as
    // success.
    EXPECT_EQ(amatPutRfloat(&out, f), 1);
    EXPECT_EQ(amatPutRclose(&out), 0);  // nothing begun, nothing rewritten
    ASSERT_EQ(amatPutRinit(&out, "rows", 3, doubleMatrix), 0);
    EXPECT_EQ(amatPutRfloat(&out, f), 1);
    EXPECT_EQ(message(), "Error when writing row 1 of matrix \"rows\" row-wise\nto file \"" + file +
                             "\": Invalid argument\n");
    ASSERT_EQ(amatPutRinit(&out, "floats", 3, realMatrix), 0);  // the unfinished one gives its name up
    EXPECT_EQ(amatPutRfloat(&out, f), 0);
    EXPECT_EQ(amatPutRclose(&out), 0);
    amatPutClose(&out);
    // "rows" got no row, so it takes up only its header and the 5 bytes of its name. The header of
    // "floats" therefore begins at byte 25, and its name length is 7 with the NUL.
    const std::string bytes = readFile(file);
    // The float matrix's header, rewritten in place: code 10, 3 values, 1 row.
    EXPECT_EQ(bytes.substr(20 + 5, 20), std::string("\x0a\0\0\0\x03\0\0\0\x01\0\0\0\0\0\0\0\x07\0\0\0", 20));
}

}  // namespace

namespace {

TEST_F(Mat4RowWise, TextRowWiseMatrixThroughTheEntryPoints)
{
    const std::string file = path("rows.txt");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), textFormat, binTrans, "K", "1", "d", &out), 0);
    ASSERT_EQ(amatPutRinit(&out, "T", 2, doubleMatrix), 0) << message();
    const std::string head = "#1\nchar Aclass(3,1)\nK\n1\nd\n\n";
    // Until the first row its declaration has a blank before "(".
    EXPECT_EQ(readFile(file), head + "double T (0,2)" + std::string(29, ' ') + "\n");
    const double row0[] = {1.0, -2.5};
    const double row1[] = {0.125, 3.0};
    ASSERT_EQ(amatPutRdouble(&out, row0), 0);
    ASSERT_EQ(amatPutRdouble(&out, row1), 0);
    char rows[256];
    std::snprintf(rows, sizeof rows, " %22.15E %22.15E\n %22.15E %22.15E\n", 1.0, -2.5, 0.125, 3.0);
    EXPECT_EQ(readFile(file), head + "double T(2,2) " + std::string(29, ' ') + "\n" + rows);
    // Ending a text matrix adds the blank line that the last comparison expects; the binary form
    // gets no such end mark.
    ASSERT_EQ(amatPutRclose(&out), 0);
    amatPutClose(&out);
    EXPECT_EQ(readFile(file), head + "double T(2,2) " + std::string(29, ' ') + "\n" + rows + "\n");

    AmatInput in{};
    ASSERT_EQ(amatOpen(file.c_str(), "K", "1", &in), 0) << message();
    AmatMatrix m{};
    ASSERT_EQ(amatGetMatrix(&in, &m), 0) << message();
    EXPECT_EQ(m.nrow, 2);
    EXPECT_EQ(m.ncol, 2);
    // The reader returns the matrix column by column although it was written by rows: index 2 is 0
    // + 2 * 1, which is row 0, column 1.
    EXPECT_EQ(static_cast<double*>(m.data)[2], -2.5);
    amatMatrixFree(&m);
    amatClose(&in);
}

}  // namespace
