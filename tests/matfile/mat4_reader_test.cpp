// The MAT level-4 reader on records built byte by byte: the type digits,
// names, dimensions and truncations of the header, the conversions between
// stored and chosen element types in both layouts, char matrices, and a
// row-wise matrix followed while it grows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "allocation_probe.h"
#include "matfile/amat_open.h"
#include "matfile/amat_writer.h"
#include "matfile/matrix_reader.h"
#include "matfile/row_writer.h"
#include "mat4_test_support.h"
#include "second_name_support.h"

namespace {

class Mat4Reader : public Mat4Test {
protected:
    // Reads the next matrix with the requirements in r.m.
    void read(ReadMatrix& r, int strip = 1)
    {
        r.status = amatGetMatrixCore(&in, &r.m, 0, nullptr, strip);
    }

    // A binary input named "pipe" on a pipe that the file runs through: a
    // stream that cannot tell its size. The caller closes *pipe.
    static AmatInput pipeInput(const std::string& file, std::FILE** pipe)
    {
        *pipe = popen(("cat '" + file + "'").c_str(), "r");
        EXPECT_NE(*pipe, nullptr);
        AmatInput p{};
        p.fileName = const_cast<char*>("pipe");
        p.fp = *pipe;
        p.format = binaryFormat;
        return p;
    }
};

const std::string twoDoubles = bytesOf(std::vector<double>{1.5, -2.5});

TEST_F(Mat4Reader, TypeDigitsChooseTheElementTypeOrAreRefused)
{
    struct Case {
        int32_t type;
        std::string payload;
        int status;
        int32_t readType;
        std::string text;  // the message, %s standing for the file name
    };
    const Case cases[] = {
        {0, twoDoubles, 0, doubleMatrix, ""},
        {100, twoDoubles, 0, doubleMatrix, ""},  // the reserved digit is not looked at
        {10, bytesOf(std::vector<float>{1, 2}), 0, realMatrix, ""},
        {20, bytesOf(std::vector<int32_t>{1, 2}), 0, integerMatrix, ""},
        {51, "ab", 0, charMatrix, ""},
        {1, bytesOf(std::vector<double>{97, 98}), 0, charMatrix, ""},
        {30, twoDoubles, 4, 0,
         "Wrong precision flag (= 3) of numeric matrix \"A\" on file \"%s\"\nFlag must be 0 (= 64-bit) or 1 "
         "(32-bit).\n"},
        {50, twoDoubles, 4, 0,
         "Wrong precision flag (= 5) of numeric matrix \"A\" on file \"%s\"\nFlag must be 0 (= 64-bit) or 1 "
         "(32-bit).\n"},
        {2, twoDoubles, 4, 0,
         "Wrong type flag (= 2) of matrix \"A\" on file \"%s\".\nThe type flag must be 0 (= numeric matrix) or 1 (= "
         "character matrix).\n"},
        {5, twoDoubles, 4, 0,
         "Wrong type flag (= 5) of matrix \"A\" on file \"%s\".\nThe type flag must be 0 (= numeric matrix) or 1 (= "
         "character matrix).\n"},
        {31, "ab", 4, 0,
         "Wrong precision flag (= 3) of character matrix \"A(1,2)\"\non file \"%s\".\nFlag must be 0 (= 64-bit) or 5 "
         "(= 8-bit unsigned integer).\n"},
        {1010, twoDoubles, 4, 0,
         "Not possible to read matrix \"\" from file \"%s\",\neither because it was a textual file not starting with "
         "#1, or\nbecause binary file format was generated on a machine\nwhich cannot be read on the current "
         "machine\n(type flag on file = 1, should be 0.\n type = 0: IEEE Little Endian (PC, DEC Risc)\n      = 1: "
         "IEEE Big Endian (Macintosh, SPARC, Apollo, SGI, HP9000)\n      = 2: VAX D-float\n      = 3: VAX "
         "G-float\n      = 4: Cray).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        openBytes(mat4Record(c.type, 1, 2, "A", c.payload));
        ReadMatrix r;
        read(r);
        EXPECT_EQ(r.status, c.status) << message();
        if (c.status == 0) {
            EXPECT_EQ(r.m.type, c.readType);
            EXPECT_STREQ(r.m.name, "A");
            EXPECT_EQ(r.m.nrow, 1);
            if (c.readType == charMatrix) {
                EXPECT_STREQ(r.row(0), "ab");  // characters as bytes or as doubles holding their codes
            } else if (c.readType == doubleMatrix) {
                EXPECT_EQ(r.at(0, 1), -2.5);
            }
        } else {
            std::string expected = c.text;
            expected.replace(expected.find("%s"), 2, fileName());
            EXPECT_EQ(message(), expected);
        }
    }
}

TEST_F(Mat4Reader, MachineTextShowsTheRequiredName)
{
    openBytes(mat4Record(1000, 1, 2, "A", twoDoubles));
    ReadMatrix r;
    char name[] = "Wanted";
    r.m.name = name;
    read(r);
    r.m.name = nullptr;
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(message().rfind("Not possible to read matrix \"Wanted\" from file", 0), 0u) << message();
}

TEST_F(Mat4Reader, NamesOfEveryLength)
{
    // namlen 0 and 1: an empty name.
    for (int32_t namlen : {0, 1}) {
        openBytes(mat4Record(0, 1, 2, "", twoDoubles, namlen));
        ReadMatrix r;
        read(r);
        ASSERT_EQ(r.status, 0) << message();
        EXPECT_STREQ(r.m.name, "");
        EXPECT_EQ(r.at(0, 0), 1.5);
    }
    const std::string hundred(100, 'n');
    // A required name against names of 100 + NUL, of 101 without NUL, and
    // of 150: 101 bytes are compared, and only the first 100 of a longer one.
    struct Case {
        std::string onFile;
        int32_t namlen;
        std::string required;
        int status;
    };
    const Case cases[] = {
        {hundred, 101, hundred, 0},
        {hundred + "x", 101, hundred, 2},
        {hundred + std::string(50, 'y'), 150, hundred, 0},
        {hundred + std::string(50, 'y'), 150, hundred + "y", 2},
        {"B", 2, "A", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.namlen);
        openBytes(mat4Record(0, 1, 2, c.onFile, twoDoubles, c.namlen));
        ReadMatrix r;
        std::vector<char> required(c.required.begin(), c.required.end());
        required.push_back('\0');
        r.m.name = required.data();
        read(r);
        r.m.name = nullptr;
        EXPECT_EQ(r.status, c.status) << message();
        if (c.status == 0) {
            EXPECT_EQ(r.at(0, 1), -2.5);  // the rest of the name was passed over
        }
    }
    EXPECT_EQ(message(), "Error when reading matrix \"B\" from file \"" + fileName() +
                             "\",\nbecause matrix-name = \"A\" required.\n");

    // Without a required name the whole name is kept.
    openBytes(mat4Record(0, 1, 2, hundred + std::string(50, 'y'), twoDoubles));
    ReadMatrix r;
    read(r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(std::string(r.m.name), hundred + std::string(50, 'y'));
}

TEST_F(Mat4Reader, NameLengthsBeyondTheFileAreRefusedWithoutAllocating)
{
    openBytes(mat4Record(0, 1, 2, "", twoDoubles, -1));
    {
        ReadMatrix r;
        read(r);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(message(), "Error when reading matrix from file \"" + fileName() +
                                 "\",\nbecause it is not possible to allocate storage for\nthe matrix name (length = "
                                 "4294967295)\n:Cannot allocate memory\n");
    }
    openBytes(mat4Header(0, 1, 2, std::numeric_limits<int32_t>::max()) + "abc");
    {
        ReadMatrix r;
#ifdef PLOVIX_ALLOCATION_PROBE
        probeStart();
#endif
        read(r);
#ifdef PLOVIX_ALLOCATION_PROBE
        probeStop();
        EXPECT_LT(probeLargestRequest(), 65536u);
#endif
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(message(), "Error reading matrix header from file \"" + fileName() + "\":\nEnd-Of-File reached.\n");
    }
    // A required name that the file cuts short.
    openBytes(mat4Header(0, 1, 2, 150) + std::string(120, 'n'));
    ReadMatrix r;
    char name[] = "n";
    r.m.name = name;
    read(r);
    r.m.name = nullptr;
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(message(), "Error reading matrix header from file \"" + fileName() + "\":\nEnd-Of-File reached.\n");
}

TEST_F(Mat4Reader, DimensionsAndTruncations)
{
    openBytes(mat4Record(0, -1, 2, "A", twoDoubles));
    {
        ReadMatrix r;
        read(r);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(message(), "Wrong row dimension (= -1) of matrix \"A\" on file \"" + fileName() +
                                 "\".\nDimension must be >= 0.\n");
    }
    // 65536 x 65536 doubles in a file of 40 bytes: no allocation of 32 GiB,
    // and no wrap of the element count to 0.
    openBytes(mat4Record(0, 65536, 65536, "A", std::string(14, '\0')));
    {
        ReadMatrix r;
#ifdef PLOVIX_ALLOCATION_PROBE
        probeStart();
#endif
        read(r);
#ifdef PLOVIX_ALLOCATION_PROBE
        probeStop();
        EXPECT_LT(probeLargestRequest(), 65536u);
#endif
        EXPECT_EQ(r.status, 4);
    }
    // A header cut short at the end is the normal end of the file.
    openBytes(std::string(7, '\0'));
    {
        ReadMatrix r;
        read(r);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(message(), "Error reading matrix header from file \"" + fileName() + "\":\nEnd-Of-File reached.\n");
    }
    // Data cut short (on a pipe-like stream the size bound cannot help, so
    // the short read itself is what is detected).
    openBytes(mat4Record(0, 2, 2, "A", bytesOf(std::vector<double>{1, 2, 3})));
    ReadMatrix r;
    read(r);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(message(), "Error when reading numeric data of matrix \"A(2,2)\" from file\n\"" + fileName() + "\"\n");
}

// A matrix without elements meets every dimension requirement: into a block
// of the caller's it reads with status 0 whatever its dimensions and writes
// nothing there. Only a row array is held to its rows, since every row of
// the matrix would go into it.
TEST_F(Mat4Reader, AMatrixWithoutElementsReadsIntoTheCallersBlock)
{
    struct Case {
        std::string record;
        int binTrans;
        int32_t type;
        int status;
        int32_t nrow, ncol;  // read, or on file when refused
    };
    const Case cases[] = {
        {mat4Record(20, 0, 5, "E", ""), 0, integerMatrix, 0, 0, 5},
        {mat4Record(0, 7, 0, "E", ""), 0, doubleMatrix, 0, 7, 0},
        {mat4Record(10, 0, 9, "E", ""), 0, realMatrix, 0, 0, 9},
        {mat4Record(0, 5, 0, "E", ""), 1, integerMatrix, 0, 0, 5},  // transposed: 0 rows of 5
        {mat4Record(0, 0, 2, "E", ""), 0, doubleRowMatrix, 0, 0, 2},
        {mat4Record(0, 2, 0, "E", ""), 0, doubleRowMatrix, 0, 2, 0},
        {mat4Record(0, 5, 0, "E", ""), 0, doubleRowMatrix, 2, 5, 0},
        {mat4Record(51, 5, 0, "E", ""), 0, charMatrix, 2, 5, 0},
        {mat4Record(51, 0, 5, "E", ""), 1, charMatrix, 2, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " " << c.nrow << "x" << c.ncol);
        const std::string next = mat4Record(20, 1, 1, "N", bytesOf(std::vector<int32_t>{3}));
        openBytes(c.record + next, c.binTrans);
        // A 2 x 3 block, or an array of 2 rows of 3.
        double block[6] = {1, 2, 3, 4, 5, 6};
        double row0[3] = {1, 2, 3}, row1[3] = {4, 5, 6};
        double* rows[2] = {row0, row1};
        char* charRows[2] = {nullptr, nullptr};
        void* storage = c.type == doubleRowMatrix ? static_cast<void*>(rows)
                        : c.type == charMatrix    ? static_cast<void*>(charRows)
                                                  : static_cast<void*>(block);
        AmatMatrix m{};
        amatMatrixSet(nullptr, 2, 3, c.type, storage, &m);
        m.capacity = 2;
        const int status = amatGetMatrixReal(&in, &m, 0);
        EXPECT_EQ(status, c.status) << message();
        if (status == 0) {
            EXPECT_EQ(m.nrow, c.nrow);
            EXPECT_EQ(m.ncol, c.ncol);
            EXPECT_EQ(m.type, c.type);
            EXPECT_EQ(m.data, storage);
            std::free(m.name);
        } else {
            EXPECT_EQ(m.nrow, 2);
            EXPECT_EQ(m.name, nullptr);
            EXPECT_EQ(message(), "Error when reading matrix \"E(" + std::to_string(c.nrow) + "," +
                                     std::to_string(c.ncol) + ")\" from file \"" + fileName() +
                                     "\",\nbecause row dimension = 2 required.\n");
        }
        EXPECT_EQ(std::vector<double>(block, block + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(std::vector<double>(row0, row0 + 3), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(std::vector<double>(row1, row1 + 3), (std::vector<double>{4, 5, 6}));
        EXPECT_EQ(rows[0], row0);
        EXPECT_EQ(rows[1], row1);
        EXPECT_EQ(charRows[0], nullptr);
        EXPECT_EQ(charRows[1], nullptr);
        if (status != 0)
            continue;  // a refused matrix leaves the stream inside it
        ReadMatrix after;
        read(after);
        ASSERT_EQ(after.status, 0) << message();
        EXPECT_STREQ(after.m.name, "N");
        EXPECT_EQ(after.at(0, 0), 3);
    }
    // The same in a text file.
    AmatInput text = textInput("empty.txt", "#1\nint I(0,5)\ndouble D(7,0)\nint J(1,1)\n3\n");
    int32_t ints[6] = {1, 2, 3, 4, 5, 6};
    double doubles[6] = {};
    const std::pair<int32_t, void*> blocks[] = {{integerMatrix, ints}, {doubleMatrix, doubles}};
    for (const auto& [type, data] : blocks) {
        AmatMatrix m{};
        amatMatrixSet(nullptr, 2, 3, type, data, &m);
        EXPECT_EQ(amatGetMatrixReal(&text, &m, 0), 0) << message();
        EXPECT_EQ(m.data, data);
        std::free(m.name);
    }
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    ReadMatrix j;
    j.status = amatGetMatrixReal(&text, &j.m, 0);
    ASSERT_EQ(j.status, 0) << message();
    EXPECT_STREQ(j.m.name, "J");
}

TEST_F(Mat4Reader, ShortDataIsDetectedAlsoWhereTheSizeCannotBeKnown)
{
    const std::string file = writeFile("short.mat", mat4Record(0, 2, 2, "A", bytesOf(std::vector<double>{1, 2, 3})));
    std::FILE* pipe = nullptr;
    AmatInput p = pipeInput(file, &pipe);
    ASSERT_NE(pipe, nullptr);
    ReadMatrix r;
    r.status = amatGetMatrix(&p, &r.m);
    pclose(pipe);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(message(), "Error when reading numeric data of matrix \"A(2,2)\" from file\n\"pipe\"\n");
}

// A second amatGetName discards the pending header of A with A's element
// bytes, whatever their type and precision and in either layout, bounded by
// the bytes the file holds. (Read literally, the header of B would be taken
// from A's doubles: a 1072693248 x 0 matrix and status 0.)
TEST_F(Mat4Reader, ASecondNamePassesOverTheMatrixOfThePendingHeader)
{
    const std::string b = mat4Record(20, 1, 2, "B", bytesOf(std::vector<int32_t>{7, 8}));
    const std::string bTransposed = mat4Record(20, 2, 1, "B", bytesOf(std::vector<int32_t>{7, 8}));
    const struct Case {
        const char* what;
        std::string bytes;
        int binTrans;
        bool whole;
    } cases[] = {
        {"doubles", mat4Record(0, 2, 2, "A", bytesOf(std::vector<double>{1, 2, 3, 4})) + b, 0, true},
        {"floats", mat4Record(10, 2, 3, "A", bytesOf(std::vector<float>{1, 2, 3, 4, 5, 6})) + b, 0, true},
        {"integers", mat4Record(20, 3, 1, "A", bytesOf(std::vector<int32_t>{1, 2, 3})) + b, 0, true},
        {"char bytes", mat4Record(51, 2, 3, "A", "abcdef") + b, 0, true},
        {"char codes as doubles", mat4Record(1, 1, 2, "A", bytesOf(std::vector<double>{72, 105})) + b, 0, true},
        {"no rows", mat4Record(0, 0, 3, "A", "") + b, 0, true},
        {"a long name", mat4Record(0, 1, 1, "A", bytesOf(std::vector<double>{1}), 150) + b, 0, true},
        {"transposed", mat4Record(0, 3, 2, "A", bytesOf(std::vector<double>{1, 2, 3, 4, 5, 6})) + bTransposed, 1,
         true},
        {"doubles cut short", mat4Record(0, 2, 2, "A", bytesOf(std::vector<double>{1, 2, 3})), 0, false},
        {"char bytes cut short", mat4Record(51, 2, 3, "A", "abcd"), 0, false},
        {"char doubles cut short", mat4Record(1, 1, 2, "A", bytesOf(std::vector<double>{72})), 0, false},
        {"more than the file holds", mat4Record(0, 1000, 1000, "A", bytesOf(std::vector<double>{1})) + b, 0, false},
        {"a negative dimension", mat4Record(0, 2, -2, "A", "") + b, 0, false},
        {"char codes of an unknown precision", mat4Record(11, 1, 1, "A", bytesOf(std::vector<double>{72})) + b, 0,
         false},
        {"char codes of an unknown precision, more than the file holds",
         mat4Record(11, 1000, 1000, "A", bytesOf(std::vector<double>{72})) + b, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSecondNamePassesOverA(
            [&] {
                openBytes(c.bytes, c.binTrans);
                return &in;
            },
            c.whole);
        if (!c.binTrans) {
            amatClose(&in);
            expectReadAllOfAThenB(writeFile("all.mat", c.bytes), c.whole);
        }
    }

    // 65536 x 65536 doubles in a file of 40 bytes: refused without reading
    // or allocating what the header counts.
    openBytes(mat4Record(0, 65536, 65536, "A", std::string(14, '\0')));
    int end = -1;
    std::free(amatGetName(&in, &end));
#ifdef PLOVIX_ALLOCATION_PROBE
    probeStart();
#endif
    EXPECT_EQ(amatGetName(&in, &end), nullptr);
#ifdef PLOVIX_ALLOCATION_PROBE
    probeStop();
    EXPECT_EQ(probeAllocations(), 0);
#endif
    EXPECT_EQ(end, 0);
    EXPECT_EQ(message(), "Error when reading numeric data of matrix \"A(65536,65536)\" from file\n\"" + fileName() +
                             "\"\n");

    // A stream that cannot tell its size is read through: the end of the
    // data is noticed where it comes.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        const std::string file =
            writeFile("piped.mat", whole ? cases[0].bytes : mat4Record(0, 2, 2, "A", twoDoubles) + "\x01\x02");
        std::FILE* pipe = nullptr;
        AmatInput p = pipeInput(file, &pipe);
        ASSERT_NE(pipe, nullptr);
        std::free(amatGetName(&p, &end));
        char* second = amatGetName(&p, &end);
        EXPECT_EQ(second != nullptr, whole) << message();
        if (whole) {
            EXPECT_STREQ(second, "B");
            ReadMatrix r;
            r.m.name = second;
            EXPECT_EQ(amatGetMatrix(&p, &r.m), 0) << message();
            EXPECT_EQ(r.at(0, 1), 8);
        } else {
            EXPECT_EQ(message(), "Error when reading numeric data of matrix \"A(2,2)\" from file\n\"pipe\"\n");
        }
        pclose(pipe);
    }
}

// Each stored type into each chosen type, in both layouts. The stored
// matrix is 2 x 3 with the values below; binTrans stores it row after row.
TEST_F(Mat4Reader, ConversionsBetweenStoredAndChosenTypes)
{
    const std::vector<double> values = {2.7, -2.7, 16777217.0, -0.5, 1.0e40, NAN};  // column-major
    struct Stored {
        int32_t code;
        std::string (*pack)(const std::vector<double>&);
        double (*asStored)(double);
    };
    const Stored stored[] = {
        {20,
         [](const std::vector<double>& v) {
             std::vector<int32_t> x;
             for (double d : v)
                 x.push_back(std::isfinite(d) && std::fabs(d) < 2e9 ? static_cast<int32_t>(d) : 7);
             return bytesOf(x);
         },
         [](double d) { return std::isfinite(d) && std::fabs(d) < 2e9 ? std::trunc(d) : 7.0; }},
        {10,
         [](const std::vector<double>& v) {
             std::vector<float> x;
             for (double d : v)
                 x.push_back(std::isfinite(d) && std::fabs(d) < 1e38 ? static_cast<float>(d) : NAN);
             return bytesOf(x);
         },
         [](double d) { return std::isfinite(d) && std::fabs(d) < 1e38 ? static_cast<double>(static_cast<float>(d)) : NAN; }},
        {0, [](const std::vector<double>& v) { return bytesOf(v); }, [](double d) { return d; }},
    };
    for (const Stored& s : stored) {
        for (int trans : {0, 1}) {
            std::vector<double> order = values;
            if (trans)  // row after row
                order = {values[0], values[2], values[4], values[1], values[3], values[5]};
            const int32_t mrows = trans ? 3 : 2, ncols = trans ? 2 : 3;
            for (int32_t chosen : {integerMatrix, realMatrix, doubleMatrix, doubleRowMatrix}) {
                SCOPED_TRACE(testing::Message() << "code " << s.code << " trans " << trans << " chosen " << chosen);
                openBytes(mat4Record(s.code, mrows, ncols, "V", s.pack(order)), trans);
                ReadMatrix r;
                r.m.type = chosen;
                read(r);
                ASSERT_EQ(r.status, 0) << message();
                ASSERT_EQ(r.m.nrow, 2);
                ASSERT_EQ(r.m.ncol, 3);
                EXPECT_EQ(r.m.type, chosen);
                for (int32_t j = 0; j < 3; ++j)
                    for (int32_t i = 0; i < 2; ++i) {
                        const double v = s.asStored(values[i + 2 * j]);
                        double expected = v;
                        if (chosen == integerMatrix)
                            expected = std::isfinite(v) && std::fabs(v) < 2147483648.0
                                           ? std::trunc(v)
                                           : std::numeric_limits<int32_t>::min();
                        else if (chosen == realMatrix)
                            expected = std::fabs(v) > 3.5e38 ? std::copysign(INFINITY, v)  // 1e40: +inf
                                                             : static_cast<float>(v);
                        const double got = r.at(i, j);
                        if (std::isnan(expected))
                            EXPECT_TRUE(std::isnan(got)) << i << "," << j;
                        else
                            EXPECT_EQ(got, expected) << i << "," << j;
                    }
                if (chosen == doubleRowMatrix) {
                    EXPECT_EQ(r.m.rowsRead, trans ? 2 : 0);
                    EXPECT_EQ(r.m.capacity, 10);
                }
            }
        }
    }
}

TEST_F(Mat4Reader, ConversionEdgesNamedByTheFormat)
{
    // A float 2.7 and -2.7 into a caller's integer storage: 2 and -2.
    openBytes(mat4Record(10, 1, 2, "F", bytesOf(std::vector<float>{2.7f, -2.7f})));
    int32_t* storage = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
    ReadMatrix r;
    r.m.type = integerMatrix;
    r.m.nrow = 1;
    r.m.ncol = 2;
    r.m.data = storage;
    read(r);
    ASSERT_EQ(r.status, 0) << message();
    EXPECT_EQ(r.m.data, storage);
    EXPECT_EQ(storage[0], 2);
    EXPECT_EQ(storage[1], -2);
}

TEST_F(Mat4Reader, CharRowsLoseTheirPad)
{
    // Rows "ab", blank, "abc" with pad " " in both layouts (as the goldens).
    for (const char* golden : {"chars_normal.mat", "chars_trans.mat"}) {
        const std::string bytes = goldenBytes(golden);
        openBytes(bytes, std::string(golden) == "chars_trans.mat");
        ReadMatrix r;
        read(r);
        ASSERT_EQ(r.status, 0) << message();
        EXPECT_EQ(r.m.type, charMatrix);
        EXPECT_EQ(r.m.nrow, 3);
        EXPECT_EQ(r.m.ncol, 3);
        EXPECT_STREQ(r.row(0), "ab");
        EXPECT_EQ(r.row(1), nullptr);
        EXPECT_STREQ(r.row(2), "abc");
    }
    // Padded with NUL and read with strip 0 (only NULs go): rows back as
    // written; blanks of the rows themselves stay.
    openBytes(mat4Record(51, 3, 3, "C", std::string("a \0b \0 \0\0", 9)));
    ReadMatrix r;
    read(r, 0);
    ASSERT_EQ(r.status, 0) << message();
    EXPECT_STREQ(r.row(0), "ab ");
    EXPECT_STREQ(r.row(1), "  ");
    EXPECT_EQ(r.row(2), nullptr);
    EXPECT_EQ(r.m.ncol, 3);
    // The same with strip 1: trailing blanks go, a row of blanks is null.
    openBytes(mat4Record(51, 3, 3, "C", std::string("a \0b \0 \0\0", 9)));
    ReadMatrix s;
    read(s);
    ASSERT_EQ(s.status, 0);
    // NUL is no white space: a row ending in NUL keeps its length, and its
    // text ends at the first NUL.
    EXPECT_STREQ(s.row(0), "ab");
    EXPECT_STREQ(s.row(1), "  ");
    EXPECT_STREQ(s.row(2), "");
    EXPECT_EQ(s.m.ncol, 3);
}

TEST_F(Mat4Reader, CharCodesStoredAsDoubles)
{
    // P 0: each character a double. NaN, out-of-range values and 300 are
    // defined: NaN and out of range give NUL (the text ends), 300 keeps its
    // low 8 bits (",").
    openBytes(mat4Record(1, 1, 5, "C", bytesOf(std::vector<double>{72.9, 105.0, 300.0, NAN, 65.0})));
    ReadMatrix r;
    read(r);
    ASSERT_EQ(r.status, 0) << message();
    EXPECT_STREQ(r.row(0), "Hi,");
    EXPECT_EQ(r.m.ncol, 5);
    openBytes(mat4Record(1, 1, 2, "C", bytesOf(std::vector<double>{1e300, 66.0})));
    ReadMatrix s;
    read(s);
    ASSERT_EQ(s.status, 0);
    EXPECT_STREQ(s.row(0), "");
    // A char block cut short.
    openBytes(mat4Record(51, 2, 3, "C", "abcd"));
    ReadMatrix t;
    read(t);
    EXPECT_EQ(t.status, 4);
    EXPECT_EQ(message(), "Error reading data of text matrix \"C(2,3)\" from file \"" + fileName() +
                             "\":\nEnd-Of-File reached.\n");
}

TEST_F(Mat4Reader, TransposedFileReadsAsWrittenOnlyThroughItsClassMatrix)
{
    const std::string file = std::string(PLOVIX_MATFILE_FIXTURES) + "/mat4/class_trans.mat";
    ASSERT_EQ(amatOpen(file.c_str(), "MyClass", nullptr, &in), 0) << message();
    EXPECT_EQ(in.binTrans, 1);
    ReadMatrix r;
    read(r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.m.nrow, 2);
    EXPECT_EQ(r.m.ncol, 3);
    EXPECT_EQ(r.at(0, 1), -2.5);
    EXPECT_EQ(r.at(1, 0), 0.1);
    amatClose(&in);
    // With "NoClass" the class matrix is an ordinary char matrix, and the
    // transposed matrix comes back transposed.
    ASSERT_EQ(amatOpen(file.c_str(), "NoClass", nullptr, &in), 0);
    ReadMatrix c, d;
    read(c);
    ASSERT_EQ(c.status, 0);
    EXPECT_STREQ(c.m.name, "Aclass");
    EXPECT_EQ(c.m.nrow, 4);
    read(d);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.m.nrow, 3);
    EXPECT_EQ(d.m.ncol, 2);
    EXPECT_EQ(d.at(1, 0), -2.5);
}

// A row-wise binary matrix read while it grows: the resumed read takes the
// new rows, growing the row array past its capacity.
TEST_F(Mat4Reader, RowWiseMatrixFollowedWhileItGrows)
{
    const std::string file = path("growing.mat");
    AmatOutput out{};
    ASSERT_EQ(amatPutOpen(file.c_str(), binaryFormat, binTrans, "Results", "1.0", nullptr, &out), 0);
    ASSERT_EQ(amatPutRinit(&out, "rows", 2, doubleMatrix), 0);
    auto append = [&](int n) {
        for (int k = 0; k < n; ++k) {
            const double row[] = {static_cast<double>(out.matHeader[2]), -0.5 * out.matHeader[2]};
            ASSERT_EQ(amatPutRdouble(&out, row), 0) << message();
        }
    };
    append(2);
    ASSERT_EQ(amatOpen(file.c_str(), "Results", "1.0", &in), 0) << message();
    std::fpos_t header, after;
    ASSERT_EQ(std::fgetpos(in.fp, &header), 0);
    ReadMatrix r;
    r.m.type = doubleRowMatrix;
    read(r);
    ASSERT_EQ(r.status, 0) << message();
    EXPECT_EQ(r.m.nrow, 2);
    for (int step : {3, 6, 14}) {
        append(step);
        ASSERT_EQ(std::fgetpos(in.fp, &after), 0);
        ASSERT_EQ(std::fsetpos(in.fp, &header), 0);
        const int32_t before = r.m.nrow;
        r.status = amatGetMatrixResume(&in, &r.m, 0, &after);
        ASSERT_EQ(r.status, 0) << message();
        EXPECT_EQ(r.m.nrow, before + step);
        EXPECT_EQ(r.m.rowsRead, r.m.nrow);
        EXPECT_GE(r.m.capacity, r.m.nrow);
    }
    EXPECT_EQ(r.m.nrow, 25);
    EXPECT_EQ(r.m.capacity, 40);  // 10, then max(11, 2 * 10) = 20, then max(25, 2 * 20)
    for (int32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(r.at(i, 0), i);
        EXPECT_EQ(r.at(i, 1), -0.5 * i);
    }
    ASSERT_EQ(amatPutRclose(&out), 0);
    amatPutClose(&out);
}

}  // namespace
