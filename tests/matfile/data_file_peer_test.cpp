// What the model-array writers and writeDataMatrix write, read by two peers
// nobody here wrote: scipy.io (under /usr/bin/python3) and matio.
#include <gtest/gtest.h>
#include <matio.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data_file_test_support.h"
#include "matfile/array_writers.h"
#include "matfile/data_matrix_cache.h"
#include "modellib/integer_array.h"
#include "modellib/real_array.h"
#include "modellib/string_array.h"

namespace {

class DataFilePeerTest : public DataFileTest {
protected:
    // The files of the three writers, with values that show order and exactness.
    void writeFiles()
    {
        RealArray a = realArrayCreateMatrix(2, 3);
        // Values that betray a loss: 0.1 has no exact binary form, 1e-300 and 6.02214076e23 need
        // the wide exponent, and -0.0 shows whether the sign of zero is kept. All six differ, so a
        // wrong order shows as well.
        const double values[6] = {0.1, -2.5, 1e-300, 6.02214076e23, -0.0, 3.0};
        std::memcpy(a.data, values, sizeof values);
        IntegerArray k = integerArrayCreateVector(3);
        k.data[0] = 2147483647, k.data[1] = -2147483647 - 1, k.data[2] = 5;
        char t0[] = "a", t1[] = "bb", t2[] = "c", t3[] = "dd d", t4[] = "e", t5[] = "f";
        // Only the first column of T reaches the file, here "a" and "dd d". The shorter one is
        // padded to 4 characters, and the blank inside the longer one must stay.
        StringArray t = stringArrayCreateMatrix(2, 3);
        char* texts[] = {t0, t1, t2, t3, t4, t5};
        // Copies pointers, not characters: t refers to the local arrays above, which live until
        // the writers have returned.
        std::memcpy(t.data, texts, sizeof texts);
        int written = 0;
        ASSERT_FALSE(trapped([&] {
            // 6 is the number of groups that follow. Each has a name, a kind, 0 for a scalar or 1
            // for an array, and the value, so a new group needs a new count and new lines in both
            // tests.
            writeMatrixVariables("vars.mat", 6, "x", doubleMatrix, 0, 2.5, "n", integerMatrix, 0, -7, "s", charMatrix,
                                 0, "abc", "A", doubleMatrix, 1, a, "K", integerMatrix, 1, k, "T", charMatrix, 1, t);
            written = realArrayWriteMatrix("array.mat", "R", a);
            // Takes the same six numbers as a, also row by row but as 3 x 2, and leaves them in
            // W.mat in the current folder.
            writeDataMatrix("W", values, 3, 2);
        }));
        ASSERT_EQ(written, 1);
    }
};

TEST_F(DataFilePeerTest, ScipyReadsWhatTheWritersWrite)
{
    writeFiles();
    // Hex floats show every bit, so equal text means equal values: 2.5 is 0x1.4p+1, or 1.25 * 2.
    // The one list serves A, R and W because the elements are listed row by row, whatever the
    // shape.
    const std::string a = "0x1.999999999999ap-4 -0x1.4000000000000p+1 0x1.56e1fc2f8f359p-997 "
                          "0x1.fe185ca57c517p+78 -0x0.0p+0 0x1.8000000000000p+1";
    // A peer that fails gives other text or none, so the comparison then fails and is not skipped.
    EXPECT_EQ(scipyDescribes({"vars.mat", "array.mat", "W.mat"}),
              "x float64 1 x 1: 0x1.4000000000000p+1\n"
              "n int32 1 x 1: -0x1.c000000000000p+2\n"
              "s char 1 rows: 'abc'\n"
              "A float64 2 x 3: " + a + "\n"
              "K int32 3 x 1: 0x1.fffffffc00000p+30 -0x1.0000000000000p+31 0x1.4000000000000p+2\n"
              "T char 2 rows: 'a   ' 'dd d'\n"
              "R float64 2 x 3: " + a + "\n"
              "W float64 3 x 2: " + a + "\n");
}

// One matrix as matio reads it: class, sizes and the elements, row-major.
struct MatioMatrix {
    std::string name;
    matio_classes type = MAT_C_EMPTY;
    std::size_t rows = 0, columns = 0;
    // Filled for numeric matrices, while texts gets one entry per row of a char matrix; the other
    // of the two stays empty.
    std::vector<double> values;
    std::vector<std::string> texts;
};

std::vector<MatioMatrix> readWithMatio(const char* path)
{
    std::vector<MatioMatrix> result;
    mat_t* file = Mat_Open(path, MAT_ACC_RDONLY);
    // An EXPECT with an early return, because ASSERT macros need a function returning void. The
    // empty result then fails the size check in the caller.
    EXPECT_NE(file, nullptr) << path;
    if (!file) return result;
    EXPECT_EQ(Mat_GetVersion(file), MAT_FT_MAT4) << path;
    while (matvar_t* v = Mat_VarReadNext(file)) {
        MatioMatrix m;
        m.name = v->name ? v->name : "";
        m.type = v->class_type;
        m.rows = v->dims[0];
        // A variable of rank 1 has no second size to read and counts as one column.
        m.columns = v->rank > 1 ? v->dims[1] : 1;
        for (std::size_t i = 0; i < m.rows; ++i) {
            std::string text;
            for (std::size_t j = 0; j < m.columns; ++j) {
                // matio keeps the elements column-major, while the loops run row by row, which
                // turns them into row-major order. In a 2 x 3 matrix row 0, column 1 is at 0 + 2 *
                // 1 = 2.
                const std::size_t at = i + m.rows * j;
                switch (v->class_type) {
                case MAT_C_DOUBLE: m.values.push_back(static_cast<const double*>(v->data)[at]); break;
                case MAT_C_CHAR: text.push_back(static_cast<const char*>(v->data)[at]); break;
                // Any other class adds no values, so the comparison in the test fails instead of
                // the data being read through a wrong type.
                default: break;
                }
            }
            if (v->class_type == MAT_C_CHAR) m.texts.push_back(text);
        }
        result.push_back(m);
        // Each variable from Mat_VarReadNext belongs to the caller. It can go now because m holds
        // copies of the name and the elements.
        Mat_VarFree(v);
    }
    Mat_Close(file);
    return result;
}

TEST_F(DataFilePeerTest, MatioReadsWhatTheWritersWrite)
{
    writeFiles();
    const std::vector<double> a = {0.1, -2.5, 1e-300, 6.02214076e23, -0.0, 3.0};
    std::vector<MatioMatrix> vars = readWithMatio("vars.mat");
    // The loop below uses the same index for vars and expected, so the count must be settled
    // first.
    ASSERT_EQ(vars.size(), 6u);
    struct Expected {
        const char* name;
        matio_classes type;
        std::size_t rows, columns;
        std::vector<double> values;
        std::vector<std::string> texts;
    } expected[] = {{"x", MAT_C_DOUBLE, 1, 1, {2.5}, {}},
                    // matio gives every numeric level-4 matrix as doubles; scipy shows the int32.
                    {"n", MAT_C_DOUBLE, 1, 1, {-7}, {}},
                    {"s", MAT_C_CHAR, 1, 3, {}, {"abc"}},
                    {"A", MAT_C_DOUBLE, 2, 3, a, {}},
                    {"K", MAT_C_DOUBLE, 3, 1, {2147483647, -2147483648.0, 5}, {}},
                    {"T", MAT_C_CHAR, 2, 4, {}, {"a   ", "dd d"}}};
    for (std::size_t k = 0; k < vars.size(); ++k) {
        const MatioMatrix& m = vars[k];
        const Expected& e = expected[k];
        EXPECT_EQ(m.name, e.name);
        EXPECT_EQ(m.type, e.type) << e.name;
        EXPECT_EQ(m.rows, e.rows) << e.name;
        EXPECT_EQ(m.columns, e.columns) << e.name;
        // Compares with ==, for which -0.0 equals 0.0; the sign of zero is checked by bytes for R
        // and W below.
        EXPECT_EQ(m.values, e.values) << e.name;
        EXPECT_EQ(m.texts, e.texts) << e.name;
    }
    for (const auto& [file, name, rows, columns] :
         {std::tuple{"array.mat", "R", 2u, 3u}, std::tuple{"W.mat", "W", 3u, 2u}}) {
        std::vector<MatioMatrix> one = readWithMatio(file);
        ASSERT_EQ(one.size(), 1u) << file;
        EXPECT_EQ(one[0].name, name);
        EXPECT_EQ(one[0].type, MAT_C_DOUBLE);
        EXPECT_EQ(one[0].rows, rows);
        EXPECT_EQ(one[0].columns, columns);
        // Must come before memcmp, which reads a.size() doubles from both sides.
        ASSERT_EQ(one[0].values.size(), a.size());
        EXPECT_EQ(std::memcmp(one[0].values.data(), a.data(), sizeof(double) * a.size()), 0) << file;
    }
}

}  // namespace
