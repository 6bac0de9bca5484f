// A text matrix written row by row, read back after every row, and followed
// by resumed reads while it grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "matfile/text_writer.h"
#include "matfile_test_support.h"

namespace {

class RowWise : public MatfileTest {
protected:
    std::string file;
    AmatOutput out{};
    char rowName[8] = "T";

    void SetUp() override
    {
        MatfileTest::SetUp();
        file = path("rows.txt");
        out = openTextOutput(file);
        std::fputs("#1\n", out.fp);
    }

    // What starting a row-wise matrix does on a text output.
    void begin(int rowLength, int rowType = doubleMatrix)
    {
        out.rowName = rowName;
        out.rowType = rowType;
        out.rowLength = rowLength;
        out.rowsWritten = 0;
        ASSERT_EQ(amatTextPutRheader(&out), 0) << message();
        std::fflush(out.fp);
    }

    static double value(int i, int j) { return i * 10 + j + 0.125; }

    // What appending a row does: the row, the dimensions rewritten, a flush.
    void append()
    {
        std::vector<double> row(out.rowLength);
        for (int j = 0; j < out.rowLength; ++j)
            row[j] = value(out.rowsWritten, j);
        ASSERT_EQ(amatTextPutRdouble(&out, row.data()), 0) << message();
        ASSERT_EQ(amatTextPutRdims(&out), 0) << message();
        std::fflush(out.fp);
    }

    void finish()
    {
        std::fputs("\n", out.fp);
        ASSERT_EQ(amatTextPutRdims(&out), 0) << message();
        std::fflush(out.fp);
    }

    void expectRows(const ReadMatrix& r, int rows)
    {
        ASSERT_EQ(r.m.nrow, rows);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < r.m.ncol; ++j)
                ASSERT_EQ(r.at(i, j), value(i, j)) << i << "," << j;
    }
};

TEST_F(RowWise, TheHeaderIsRewrittenInPlaceAfterEveryRow)
{
    begin(3);
    EXPECT_EQ(readFile(file), "#1\ndouble T (0,3)" + std::string(29, ' ') + "\n");
    append();
    append();
    std::string expectedRow0, expectedRow1;
    char line[256];
    std::snprintf(line, sizeof line, " %22.15E %22.15E %22.15E\n", value(0, 0), value(0, 1), value(0, 2));
    expectedRow0 = line;
    std::snprintf(line, sizeof line, " %22.15E %22.15E %22.15E\n", value(1, 0), value(1, 1), value(1, 2));
    expectedRow1 = line;
    EXPECT_EQ(readFile(file), "#1\ndouble T(2,3) " + std::string(29, ' ') + "\n" + expectedRow0 + expectedRow1);
}

TEST_F(RowWise, RowsOfFloatsFivePerLineOfDoublesThree)
{
    begin(7, realMatrix);
    const float f[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(amatTextPutRfloat(&out, f), 0);
    ASSERT_EQ(amatTextPutRdims(&out), 0);
    out.rowType = doubleMatrix;
    out.rowLength = 4;
    const double d[4] = {1, 2, 3, 4};
    ASSERT_EQ(amatTextPutRdouble(&out, d), 0);
    std::fflush(out.fp);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "#1\nfloat T(1,7) %29s\n %14.7E %14.7E %14.7E %14.7E %14.7E\n     %14.7E %14.7E\n"
                  " %22.15E %22.15E %22.15E\n     %22.15E\n",
                  "", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(readFile(file), expected);
    EXPECT_EQ(out.rowsWritten, 2);
}

// Until its first row the declaration has a blank before "(" and cannot be
// read; after every row the file reads as the rows so far.
TEST_F(RowWise, TheFileReadsAfterEveryAppendedRow)
{
    begin(3);
    {
        AmatInput in = openText(file);
        ReadMatrix r;
        EXPECT_EQ(amatGetMatrixReal(&in, &r.m, 0), AmatReadError);
        EXPECT_EQ(message(), "Error scanning the following declaration on file \"" + std::string(in.fileName) +
                                 "\":\ndouble T (0,3)" + std::string(29, ' ') +
                                 "\nExpected is: <type> <name> (<row_dimension>, <column_dimension>)\nwhere <type> "
                                 "is \"integer\", \"real\", \"double\" or \"char\" and\n<name> is the name of the "
                                 "matrix.\n");
    }
    for (int rows = 1; rows <= 12; ++rows) {
        append();
        AmatInput in = openText(file);
        ReadMatrix r;
        ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << rows << message();
        EXPECT_EQ(r.m.ncol, 3);
        expectRows(r, rows);
    }
    finish();
    std::string text = readFile(file);
    EXPECT_EQ(text.substr(0, 18), "#1\ndouble T(12,3) ");
}

TEST_F(RowWise, ClosedAfterNoRowsItReadsAsAMatrixWithoutRows)
{
    begin(4);
    finish();
    std::fputs("int N(1,1)\n5\n", out.fp);
    std::fflush(out.fp);
    AmatInput in = openText(file);
    ReadMatrix r, n;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    EXPECT_EQ(r.m.nrow, 0);
    EXPECT_EQ(r.m.ncol, 4);
    ASSERT_EQ(amatGetMatrixReal(&in, &n.m, 0), 0) << message();
    EXPECT_EQ(n.at(0, 0), 5);
}

// A reader follows the growing matrix: it keeps its row matrix, goes back
// to the header and reads only the rows added since, growing its row array
// past its capacity as needed.
TEST_F(RowWise, AResumedReadAddsTheRowsWrittenSince)
{
    begin(3);
    append();
    append();
    AmatInput in = openText(file);
    std::fpos_t header;
    ASSERT_EQ(std::fgetpos(in.fp, &header), 0);
    ReadMatrix r;
    r.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    expectRows(r, 2);
    EXPECT_EQ(r.m.capacity, 10);
    EXPECT_EQ(r.m.rowsRead, 2);
    double* firstRow = static_cast<double**>(r.m.data)[0];

    const struct {
        int rows, capacity;
    } steps[] = {{5, 10}, {5, 10}, {10, 10}, {13, 20}, {25, 40}};
    for (const auto& step : steps) {
        std::fpos_t after;
        ASSERT_EQ(std::fgetpos(in.fp, &after), 0);
        while (out.rowsWritten < step.rows)
            append();
        ASSERT_EQ(std::fsetpos(in.fp, &header), 0);
        ASSERT_EQ(amatGetMatrixResume(&in, &r.m, 0, &after), 0) << message();
        expectRows(r, step.rows);
        EXPECT_EQ(r.m.capacity, step.capacity);
        EXPECT_EQ(r.m.rowsRead, step.rows);
        EXPECT_EQ(static_cast<double**>(r.m.data)[0], firstRow);  // the rows read stay where they are
    }
}

// A resumed read checks that the file still holds the same matrix, grown;
// what it refuses leaves the caller's record whole.
TEST_F(RowWise, AResumedReadRefusesAMatrixThatChangedOtherwise)
{
    struct Case {
        std::string grown;
        std::string because;
    } cases[] = {
        {"#1\nchar T(3,3)\nabc\ndef\nghi\n",
         "Error when reading matrix \"T(3,3)\" from file \"%s\",\nbecause matrix should be of type \"integer\", "
         "\"real\" or \"double\"\nand not of type \"char\".\n"},
        {"#1\ndouble T(3,4)\n1 2 3 4\n1 2 3 4\n1 2 3 4\n",
         "Error when reading matrix \"T(3,4)\" from file \"%s\",\nbecause column dimension = 3 required.\n"},
        {"#1\ndouble T(1,3)\n1 2 3\n",
         "Error when reading matrix \"T(1,3)\" from file \"%s\",\nbecause row dimension >= 2 required.\n"},
        {"#1\ndouble T(-4,3)\n", "Wrong row dimension (= -4) of matrix \"T\" on file \"%s\".\nDimension must be >= 0.\n"},
        {"#1\ndouble T(30,3)\n0.125 1.125 2.125\n10.125 11.125 12.125\n1 2 3\n",
         "Error reading matrix header from file \"%s\":\nEnd-of-File reached\n"},
        {"#1\ndouble T(4,3)\n0.125 1.125 2.125\n10.125 11.125 12.125\n1 2 3\n1 2 x\n",
         "Error when reading numeric data of matrix \"T(4,3)\" from file\n\"%s\"\n"},
        {"#1\ndouble X(4,3)\n", "Error scanning the following declaration on file \"%s\":\ndouble X(4,3)\nName of "
                                "matrix is wrong, should be \"T\".\n"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string first = "#1\ndouble T(2,3)\n0.125 1.125 2.125\n10.125 11.125 12.125\n";
        std::string name = "resume" + std::to_string(k++) + ".txt";
        std::string p = writeFile(name, first);
        AmatInput in = openText(p);
        std::fpos_t header;
        ASSERT_EQ(std::fgetpos(in.fp, &header), 0);
        ReadMatrix r;
        r.m.type = doubleRowMatrix;
        ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
        std::fpos_t after;
        ASSERT_EQ(std::fgetpos(in.fp, &after), 0);
        writeFile(name, c.grown);
        ASSERT_EQ(std::fsetpos(in.fp, &header), 0);
        int status = amatGetMatrixResume(&in, &r.m, 0, &after);
        EXPECT_EQ(status, c.grown.find("X(") != std::string::npos ? AmatNotAsRequired : AmatReadError) << c.grown;
        char expected[600];
        std::snprintf(expected, sizeof expected, c.because.c_str(), p.c_str());
        EXPECT_EQ(message(), expected);
        EXPECT_EQ(r.m.nrow, 2);
        EXPECT_EQ(r.m.rowsRead, 2);
        EXPECT_GE(r.m.capacity, 10);
        EXPECT_EQ(r.at(1, 2), 12.125);
        EXPECT_STREQ(r.m.name, "T");
    }
}

// A position given with any other record is an ordinary read, checked in
// full.
TEST_F(RowWise, APositionWithAnotherRecordIsAnOrdinaryRead)
{
    AmatInput in = textInput("plain.txt", "#1\ndouble A(3,2)\n1 2\n3 4\n5 6\n");
    std::fpos_t start;
    ASSERT_EQ(std::fgetpos(in.fp, &start), 0);
    double block[4] = {};
    AmatMatrix m{};
    m.nrow = 2;
    m.ncol = 2;
    m.type = doubleMatrix;
    m.data = block;
    EXPECT_EQ(amatGetMatrixResume(&in, &m, 0, &start), AmatNotAsRequired);
    EXPECT_EQ(message(), "Error when reading matrix \"A(3,2)\" from file \"" + std::string(in.fileName) +
                             "\",\nbecause row dimension = 2 required.\n");
}

#if defined(PLOVIX_ALLOCATION_PROBE)
// A resumed read of a matrix grown past what int32 counts of elements is
// refused before anything is allocated for it, as a fresh read of it would
// be. The file is sparse: it has room for the rows its header declares,
// though none of them is there.
TEST_F(RowWise, AResumedReadOfMoreElementsThanInt32CountsTakesNoStorage)
{
    begin(2);
    append();
    AmatInput in = openText(file);
    std::fpos_t header;
    ASSERT_EQ(std::fgetpos(in.fp, &header), 0);
    ReadMatrix r;
    r.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    std::fpos_t after;
    ASSERT_EQ(std::fgetpos(in.fp, &after), 0);
    out.rowsWritten = 1100000000;
    ASSERT_EQ(amatTextPutRdims(&out), 0) << message();
    std::fflush(out.fp);
    ASSERT_EQ(ftruncate(fileno(out.fp), 3000000000LL), 0);

    ASSERT_EQ(std::fsetpos(in.fp, &header), 0);
    probeStart(1);
    int status = amatGetMatrixResume(&in, &r.m, 0, &after);
    const long allocations = probeAllocations();
    probeStop();
    EXPECT_EQ(status, AmatReadError);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(message(), "Error when reading numeric matrix \"T(1100000000,2)\" from file\n\"" + std::string(in.fileName) +
                             "\", since it is not possible to allocate storage for\n2200000000 numeric elements.\n");
    EXPECT_EQ(r.m.nrow, 1);
    EXPECT_EQ(r.m.capacity, 10);
    expectRows(r, 1);
}

// Each allocation of a resumed read that grows the row array, made to fail
// in turn: status 4, the record keeps its rows and the grown array, and
// nothing the read allocated stays alive.
TEST_F(RowWise, AFailedAllocationInAResumedReadKeepsTheRecordWhole)
{
    begin(2);
    for (int i = 0; i < 9; ++i)
        append();
    AmatInput in = openText(file);
    std::fpos_t header;
    ASSERT_EQ(std::fgetpos(in.fp, &header), 0);
    std::ungetc(std::getc(in.fp), in.fp);  // the stream's buffer, before watching
    ReadMatrix r;
    r.m.type = doubleRowMatrix;
    ASSERT_EQ(amatGetMatrixReal(&in, &r.m, 0), 0) << message();
    std::fpos_t after;
    ASSERT_EQ(std::fgetpos(in.fp, &after), 0);
    while (out.rowsWritten < 14)
        append();
    for (long failAt = 1;; ++failAt) {
        ASSERT_EQ(std::fsetpos(in.fp, &header), 0);
        probeStart(failAt);
        int status = amatGetMatrixResume(&in, &r.m, 0, &after);
        long allocations = probeAllocations();
        probeStop();
        if (failAt > allocations) {
            ASSERT_EQ(status, 0) << message();
            expectRows(r, 14);
            break;
        }
        EXPECT_EQ(status, AmatReadError) << failAt;
        EXPECT_EQ(r.m.nrow, 9);
        EXPECT_EQ(r.m.rowsRead, 9);
        // The array grown by the read that got that far is kept, and it is
        // the only block of the failed reads still alive.
        EXPECT_EQ(r.m.capacity, failAt == 1 ? 10 : 20) << failAt;
        EXPECT_EQ(probeLiveBlocks(), failAt == 2 ? 1 : 0) << failAt;
        expectRows(r, 9);
        if (failAt == 1) {
            EXPECT_EQ(message(), "Error when reading numeric matrix \"T(14,2)\" from file\n\"" +
                                     std::string(in.fileName) +
                                     "\", since it is not possible to allocate storage for\n28 numeric elements.\n");
        }
    }
}
#endif

}  // namespace
