// Every allocation of a registration made to fail in turn: from an array, a
// user table, a text and a MAT level-4 table file, and the derivation of a
// 2-D data table. Each failure ends in the error trap, and after the reset
// nothing allocated stays behind and no file stays open. malloc and friends
// are interposed in this executable.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "allocation_probe.h"
#include "matfile/data_matrix_cache.h"
#include "open_descriptors.h"
#include "scratch_dir.h"
#include "table_test_support.h"
#include "tables/data_file_interpolation.h"
#include "tables/table_registry.h"

namespace {

struct Registration {
    const char* source;
    const char* tableName;
    std::string fileName;  // empty: none
    const double* data;
    int nrow, ncol;
};

TEST(TableFailures, EveryFailedAllocationOfARegistrationLeavesNothing)
{
#if !defined(PLOVIX_ALLOCATION_PROBE)
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    const std::string text = scratchDir() + "failing_tables.txt";
    std::ofstream(text) << "#1\ndouble first(2,2)\n0 1\n1 2\ndouble tab(3,2)\n0 0\n1 10\n2 40\n";
    static const double kLine[] = {0, 0, 1, 10, 2, 40};
    const Registration registrations[] = {
        {"array", "NoName", "", kLine, 3, 2},
        {"user table", "TestTable_1", "", nullptr, 0, 0},
        {"text file", "tab", text, nullptr, 0, 0},
        {"MAT file", "tab", PLOVIX_TABLE_FILES "/tables.mat", nullptr, 0, 0},
    };
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.source);
        const char* file = r.fileName.empty() ? nullptr : r.fileName.c_str();
        int failures = 0;
        bool succeeded = false;
        // The texts of the registration's own allocations, each seen once
        // its allocation fails: the file node and a matrix node of a table
        // file, and the copies of the names.
        const std::string fileNodeText =
            "\nNot enough storage available to read matrices\nfrom file \"" + r.fileName + "\".\n";
        const std::string matrixNodeText =
            "\nNot enough storage available to read matrix\nfrom file \"" + r.fileName + "\".\n";
        bool fileNodeSeen = false, matrixNodeSeen = false, nameCopySeen = false;
        for (long n = 1; n < 400 && !succeeded; ++n) {
            qrvTableReset();
            const int descriptors = openDescriptors();
            // The probe stops as soon as the registration has returned or
            // trapped, before the harness takes the console text.
            const Trapped run = runTrapped(
                [&] {
                    probeStart(n);
                    qrvTableInit(Table1D, TableSpline, r.tableName, file, r.data, r.nrow, r.ncol,
                                 0);
                },
                probeStop);
            const bool trapped = run.trapped;
            const std::string& console = run.console;
            // Once the failing allocation lies beyond the registration's
            // allocations, nothing failed. Some failures are survived (a
            // stream without its buffer reads unbuffered).
            succeeded = probeAllocations() < n;
            EXPECT_EQ(trapped ? -1 : 0, lastTableId) << "allocation " << n;
            if (trapped) ++failures;
            fileNodeSeen |= console.find(fileNodeText) != std::string::npos;
            matrixNodeSeen |= console.find(matrixNodeText) != std::string::npos;
            nameCopySeen |=
                console.find("\nSimulator is unfortunately out of memory.\n") != std::string::npos;
            qrvTableReset();
            EXPECT_EQ(0, probeLiveBlocks()) << "allocation " << n << " failed: " << console;
            EXPECT_EQ(descriptors, openDescriptors()) << "allocation " << n;
        }
        EXPECT_TRUE(succeeded);
        EXPECT_GE(failures, 1);
        EXPECT_EQ(file != nullptr, fileNodeSeen);
        EXPECT_EQ(file != nullptr, matrixNodeSeen);
        EXPECT_TRUE(nameCopySeen);
    }
}

TEST(TableFailures, EveryFailedAllocationOfADerivedDataTableLeavesNothing)
{
#if !defined(PLOVIX_ALLOCATION_PROBE)
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    bool succeeded = false;
    for (long n = 1; n < 20 && !succeeded; ++n) {
        // A matrix of its own each time, loaded into the data-file cache
        // (which keeps it) before the probe starts: its table is derived on
        // its first interpolation.
        const std::string name = "M" + std::to_string(n);
        const std::string file = scratchDir() + "data_" + name + ".txt";
        std::ofstream(file) << "#1\ndouble " << name << "(3,3)\n0 0 2\n0 5 15\n1 3 10\n";
        const std::string argument = file + "/" + name;
        const Trapped loaded = runTrapped([&] {
            initDataMatrixCache();
            AmatMatrix* m = nullptr;
            findDataMatrix(argument.c_str(), doubleMatrix, &m);
        });
        ASSERT_FALSE(loaded.trapped) << loaded.message;
        double value = 0;
        const Trapped run = runTrapped(
            [&] {
                probeStart(n);
                value = interpolateDataTable2D(argument.c_str(), 0.5, 1);
            },
            probeStop);
        const bool trapped = run.trapped;
        const std::string& console = run.console;
        succeeded = !trapped;
        if (succeeded) {
            EXPECT_EQ(8.25, value);
            EXPECT_EQ(6, probeLiveBlocks());  // three records and their elements, kept
        } else {
            EXPECT_NE(std::string::npos,
                      console.find("\nSimulator is unfortunately out of memory.\n"));
            EXPECT_EQ(0, probeLiveBlocks()) << "allocation " << n;
        }
    }
    EXPECT_TRUE(succeeded);
}

}  // namespace
