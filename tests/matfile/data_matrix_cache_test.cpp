// The data-file matrix cache: argument splitting, loading whole files once,
// first match winning across reloads, the failure texts, and files that no
// failure leaves open.
//
// The cache lives for the process and is never emptied, so each test names
// files of its own; only one test uses the default data file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "data_file_test_support.h"
#include "matfile/amat_records.h"
#include "matfile/data_matrix_cache.h"
#include "tables/data_table_cache.h"

namespace {

class DataCacheTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        initDataMatrixCache();
    }

    // The index that findDataMatrix gives for argument, or -1 when it traps.
    static int find(const char* argument, int type, AmatMatrix** m)
    {
        int index = -1;
        if (trapped([&] { index = findDataMatrix(argument, type, m); })) return -1;
        return index;
    }
};

const std::vector<double> kM = {1, 2, 3, 4, 5, 6};  // M of the kxdata fixture, row-major
constexpr int kFixtureMatrices = 5;                  // M, F, C, N, Z

TEST_F(DataCacheTest, AMatrixNameAloneIsReadFromTheDefaultDataFile)
{
    copyFixture("kxdata.mat", "kxdata.mat");
    double a[6] = {};
    double result = 0;
    EXPECT_EQ(trapText([&] { result = readDataMatrix("M", a, 2, 3); }), "(no trap)");
    EXPECT_EQ(result, 1.0);
    EXPECT_EQ(std::vector<double>(a, a + 6), kM);

    AmatMatrix* m = nullptr;
    const int index = find("M", doubleMatrix, &m);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(dataMatrixCache.fileNames[index], "kxdata.mat");
    EXPECT_EQ(dataMatrixCache.matrices[index], m);
    AmatMatrix* same = nullptr;
    EXPECT_EQ(lookupDataMatrix("kxdata.mat", "M", doubleMatrix, &same), index);
    EXPECT_EQ(same, m);
}

TEST_F(DataCacheTest, TheLastSlashSplitsTheFileFromTheMatrix)
{
    copyFixture("kxdata.mat", "sub/f.mat");
    double a[6] = {};
    EXPECT_EQ(trapText([&] { readDataMatrix("sub/f.mat/M", a, 2, 3); }), "(no trap)");
    EXPECT_EQ(std::vector<double>(a, a + 6), kM);
    AmatMatrix* m = nullptr;
    const int index = find("sub/f.mat/M", doubleMatrix, &m);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(dataMatrixCache.fileNames[index], "sub/f.mat");
    EXPECT_STREQ(m->name, "M");

    // No length limit: an argument far beyond 299 characters still names its file.
    const std::string deep = std::string(160, 'd') + "/" + std::string(160, 'e') + "/long.mat";
    copyFixture("kxdata.mat", deep);
    const std::string argument = deep + "/M";
    ASSERT_GT(argument.size(), 300u);
    double b[6] = {};
    EXPECT_EQ(trapText([&] { readDataMatrix(argument.c_str(), b, 2, 3); }), "(no trap)");
    EXPECT_EQ(std::vector<double>(b, b + 6), kM);
    EXPECT_GE(lookupDataMatrix(deep.c_str(), "M", doubleMatrix, &m), 0);
}

TEST_F(DataCacheTest, ACachedPairIsServedWithoutOpeningTheFileAgain)
{
    copyFixture("kxdata.mat", "once.mat");
    AmatMatrix* first = nullptr;
    const int index = find("once.mat/M", doubleMatrix, &first);
    ASSERT_GE(index, 0);
    const int count = dataMatrixCache.count;
    std::filesystem::remove("once.mat");

    const int descriptors = openDescriptors();
    AmatMatrix* again = nullptr;
    EXPECT_EQ(find("once.mat/M", doubleMatrix, &again), index);
    EXPECT_EQ(again, first);
    // The whole file was loaded: its other matrices are served too.
    AmatMatrix* other = nullptr;
    const int n = find("once.mat/N", integerMatrix, &other);
    EXPECT_GT(n, index);
    EXPECT_LT(n, count);
    EXPECT_EQ(dataMatrixCache.count, count);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(DataCacheTest, AMissLoadsTheFileAgainAndTheFirstCopiesKeepWinning)
{
    copyFixture("kxdata.mat", "reload.mat");
    AmatMatrix* m = nullptr;
    const int index = find("reload.mat/M", doubleMatrix, &m);
    ASSERT_GE(index, 0);
    const int count = dataMatrixCache.count;

    const int descriptors = openDescriptors();
    AmatMatrix* absent = nullptr;
    EXPECT_EQ(trapText([&] { findDataMatrix("reload.mat/Absent", doubleMatrix, &absent); }),
              "Simulator could not find matrix Absent in file reload.mat.\n");
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(dataMatrixCache.count, count + kFixtureMatrices);

    AmatMatrix* again = nullptr;
    EXPECT_EQ(find("reload.mat/M", doubleMatrix, &again), index);
    EXPECT_EQ(again, m);
    EXPECT_EQ(lookupDataMatrix("reload.mat", "N", integerMatrix, &again), index + 3);
}

TEST_F(DataCacheTest, EveryMatrixOfTheFileIsCachedWhateverItsType)
{
    copyFixture("kxdata.mat", "all.mat");
    const int count = dataMatrixCache.count;
    int result = -1;
    EXPECT_EQ(trapText([&] { result = loadDataFile("all.mat"); }), "(no trap)");
    EXPECT_EQ(result, 0);
    ASSERT_EQ(dataMatrixCache.count, count + kFixtureMatrices);

    struct Case {
        const char* name;
        int type;
        int nrow, ncol;
    } cases[] = {{"M", doubleMatrix, 2, 3}, {"F", realMatrix, 1, 2}, {"C", charMatrix, 2, 7},
                 {"N", integerMatrix, 1, 2}, {"Z", doubleMatrix, 0, 3}};
    for (const Case& c : cases) {
        AmatMatrix* m = nullptr;
        const int index = lookupDataMatrix("all.mat", c.name, c.type, &m);
        EXPECT_EQ(index, count + static_cast<int>(&c - cases)) << c.name;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, c.type) << c.name;
        EXPECT_EQ(m->nrow, c.nrow) << c.name;
        EXPECT_EQ(m->ncol, c.ncol) << c.name;
    }
    AmatMatrix* none = nullptr;
    EXPECT_EQ(lookupDataMatrix("all.mat", "Absent", doubleMatrix, &none), DataMatrixAbsent);
    EXPECT_EQ(lookupDataMatrix("other.mat", "M", doubleMatrix, &none), DataMatrixAbsent);
    EXPECT_EQ(loadDataFile("absent.mat"), 1);
}

TEST_F(DataCacheTest, FailuresGiveTheirTextsAndLeaveNoFileOpen)
{
    copyFixture("kxdata.mat", "types.mat");
    // A readable M followed by a record that ends inside its data.
    Mat4Bytes bad;
    bad.doubles("M", 1, 2, {7, 8});
    bad.doubles("G", 2, 2, {1, 2, 3, 4});
    bad.bytes.resize(bad.bytes.size() - 8);
    writeFile("bad.mat", bad.bytes);

    struct Case {
        const char* what;
        const char* argument;
        int type;
        int rows, columns;  // readDataMatrix when rows > 0
        std::string text;
    } cases[] = {
        {"wrong type", "types.mat/F", doubleMatrix, 0, 0, "Matrix F has wrong type in file types.mat.\n"},
        {"char as double", "types.mat/C", doubleMatrix, 0, 0, "Matrix C has wrong type in file types.mat.\n"},
        {"no such file", "absent.mat/M", doubleMatrix, 0, 0, "Simulator could not find the data file absent.mat.\n"},
        {"no such matrix", "types.mat/Q", doubleMatrix, 0, 0, "Simulator could not find matrix Q in file types.mat.\n"},
        {"dimensions", "types.mat/M", doubleMatrix, 3, 2, "Incompatible dimension of matrix: M\n\n"},
        {"read error", "bad.mat/G", doubleMatrix, 0, 0, ""},
    };
    for (Case& c : cases) {
        const int descriptors = openDescriptors();
        std::string text;
        if (c.rows > 0) {
            double a[6];
            text = trapText([&] { readDataMatrix(c.argument, a, c.rows, c.columns); });
        } else {
            AmatMatrix* m = nullptr;
            text = trapText([&] { findDataMatrix(c.argument, c.type, &m); });
        }
        if (c.text.empty()) c.text = std::string("Error reading matrix:\n") + messageBuffer + "\n\n";
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(openDescriptors(), descriptors) << c.what;
    }
    // The reader's text is quoted as it stood.
    EXPECT_NE(std::strstr(messageBuffer, "\"G(2,2)\""), nullptr) << messageBuffer;
    // What was loaded before the failure stays cached.
    AmatMatrix* m = nullptr;
    ASSERT_GE(lookupDataMatrix("bad.mat", "M", doubleMatrix, &m), 0);
    EXPECT_EQ(static_cast<const double*>(m->data)[1], 8.0);
}

TEST_F(DataCacheTest, WriteDataMatrixStoresTheRowMajorArrayColumnMajor)
{
    const double a[6] = {1, 2, 3, 4, 5, 6};
    double result = 0;
    EXPECT_EQ(trapText([&] { result = writeDataMatrix("W", a, 2, 3); }), "(no trap)");
    EXPECT_EQ(result, 1.0);

    Mat4Bytes expected;
    expected.doubles("W", 2, 3, {1, 4, 2, 5, 3, 6});
    EXPECT_EQ(fileContents("W.mat"), expected.bytes);

    double back[6] = {};
    EXPECT_EQ(trapText([&] { readDataMatrix("W.mat/W", back, 2, 3); }), "(no trap)");
    EXPECT_EQ(std::vector<double>(back, back + 6), std::vector<double>(a, a + 6));

    // A name longer than 75 characters names its file in full.
    const std::string name(120, 'w');
    EXPECT_EQ(trapText([&] { writeDataMatrix(name.c_str(), a, 3, 2); }), "(no trap)");
    const std::string argument = name + ".mat/" + name;
    EXPECT_EQ(trapText([&] { readDataMatrix(argument.c_str(), back, 3, 2); }), "(no trap)");
    EXPECT_EQ(std::vector<double>(back, back + 6), std::vector<double>(a, a + 6));
}

TEST_F(DataCacheTest, AFailedWriteIsReportedWithTheLibrarysText)
{
    const double a[2] = {1, 2};
    const int descriptors = openDescriptors();
    const std::string text = trapText([&] { writeDataMatrix("nodir/W", a, 1, 2); });
    EXPECT_EQ(text, std::string("Error writing matrix: nodir/W\n") + messageBuffer + "\n\n");
    EXPECT_NE(std::strstr(messageBuffer, "nodir/W.mat"), nullptr) << messageBuffer;
    EXPECT_EQ(openDescriptors(), descriptors);
}

// Sizes whose product of bytes does not fit in a size_t (it wraps to about
// half a megabyte) are storage that cannot exist, not a small block to
// fill: the out-of-memory text, before any element is touched.
TEST_F(DataCacheTest, SizesBeyondAnyStorageAreOutOfMemory)
{
    const double a[2] = {1, 2};
    const int rows = 1073764994, columns = 2147437309;
    EXPECT_EQ(trapText([&] { writeDataMatrix("Huge", a, rows, columns); }),
              "Simulator is unfortunately out of memory.\n\n");
    EXPECT_FALSE(std::filesystem::exists("Huge.mat"));
}

TEST_F(DataCacheTest, TheSetUpClearsTheDerivedTablesOnce)
{
    // Done by the fixture already: a second set-up leaves the cache alone.
    const int count = dataMatrixCache.count;
    EXPECT_EQ(dataMatrixCache.setupNeeded, 0);
    dataTable2DCache[7].built = 1;
    initDataMatrixCache();
    EXPECT_EQ(dataTable2DCache[7].built, 1);
    EXPECT_EQ(dataMatrixCache.count, count);
    dataTable2DCacheClear();
    for (const DataTable2DEntry& entry : dataTable2DCache) EXPECT_EQ(entry.built, 0);
}

// Fills the cache from a file of more matrices than it has room for; the
// number of checks that failed, each named on standard error.
int fillTheCache()
{
    const int room = DataMatrixCacheCapacity - dataMatrixCache.count;
    std::string text = "#1\n";
    for (int k = 0; k < room + 3; ++k)
        text += "double a" + std::to_string(k) + "(1,1)\n" + std::to_string(k) + "\n";
    writeFile("many.mat", text);
    writeFile("more.mat", "#1\ndouble b(1,1)\n1\n");
    const int descriptors = openDescriptors();
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    };
    const std::string full = "Simulator is not able to read all matrices from data file.\n";
    check(trapText([&] { loadDataFile("many.mat"); }) == full, "the full-cache text");
    check(dataMatrixCache.count == DataMatrixCacheCapacity, "1000 cached");
    AmatMatrix* m = nullptr;
    const std::string last = "a" + std::to_string(room - 1), beyond = "a" + std::to_string(room);
    check(lookupDataMatrix("many.mat", last.c_str(), doubleMatrix, &m) == DataMatrixCacheCapacity - 1,
          "the thousandth stored");
    check(lookupDataMatrix("many.mat", beyond.c_str(), doubleMatrix, &m) == DataMatrixAbsent, "nothing beyond it");
    check(trapText([&] { loadDataFile("more.mat"); }) == full, "a full cache loads nothing");
    check(dataMatrixCache.count == DataMatrixCacheCapacity, "still 1000");
    check(openDescriptors() == descriptors, "no file left open");
    std::fflush(stderr);
    return failures;
}

// Filling the cache changes it for the rest of the process, so this runs in a
// child process of its own; the child's exit code carries the verdict.
TEST_F(DataCacheTest, AFullCacheStopsTheLoadAfterStoringTheThousandthMatrix)
{
    EXPECT_EXIT(std::_Exit(fillTheCache() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

#if defined(PLOVIX_ALLOCATION_PROBE)
// Every allocation of a load failing in turn: each failure is reported with
// its text, closes the file and releases the record being read; what is kept
// is exactly the matrices cached before it (record, name, elements and file
// name each).
TEST_F(DataCacheTest, EveryFailedAllocationOfALoadLeavesOnlyTheCachedMatrices)
{
    Mat4Bytes file;
    file.doubles("A", 1, 2, {1, 2});
    file.doubles("B", 2, 1, {3, 4});
    writeFile("alloc.mat", file.bytes);
    probeStart();
    ASSERT_FALSE(trapped([] { loadDataFile("alloc.mat"); }));
    probeStop();
    const long allocations = probeAllocations();
    ASSERT_GT(allocations, 8);

    int allocationTexts = 0, readTexts = 0, openFailures = 0;
    for (long failAt = 1; failAt <= allocations; ++failAt) {
        const int count = dataMatrixCache.count;
        const int descriptors = openDescriptors();
        int result = -1;
        ConsoleCapture console;
        probeStart(failAt);
        const bool trap = trapped([&] { result = loadDataFile("alloc.mat"); });
        probeStop();
        const std::string text = console.take();
        const int added = dataMatrixCache.count - count;
        EXPECT_EQ(probeLiveBlocks(), 4L * added) << "allocation " << failAt;
        EXPECT_EQ(openDescriptors(), descriptors) << "allocation " << failAt;
        if (trap) {
            const bool allocation = text.find("Simulator could not allocate space for matrix.\n") != std::string::npos;
            const bool read = text.find("Error reading matrix:\n") != std::string::npos;
            EXPECT_TRUE(allocation || read) << failAt << ": " << text;
            allocationTexts += allocation;
            readTexts += read;
        } else if (result == 1) {
            ++openFailures;  // the open itself failed
            EXPECT_EQ(added, 0);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(added, 2) << failAt;  // an allocation the library does without
        }
    }
    // Each record and each file-name copy of the two matrices, the reads and the open.
    EXPECT_GE(allocationTexts, 4);
    EXPECT_GE(readTexts, 2);
    EXPECT_GE(openFailures, 1);
}

// Every allocation of writeDataMatrix failing in turn: the out-of-memory text
// or the write's, with nothing kept and no file left open.
TEST_F(DataCacheTest, EveryFailedAllocationOfAWriteIsReportedWithNothingKept)
{
    const double a[4] = {1, 2, 3, 4};
    probeStart();
    ASSERT_FALSE(trapped([&] { writeDataMatrix("P", a, 2, 2); }));
    probeStop();
    const long allocations = probeAllocations();
    ASSERT_GE(allocations, 2);
    int outOfMemory = 0;
    for (long failAt = 1; failAt <= allocations; ++failAt) {
        const int descriptors = openDescriptors();
        ConsoleCapture console;
        probeStart(failAt);
        const bool trap = trapped([&] { writeDataMatrix("P", a, 2, 2); });
        probeStop();
        const std::string text = console.take();
        EXPECT_EQ(probeLiveBlocks(), 0) << "allocation " << failAt;
        EXPECT_EQ(openDescriptors(), descriptors) << "allocation " << failAt;
        if (!trap) continue;  // an allocation the writer does without
        const bool memory = text.find("Simulator is unfortunately out of memory.\n\n") != std::string::npos;
        EXPECT_TRUE(memory || text.find("Error writing matrix: P\n") != std::string::npos) << failAt << ": " << text;
        outOfMemory += memory;
    }
    // The elements and the file name.
    EXPECT_EQ(outOfMemory, 2);
}
#endif

}  // namespace
