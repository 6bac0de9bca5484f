// Tables read from table files: text and MAT level-4 files, read once per
// initialisation and shared between names that differ in case only, the
// errors of missing and unsuitable matrices, and no file left open and
// nothing leaked on any failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "matfile/message_buffer.h"
#include "open_descriptors.h"
#include "scratch_dir.h"
#include "table_test_support.h"
#include "tables/table_evaluation.h"
#include "tables/table_files.h"
#include "tables/table_registry.h"

namespace {

std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = scratchDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The same tables as fixtures/table_files/tables.mat, in the text format.
const char* const kTextTables = "#1\n"
                                "double tab(3,2)\n"
                                "  0  0\n  1 10\n  2 40\n"
                                "double grid(4,4)\n"
                                "0 0 2 4\n0 0 5 15\n1 3 10 20\n2 6 15 25\n"
                                "int counts(2,2)\n1 2\n3 4\n"
                                "char title(1,5)\ntable\n";

class TableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrvTableReset();
        descriptors = openDescriptors();
    }
    void TearDown() override
    {
        qrvTableReset();
        EXPECT_EQ(descriptors, openDescriptors()) << "a file was left open";
    }

    // Registers a table of a file; the id, or -1 with the reported text.
    static int fromFile(double nipo, double nipoType, const char* table, const std::string& file,
                        Trapped* result = nullptr)
    {
        double id = -1;
        const char* name = file.c_str();
        Trapped t =
            runTrapped([&] { id = qrvTableInit(nipo, nipoType, table, name, nullptr, 0, 0, 0); });
        if (result) *result = t;
        return t.trapped ? -1 : static_cast<int>(id);
    }

    int descriptors = 0;
};

TEST_F(TableFiles, TextAndMatFilesGiveTheSameTables)
{
    const std::string text = writeFile("tables.txt", kTextTables);
    const std::string mat = PLOVIX_TABLE_FILES "/tables.mat";
    for (const std::string& file : {text, mat}) {
        Trapped t;
        const int line = fromFile(1, 0, "tab", file, &t);
        ASSERT_GE(line, 0) << t.message;
        EXPECT_EQ("... \"" + file + "\" loading (tables for interpolation)\n", t.console);
        EXPECT_EQ(1, qrvTables[line].colWise);
        EXPECT_EQ(3, qrvTables[line].dims[0]);
        EXPECT_EQ(25.0, qrvTableValue1D(line, 2, 1.5));
        const int grid = fromFile(2, 0, "grid", file, &t);
        ASSERT_GE(grid, 0) << t.message;
        EXPECT_EQ("", t.console);  // read once
        EXPECT_EQ(4.5, qrvTableValue2D(grid, 0.5, 1));
        EXPECT_EQ(15.0, qrvTableValue2D(grid, -1, 5));
    }
}

TEST_F(TableFiles, FileNamesAreSharedWhateverTheirCase)
{
    const std::string path = writeFile("Tables.TXT", kTextTables);
    std::string upper = path, lower = path;
    const std::size_t base = path.size() - std::string("Tables.TXT").size();
    for (std::size_t k = base; k < path.size(); ++k) {
        upper[k] = static_cast<char>(std::toupper(upper[k]));
        lower[k] = static_cast<char>(std::tolower(lower[k]));
    }
    EXPECT_EQ(0, qrvTableFileNameEqual(upper.c_str(), lower.c_str()));
    EXPECT_EQ(-1, qrvTableFileNameEqual("tables", "tables.txt"));
    EXPECT_EQ(1, qrvTableFileNameEqual("tablet", "TABLES"));
    EXPECT_EQ(-1, qrvTableFileNameEqual("a", "b"));

    Trapped t;
    ASSERT_EQ(0, fromFile(1, 0, "tab", path, &t)) << t.message;
    EXPECT_NE(std::string::npos, t.console.find("loading"));
    // Another spelling of the same file (this file system tells case apart,
    // so only the cache can find it).
    ASSERT_EQ(1, fromFile(1, 1, "tab", upper, &t)) << t.message;
    EXPECT_EQ("", t.console);
    ASSERT_NE(nullptr, tableFileList);
    EXPECT_EQ(nullptr, tableFileList->next);
    // Matrix names are exact.
    EXPECT_EQ(-1, fromFile(1, 0, "TAB", lower, &t));
    EXPECT_EQ("Matrix \"TAB\" not found on file \"" + path + "\".\n", t.message);

    // After a reset the file is read again.
    qrvTableReset();
    EXPECT_EQ(nullptr, tableFileList);
    ASSERT_EQ(0, fromFile(1, 0, "tab", path, &t));
    EXPECT_EQ("... \"" + path + "\" loading (tables for interpolation)\n", t.console);
}

TEST_F(TableFiles, UnsuitableMatrices)
{
    const std::string path = writeFile("tables.txt", kTextTables);
    const std::string mat = PLOVIX_TABLE_FILES "/tables.mat";
    for (const std::string& file : {path, mat}) {
        qrvTableReset();
        Trapped t;
        EXPECT_EQ(-1, fromFile(1, 0, "counts", file, &t));
        EXPECT_EQ("Table matrix \"counts\" has not the required datatype\n", t.message);
        EXPECT_EQ(-1, fromFile(1, 0, "title", file, &t));
        EXPECT_EQ("Table matrix \"title\" has not the required datatype\n", t.message);
        EXPECT_EQ(-1, fromFile(1, 0, "absent", file, &t));
        EXPECT_EQ("Matrix \"absent\" not found on file \"" + file + "\".\n", t.message);
        // The registration's own checks follow, on the matrix as read.
        EXPECT_EQ(-1, fromFile(1, 0, "grid", file, &t));
        EXPECT_EQ("The values of the first column of table \"grid(4,4)\" are\n"
                  "NOT STRICT monotonically increasing because\n"
                  "   grid(1,1) (=  0.000000000000000e+00) >=\n"
                  "   grid(2,1) (=  0.000000000000000e+00).\n",
                  t.message);
        EXPECT_EQ(-1, lastTableId);
    }
    Trapped t;
    const std::string missing = scratchDir() + "no_such_tables.txt";
    EXPECT_EQ(-1, fromFile(1, 0, "tab", missing, &t));
    EXPECT_TRUE(t.trapped);
    EXPECT_NE(std::string::npos, t.console.find("loading"));
    EXPECT_EQ("Not possible to open file \"" + missing + "\": No such file or directory\n",
              t.message);
}

TEST_F(TableFiles, TheLoadingLineShowsALongFileNameWhole)
{
    // Longer than any fixed line buffer would hold; the file does not exist,
    // but its loading line comes before the attempt to open it.
    const std::string missing = scratchDir() + std::string(900, 'n') + ".txt";
    Trapped t;
    EXPECT_EQ(-1, fromFile(1, 0, "tab", missing, &t));
    EXPECT_TRUE(t.trapped);
    EXPECT_EQ(0u, t.console.find("... \"" + missing + "\" loading (tables for interpolation)\n"))
        << t.console.substr(0, 80);
}

TEST_F(TableFiles, AReadThatFailsHalfWayKeepsWhatItRead)
{
    const std::string path = writeFile(
        "broken.txt", "#1\ndouble tab(3,2)\n0 0\n1 10\n2 40\ndouble bad(2,2)\n1 2\nthree 4\n");
    Trapped t;
    EXPECT_EQ(-1, fromFile(1, 0, "tab", path, &t));
    EXPECT_TRUE(t.trapped);
    EXPECT_EQ(std::string(messageBuffer), t.message);
    ASSERT_NE(nullptr, tableFileList);
    ASSERT_NE(nullptr, tableFileList->matrices);
    EXPECT_EQ(nullptr, tableFileList->matrices->next);
    // Until the next reset the file is not read again; its first matrix serves.
    ASSERT_EQ(0, fromFile(1, 0, "tab", path, &t)) << t.message;
    EXPECT_EQ("", t.console);
    EXPECT_EQ(25.0, qrvTableValue1D(0, 2, 1.5));
}

TEST_F(TableFiles, PrintedListWithFiles)
{
    const std::string path = writeFile("tables.txt", kTextTables);
    ASSERT_EQ(0, fromFile(1, 0, "TestTable_1", "NoName"));
    ASSERT_EQ(1, fromFile(1, 0, "tab", path));
    ConsoleCapture capture;
    qrvTablePrintList();
    const std::string w(path.size() - 6, ' ');  // NoName padded to the file name
    std::string underline(path.size() + 7, '_');
    EXPECT_EQ(" file name" + std::string(path.size() - 9, ' ') + "  table\n" + " " + underline +
                  "\n\n" + " NoName" + w + "  TestTable_1(6,2)\n" + " " + path +
                  "  tab        (3,2)\n" + " \n",
              capture.take());
}

}  // namespace
