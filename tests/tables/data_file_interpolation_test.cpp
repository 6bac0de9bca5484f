// Grid interpolation in matrices of data files: the same results as on the
// arrays themselves, one derivation per matrix for the 2-D data tables, and
// the texts of missing and unsuitable matrices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "matfile/data_matrix_cache.h"
#include "scratch_dir.h"
#include "table_test_support.h"
#include "tables/data_file_interpolation.h"
#include "tables/data_table_cache.h"
#include "tables/grid_interpolation.h"

namespace {

// The vectors of the 3 x 3 example, and the same table as one matrix with
// its axes in the first row and column.
const char* const kDataFile = "#1\n"
                              "double x(1,3)\n0 1 2\n"
                              "double y(3,1)\n0\n10\n40\n"
                              "double ylong(1,4)\n0 10 40 50\n"
                              "double dims(2,1)\n3\n3\n"
                              "double grid(1,6)\n0 1 2 0 2 4\n"
                              "double table(9,1)\n0 5 15 3 10 20 6 15 25\n"
                              "double M(4,4)\n"
                              "-7 0 2 4\n"
                              " 0 0 5 15\n"
                              " 1 3 10 20\n"
                              " 2 6 15 25\n"
                              "double thin(1,4)\n0 1 2 3\n"
                              "int counts(1,2)\n1 2\n";

class DataFileInterpolation : public ::testing::Test {
protected:
    void SetUp() override
    {
        path =
            scratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::ofstream(path) << kDataFile;
    }
    std::string named(const char* matrix) const { return path + "/" + matrix; }
    std::string path;
};

TEST_F(DataFileInterpolation, SameResultsAsOnTheArrays)
{
    const std::string dims = named("dims"), grid = named("grid"), table = named("table");
    const std::string x = named("x"), y = named("y");
    Trapped t = runTrapped([&] {
        const double point[] = {0.5, 1};
        EXPECT_EQ(4.5,
                  InterpolateFromDataFile(dims.c_str(), grid.c_str(), table.c_str(), point, 2, 1));
        const double outside[] = {-1, 5};
        EXPECT_EQ(15.0, InterpolateFromDataFile(dims.c_str(), grid.c_str(), table.c_str(), outside,
                                                1, 2));
        EXPECT_EQ(25.0, Interpolate1FromDataFile(x.c_str(), y.c_str(), 1.5));
        EXPECT_EQ(40.0, Interpolate1FromDataFile(y.c_str(), y.c_str(), 40.0));
    });
    EXPECT_FALSE(t.trapped) << t.message;
}

TEST_F(DataFileInterpolation, TwoInputTablesAreDerivedOncePerMatrix)
{
    const std::string m = named("M");
    double a = 0, b = 0;
    Trapped t = runTrapped([&] {
        a = interpolateDataTable2D(m.c_str(), 0.5, 1);
        b = interpolateDataTable2D(m.c_str(), -1, 5);
    });
    ASSERT_FALSE(t.trapped) << t.message;
    EXPECT_EQ(4.5, a);
    EXPECT_EQ(15.0, b);

    AmatMatrix* matrix = nullptr;
    const int index = lookupDataMatrix(path.c_str(), "M", doubleMatrix, &matrix);
    ASSERT_GE(index, 0);
    const DataTable2DEntry& entry = dataTable2DCache[index];
    ASSERT_EQ(1, entry.built);
    const AmatMatrix* grid = entry.grid;
    EXPECT_EQ(6, grid->nrow);
    const double* g = static_cast<const double*>(grid->data);
    EXPECT_EQ((std::vector<double>{0, 1, 2, 0, 2, 4}), std::vector<double>(g, g + 6));
    const double* v = static_cast<const double*>(entry.values->data);
    EXPECT_EQ((std::vector<double>{0, 5, 15, 3, 10, 20, 6, 15, 25}), std::vector<double>(v, v + 9));

    // Later calls use what was derived, even with the file gone.
    std::remove(path.c_str());
    t = runTrapped([&] { a = interpolateDataTable2D(m.c_str(), 2, 4); });
    ASSERT_FALSE(t.trapped) << t.message;
    EXPECT_EQ(25.0, a);
    EXPECT_EQ(grid, entry.grid);
}

TEST_F(DataFileInterpolation, UnsuitableMatrices)
{
    const std::string thin = named("thin"), counts = named("counts"), absent = named("absent");
    const std::string x = named("x"), ylong = named("ylong");
    EXPECT_TRAP("The dimension vector of a table must only contain positive integers.",
                interpolateDataTable2D(thin.c_str(), 0, 0));
    AmatMatrix* matrix = nullptr;
    const int index = lookupDataMatrix(path.c_str(), "thin", doubleMatrix, &matrix);
    ASSERT_GE(index, 0);
    EXPECT_EQ(0, dataTable2DCache[index].built);

    EXPECT_TRAP("Matrix counts has wrong type in file " + path + ".",
                interpolateDataTable2D(counts.c_str(), 0, 0));
    EXPECT_TRAP("Simulator could not find matrix absent in file " + path + ".",
                Interpolate1FromDataFile(absent.c_str(), x.c_str(), 0));
    EXPECT_TRAP("The size of the table value vector is not\n"
                "  consistent with information in the dimension vector.",
                Interpolate1FromDataFile(x.c_str(), ylong.c_str(), 0.5));
    // The names are made before the call: no object with a destructor may
    // live where the trap jumps over.
    const double point[] = {0.5};
    const std::string dims = named("dims"), grid = named("grid"), table = named("table");
    EXPECT_TRAP(
        "The size of the argument vector is not the same as\n  the dimension vector of a table.",
        InterpolateFromDataFile(dims.c_str(), grid.c_str(), table.c_str(), point, 1, 1));
}

TEST_F(DataFileInterpolation, NewMatrices)
{
    AmatMatrix* m = nullptr;
    Trapped t = runTrapped([&] { m = newDoubleMatrix(3, 2); });
    ASSERT_FALSE(t.trapped);
    EXPECT_EQ(3, m->nrow);
    EXPECT_EQ(2, m->ncol);
    EXPECT_EQ(doubleMatrix, m->type);
    static_cast<double*>(m->data)[5] = 1.0;
    amatMatrixFree(m);
    std::free(m);
    EXPECT_TRAP("Simulator is unfortunately out of memory.", newDoubleMatrix(-1, 2));
}

}  // namespace
