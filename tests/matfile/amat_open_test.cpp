// Opening files for reading (format detection, the class check and its
// results), the class rows handed over, and the read-all list with its
// presence and dimension cross-checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "matfile/amat_open.h"
#include "matfile/amat_writer.h"
#include "matfile/matrix_reader.h"
#include "matfile/read_all.h"
#include "mat4_test_support.h"

namespace {

class AmatOpenTest : public Mat4Test {
protected:
    // Opens into the fixture's own `in`, the same record the tests then read from, take class rows
    // from and close.
    int open(const std::string& file, const char* className, const char* version)
    {
        return amatOpen(file.c_str(), className, version, &in);
    }
};

// A first "#" selects the text path, so a file that ends right after it fails as an unreadable
// header (4), while a missing first character or a wrong digit after the "#" is a format failure
// (5).
TEST_F(AmatOpenTest, FirstCharactersDecideFormatOrFailure)
{
    const std::string empty = writeFile("empty.txt", "");
    EXPECT_EQ(open(empty, "NoClass", nullptr), 5);
    EXPECT_EQ(message(), "Error reading first character from file \"" + empty + "\":\nEnd-Of-File reached.\n");
    // A failed open leaves no file behind in the record, which is why the opens below can reuse
    // `in` without closing it in between.
    EXPECT_EQ(in.fp, nullptr);

    const std::string hash = writeFile("hash.txt", "#");
    EXPECT_EQ(open(hash, "NoClass", nullptr), 4);
    EXPECT_EQ(message(), "Error reading matrix header from file \"" + hash + "\":\nEnd-Of-File reached.\n");

    const std::string two = writeFile("two.txt", "#2\ndouble A(1,1)\n1\n");
    EXPECT_EQ(open(two, "NoClass", nullptr), 5);
    EXPECT_EQ(message(), "Error reading format and version information in first line of \nfile \"" + two +
                             "\": \"#1\" expected, but \"#2\" found.\n");

    const std::string missing = folder + "/missing.mat";
    EXPECT_EQ(open(missing, "NoClass", nullptr), 5);
    EXPECT_EQ(message(), "Not possible to open file \"" + missing + "\": No such file or directory\n");
    amatClose(&in);  // closed: nothing to do

    const std::string text = writeFile("text.txt", "#1\ndouble A(1,1)\n1\n");
    ASSERT_EQ(open(text, "NoClass", nullptr), 0);
    EXPECT_EQ(in.format, textFormat);
    EXPECT_STREQ(in.fileName, text.c_str());
    EXPECT_EQ(amatTakeClassName(&in), nullptr);  // no class matrix read
    ReadMatrix r;
    r.status = amatGetMatrix(&in, &r.m);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.at(0, 0), 1.0);
    amatClose(&in);
    EXPECT_EQ(in.fp, nullptr);
    EXPECT_EQ(in.fileName, nullptr);

    // A binary file is read from its first byte.
    const std::string binary = writeFile("binary.mat", mat4Record(0, 1, 1, "B", bytesOf(std::vector<double>{4})));
    ASSERT_EQ(open(binary, "NoClass", nullptr), 0);
    EXPECT_EQ(in.format, binaryFormat);
    // The format is decided by looking at the start of the file, and in a binary file those bytes
    // already belong to the first matrix header. The position has to be back at 0, or the next
    // read would begin inside that header.
    EXPECT_EQ(std::ftell(in.fp), 0);
    ReadMatrix b;
    b.status = amatGetMatrix(&in, &b.m);
    EXPECT_EQ(b.status, 0);
    EXPECT_STREQ(b.m.name, "B");
}

TEST_F(AmatOpenTest, ClassChecksAndTheirResults)
{
    const std::string good = writeFile("good.txt", "#1\nchar Aclass(3,5)\nK\n1.0\nabout\ndouble A(1,1)\n5\n");
    struct Case {
        std::string content;
        const char* className;
        const char* version;
        int result;
        std::string text;  // %s: the file name
    };
    // The cases follow the class matrix from its header inwards: wrong type gives 1, wrong matrix
    // name 2, fewer than three rows 5, wrong class name 2, wrong version 3. A null version
    // switches the version check off, but a null class name does not switch off the class check:
    // it is compared as "" and so refuses "K". An empty text means that only the result code is
    // compared.
    const Case cases[] = {
        {"#1\nint Aclass(1,1)\n1\n", "K", nullptr, 1, ""},
        {"#1\nchar Bclass(3,5)\nK\n1\nd\n", "K", nullptr, 2,
         "Not possible to read matrices from file \"%s\",\nbecause the first matrix on file (=\"Bclass\")\nhas not the "
         "name \"class\" or \"Aclass\".\n"},
        {"#1\nchar Aclass(2,5)\nK\n1\n", "K", nullptr, 5,
         "Not possible to read matrices from file \"%s\",\nbecause matrix \"Aclass\" has less than 3 rows.\n(in the "
         "first row the class-name, in the second row\nthe version-number and in the third row the description "
         "text\nmust be stored)\n"},
        {"#1\nchar Aclass(3,5)\nK\n1.0\nd\n", nullptr, nullptr, 2,
         "Not possible to read matrices from file \"%s\",\nbecause the class name (= \"K\") does not correspond "
         "to\nthe required class name (= \"\").\nNote, that the class name is stored in the first row\nof the first "
         "matrix \"Aclass\" on file.\n"},
        {"#1\nchar Aclass(3,5)\nK\n1.0\nd\n", "L", nullptr, 2, ""},
        {"#1\nchar Aclass(3,5)\nK\n1.0\nd\n", "K", "2.0", 3,
         "Not possible to read matrices from file \"%s\",\nbecause the version number  (= \"1.0\") does not "
         "correspond to\nthe required version number (= \"2.0\").\nNote, that the version number is stored in the "
         "second row\nof the first matrix \"Aclass\" on file.\n"},
        {"#1\nchar class(3,5)\nK\n1.0\nd\n", "K", "1.0", 0, ""},
        {"#1\nchar Aclass(3,5)\nK\n1.0\nd\n", "K", nullptr, 0, ""},
        {"#1\nchar Aclass(3,5)\nK\n", "K", nullptr, 5, ""},  // the rows end with the file
        {"#1\n# only a comment\n", "K", nullptr, 4, ""},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        // The trace above and the file name carry the same number, so a failure reported for trace
        // 5 concerns class5.txt.
        const std::string file = writeFile("class" + std::to_string(k++) + ".txt", c.content);
        EXPECT_EQ(open(file, c.className, c.version), c.result) << message();
        if (!c.text.empty()) {
            std::string expected = c.text;
            // Each text that is given holds one "%s"; without it, find would return npos and
            // replace would throw.
            expected.replace(expected.find("%s"), 2, file);
            EXPECT_EQ(message(), expected);
        }
        // The class matrix may have been read completely before it was refused, as with version
        // "1.0" against "2.0", so the failed open must also have released its data.
        if (c.result != 0) {
            EXPECT_EQ(in.fp, nullptr);
            EXPECT_EQ(in.fileName, nullptr);
            EXPECT_EQ(in.classMatrix.data, nullptr);
        }
        // Runs after failed opens too, where there is nothing left to close, so that every case
        // starts from a closed input.
        amatClose(&in);
    }

    // Opened: the next read is the first matrix after the class matrix, and
    // the class rows are handed over once.
    ASSERT_EQ(open(good, "K", "1.0"), 0);
    // Taking a row passes its ownership to the caller, who frees it, and leaves null in the input.
    // That is what makes the second take below return null.
    char* className = amatTakeClassName(&in);
    char* version = amatTakeVersion(&in);
    char* description = amatTakeDescription(&in);
    EXPECT_STREQ(className, "K");
    EXPECT_STREQ(version, "1.0");
    EXPECT_STREQ(description, "about");
    EXPECT_EQ(amatTakeClassName(&in), nullptr);
    std::free(className);
    std::free(version);
    std::free(description);
    ReadMatrix r;
    r.status = amatGetMatrix(&in, &r.m);
    EXPECT_EQ(r.status, 0);
    EXPECT_STREQ(r.m.name, "A");
    amatClose(&in);  // the taken rows are not released again
}

TEST_F(AmatOpenTest, NullVersionRowOfABinaryFileIsEmpty)
{
    const std::string binary = path("null_version.mat");
    AmatOutput out{};
    // The open itself writes the class matrix, so closing straight away already leaves a complete
    // file to open.
    ASSERT_EQ(amatPutOpen(binary.c_str(), binaryFormat, binNormal, "K", nullptr, nullptr, &out), 0);
    amatPutClose(&out);
    // The " " row comes back null (its blank stripped), equal to "".
    ASSERT_EQ(open(binary, "K", ""), 0) << message();
    EXPECT_EQ(amatTakeVersion(&in), nullptr);
    EXPECT_EQ(in.binTrans, 0);
    amatClose(&in);
    // The blank row was reduced to nothing on reading, so a required " " no longer equals it and
    // the version check answers 3.
    EXPECT_EQ(open(binary, "K", " "), 3);

    // In a text file the row stays " " and matches only " ".
    const std::string text = path("null_version.txt");
    ASSERT_EQ(amatPutOpen(text.c_str(), textFormat, binNormal, "K", nullptr, nullptr, &out), 0);
    amatPutClose(&out);
    EXPECT_EQ(open(text, "K", ""), 3);
    EXPECT_EQ(open(text, "K", " "), 0);
}

TEST_F(AmatOpenTest, ReadFirstTakesAnyName)
{
    const std::string file = writeFile("first.mat", mat4Record(20, 1, 2, "whatever", bytesOf(std::vector<int32_t>{3, 4})));
    ReadMatrix r;
    EXPECT_EQ(amatReadFirst(file.c_str(), &r.m), 0);
    EXPECT_STREQ(r.m.name, "whatever");
    EXPECT_EQ(r.at(0, 1), 4);
    ReadMatrix s;
    // The results tell the two stages apart: 1 when the file cannot be opened, 2 when it opens but
    // its first matrix cannot be read, here because the header announces two elements and no data
    // follows.
    EXPECT_EQ(amatReadFirst((folder + "/none").c_str(), &s.m), 1);
    const std::string bad = writeFile("bad.mat", mat4Record(30, 1, 2, "x", ""));
    EXPECT_EQ(amatReadFirst(bad.c_str(), &s.m), 2);
}

// A read of an input that is closed, or that was never opened, is the
// caller's slip: every read entry point refuses it with status 4 and its own
// text, and neither the input nor the caller's record or list is touched.
TEST_F(AmatOpenTest, ReadsOfAnInputThatIsNotOpenAreRefused)
{
    using Read = int (*)(AmatInput*, AmatMatrix*);
    // The entry points differ in arguments and results, so each is wrapped in a lambda without
    // captures, which converts to the one function pointer type and lets a single loop drive them
    // all.
    const std::pair<const char*, Read> entryPoints[] = {
        {"amatGetMatrix", [](AmatInput* in, AmatMatrix* m) { return amatGetMatrix(in, m); }},
        {"amatGetMatrixReal", [](AmatInput* in, AmatMatrix* m) { return amatGetMatrixReal(in, m, doubleMatrix); }},
        {"amatGetMatrixCore", [](AmatInput* in, AmatMatrix* m) { return amatGetMatrixCore(in, m, 0, nullptr, 0); }},
        {"amatGetMatrixResume",
         [](AmatInput* in, AmatMatrix* m) {
             // The content of this position does not matter: the call has to be refused before it
             // is used.
             static const std::fpos_t position{};
             return amatGetMatrixResume(in, m, 0, &position);
         }},
        {"amatGetName",
         [](AmatInput* in, AmatMatrix*) {
             // Starts at -1 so that the check below proves amatGetName sets it to 0 on refusal.
             // The name it returns is null then, which the wrapper turns into the common status 4.
             int end = -1;
             char* name = amatGetName(in, &end);
             EXPECT_EQ(end, 0);
             std::free(name);
             return name ? 0 : 4;
         }},
        {"amatReadAll",
         [](AmatInput* in, AmatMatrix* m) {
             // The 7 is a value the test puts into `read` itself; finding it unchanged shows that
             // the list was not even initialised before the refusal.
             AmatReadAllItem item{m, 1, 0, 0, 0, 0, 7};
             const int result = amatReadAll(in, &item, 1);
             EXPECT_EQ(item.read, 7);
             return result;
         }},
    };
    const std::string file = writeFile("a.txt", "#1\ndouble A(1,2)\n1 2\n");
    const std::string missing = folder + "/missing.txt";
    // A row matrix with storage and a saved position: the resumed form would
    // continue it.
    char name[] = "A";
    double row[2] = {5, 6};
    double* rows[1] = {row};
    // Name, rows and values live on the stack. nrow, capacity and rowsRead are all 1, so the
    // record looks like one that an earlier read has filled.
    const AmatMatrix given{name, 1, 2, doubleRowMatrix, rows, 1, 1};
    // The texts also steer the loop. "never opened" and "null" match no branch below and leave
    // `in` zeroed; for "null" the entry point gets a null pointer instead of `in`.
    const std::string states[] = {"closed", "closed with a name pending", "failed open",
                                  "never opened", "null"};
    for (const std::string& state : states) {
        for (const auto& [entry, read] : entryPoints) {
            SCOPED_TRACE(state + ", " + entry);
            in = AmatInput{};
            if (state.starts_with("closed")) {
                ASSERT_EQ(amatOpen(file.c_str(), "NoClass", nullptr, &in), 0);
                if (state != "closed") {
                    int end = -1;
                    std::free(amatGetName(&in, &end));
                    // Taking the name without its matrix leaves the header pending. Closing in
                    // this state must still lead to a refusal, not to a read that carries on from
                    // the header already parsed.
                    ASSERT_EQ(in.headerPending, 1);
                }
                amatClose(&in);
            } else if (state == "failed open") {
                ASSERT_EQ(amatOpen(missing.c_str(), "NoClass", nullptr, &in), 5);
            }
            // The whole record is compared as bytes, so a change to any field shows, without the
            // test having to name the fields.
            unsigned char before[sizeof(AmatInput)];
            std::memcpy(before, &in, sizeof in);
            AmatMatrix m = given;
            // Overwrites the text of the previous pass, which is the same one expected here;
            // otherwise an entry point that wrote no message would go unnoticed.
            std::snprintf(messageBuffer, MessageBufferSize, "No message.");
            EXPECT_EQ(read(state == "null" ? nullptr : &in, &m), AmatReadError);
            EXPECT_EQ(message(), "Matrix file is not open for reading.\n");
            EXPECT_EQ(std::memcmp(before, &in, sizeof in), 0);
            EXPECT_EQ(m.name, name);
            EXPECT_EQ(m.data, static_cast<void*>(rows));
            EXPECT_EQ(std::vector<int32_t>({m.nrow, m.ncol, m.type, m.capacity, m.rowsRead}),
                      std::vector<int32_t>({1, 2, doubleRowMatrix, 1, 1}));
            EXPECT_EQ(row[0], 5);
        }
    }
}

// The read-all list.
class ReadAllTest : public AmatOpenTest {
protected:
    // The three lists run in parallel: items[k].matrix points into matrices and matrices[k].name
    // into names. Resizing either one after list() would leave those pointers dangling.
    std::vector<AmatMatrix> matrices;
    std::vector<AmatReadAllItem> items;
    std::vector<std::string> names;

    void TearDown() override
    {
        // The records go first, while the strings and vectors they refer to still exist.
        release();
        AmatOpenTest::TearDown();
    }

    void release()
    {
        for (AmatMatrix& m : matrices) {
            m.name = nullptr;  // the test's own texts
            amatMatrixFree(&m);
        }
    }

    void list(std::initializer_list<std::string> itemNames)
    {
        // Frees what the previous list has read; the assignments below overwrite the records and
        // would lose the pointers to that data.
        release();
        names.assign(itemNames);
        matrices.assign(names.size(), AmatMatrix{});
        items.assign(names.size(), AmatReadAllItem{});
        for (size_t k = 0; k < names.size(); ++k) {
            // An empty text stands for an item without a name, which the reader sees as null.
            matrices[k].name = names[k].empty() ? nullptr : names[k].data();
            items[k].matrix = &matrices[k];
        }
    }

    int readAll(const std::string& content)
    {
        // The same file is rewritten on each call, so file() gives the path that the expected
        // messages contain. The "#1" is added here and callers pass matrices only.
        const std::string file = writeFile("all.txt", "#1\n" + content);
        return amatReadFile(file.c_str(), "NoClass", nullptr, items.data(), static_cast<int>(items.size()));
    }

    std::string file() const { return folder + "/all.txt"; }
};

std::string doubles(const char* name, int nrow, int ncol)
{
    std::string s = "double " + std::string(name) + "(" + std::to_string(nrow) + "," + std::to_string(ncol) + ")\n";
    // The values count up from 0 on a single line: doubles("a", 1, 2) gives the header "double
    // a(1,2)" and then "0 1". With 0 rows the line stays empty.
    for (int k = 0; k < nrow * ncol; ++k)
        s += std::to_string(k) + " ";
    return s + "\n";
}

TEST_F(ReadAllTest, CrossChecksOfDimensions)
{
    list({"a", "b"});
    // rowDim 2 ties the rows of b to the columns of item rowIndex. With a(3,4), b(4,5) passes
    // because 4 equals 4, and b(3,5) below fails because 3 differs from 4.
    items[1].rowDim = 2;
    items[1].rowIndex = 0;
    EXPECT_EQ(readAll(doubles("a", 3, 4) + doubles("b", 4, 5)), 0) << message();
    EXPECT_EQ(items[0].read, 1);
    EXPECT_EQ(items[1].read, 1);
    EXPECT_EQ(matrices[1].nrow, 4);
    EXPECT_EQ(in.fp, nullptr);

    list({"a", "b"});
    items[1].rowDim = 2;
    items[1].rowIndex = 0;
    EXPECT_EQ(readAll(doubles("a", 3, 4) + doubles("b", 3, 5)), 5);
    EXPECT_EQ(message(), "Error when reading matrix \"b(3,5)\" from file \"" + file() +
                             "\",\nbecause row dimension does not agree with column dimension of\nmatrix \"a(3,4)\".\n");
    // What was read stays for the caller.
    EXPECT_EQ(items[0].read, 1);
    EXPECT_NE(matrices[0].data, nullptr);

    // b absent and not required.
    list({"a", "b"});
    // With b absent there are no dimensions to compare, so the check is passed over and the call
    // succeeds unless `required` is set.
    items[1].rowDim = 2;
    EXPECT_EQ(readAll(doubles("a", 3, 4)), 0);
    EXPECT_EQ(items[1].read, 0);
    list({"a", "b"});
    items[1].required = 1;
    EXPECT_EQ(readAll(doubles("a", 3, 4)), 5);
    EXPECT_EQ(message(), "Matrix \"b\" has to be present on file \"" + file() + "\"\nwhich is not the case.\n");
}

TEST_F(ReadAllTest, ColumnChecksAndIndexRange)
{
    list({"a", "b"});
    // colDim 1 ties the columns of b to the rows of a: 3 columns against 2 rows is the
    // disagreement reported.
    items[1].colDim = 1;
    items[1].colIndex = 0;
    EXPECT_EQ(readAll(doubles("a", 2, 2) + doubles("b", 1, 3)), 5);
    EXPECT_EQ(message(), "Error when reading matrix \"b(1,3)\" from file \"" + file() +
                             "\",\nbecause column dimension does not agree with row dimension of\nmatrix \"a(2,2)\".\n");
    list({"a", "b"});
    items[1].colDim = 3;  // presence only
    // The list has two items, so 2 is the first index out of range. It is refused even though
    // colDim 3 compares no dimensions.
    items[1].colIndex = 2;
    EXPECT_EQ(readAll(doubles("a", 2, 2) + doubles("b", 1, 3)), 5);
    EXPECT_EQ(message(), "Programming error detected when reading file \"" + file() +
                             "\":\nIndex rowIndex/colIndex (= 2) stored in 1-th matrix \"b\"\nis not in the required "
                             "range 0 <= Index < 2.\n");
    list({"a", "b"});
    // With a valid index the same matrices pass, although the 3 columns of b equal neither
    // dimension of a(2,2).
    items[1].colDim = 3;
    items[1].colIndex = 0;
    EXPECT_EQ(readAll(doubles("a", 2, 2) + doubles("b", 1, 3)), 0);
}

TEST_F(ReadAllTest, EmptyMatricesCountAsNotRead)
{
    // a (0 rows) is referred to by b before and by c after it.
    for (int referring : {0, 2}) {
        // Item 1 is the empty matrix, and the item that refers to it is read before it in one pass
        // and after it in the other. Both must end in the same complaint, so the outcome cannot
        // depend on the order in the file.
        list({"x", "a", "y"});
        items[referring].rowDim = 1;
        items[referring].rowIndex = 1;
        EXPECT_EQ(readAll(doubles("x", 2, 2) + doubles("a", 0, 2) + doubles("y", 2, 2)), 5);
        EXPECT_NE(message().find("because matrix \"a\" is not stored in this file (which is required)"),
                  std::string::npos)
            << message();
        EXPECT_EQ(items[1].read, 0);
    }
    // An item of nrow 0 and ncol 2 needs no storage and takes any rows.
    list({"a"});
    matrices[0].ncol = 2;
    EXPECT_EQ(readAll(doubles("a", 4, 2)), 0) << message();
    EXPECT_EQ(matrices[0].nrow, 4);
}

TEST_F(ReadAllTest, RefusalsOfTheListAndOfTheFile)
{
    list({"a"});
    EXPECT_EQ(readAll(doubles("a", 1, 1) + doubles("z", 1, 1)), 5);
    EXPECT_EQ(message(), "Matrix \"z\" is not expected on file \"" + file() + "\".\n");

    list({""});
    matrices[0].nrow = 2;
    matrices[0].ncol = -3;
    EXPECT_EQ(readAll(doubles("a", 1, 1)), 5);
    EXPECT_EQ(message(), "Programming error detected when reading file \"" + file() +
                             "\":\nFunction amatReadAll is called, without providing storage for\narray \"????\", "
                             "(although 6 number of elements required).\n");

    list({"a"});
    matrices[0].nrow = 2;
    items[0].rowDim = 1;
    // One byte is enough, because the call is refused before any element is stored.
    matrices[0].data = std::malloc(1);
    matrices[0].type = doubleMatrix;
    matrices[0].ncol = 0;
    EXPECT_EQ(readAll(doubles("a", 1, 1)), 5);
    EXPECT_EQ(message(), "Programming error detected when reading file \"" + file() +
                             "\":\nFunction amatReadAll is called with m[0].matrix.nrow = 2 (!= 0),\nalthough "
                             "m[0].rowDim > 0. This is not allowed.\n");

    // A matrix cut short by the end of the file is an unreadable file (5),
    // as is a requirement not met.
    list({"a"});
    // Four elements are announced and three are there.
    EXPECT_EQ(readAll("double a(2,2)\n1 2 3\n"), 5);
    list({"a"});
    // The item asks for a char matrix while the file holds doubles.
    matrices[0].type = charMatrix;
    EXPECT_EQ(readAll(doubles("a", 1, 1)), 5);
    // A header that cannot be read: 4.
    list({"a"});
    EXPECT_EQ(readAll("double a (1,1)\n1\n"), 4);
}

TEST_F(ReadAllTest, MatrixTwiceIsReadTwiceIntoTheSameRecord)
{
    list({"a"});
    EXPECT_EQ(readAll("double a(1,2)\n1 2\ndouble a(1,2)\n3 4\n"), 0) << message();
    // The first matrix leaves 2 in this element and the second 4, so the later one on file wins.
    EXPECT_EQ(static_cast<double*>(matrices[0].data)[1], 4.0);
}

TEST_F(ReadAllTest, ReadFileGivesTheOpenResult)
{
    list({"a"});
    // The open consumes Aclass, so it is not reported as unexpected although the list does not
    // mention it. A refusal by the open, here 2 for class "L", is returned unchanged.
    const std::string file = writeFile("classy.txt", "#1\nchar Aclass(3,5)\nK\n1\nd\n" + doubles("a", 1, 1));
    EXPECT_EQ(amatReadFile(file.c_str(), "L", nullptr, items.data(), 1), 2);
    EXPECT_EQ(amatReadFile(file.c_str(), "K", "1", items.data(), 1), 0);
    EXPECT_EQ(items[0].read, 1);
}

}  // namespace
