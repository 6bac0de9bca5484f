// Matrix inverse against numpy's inverses and the property A·R = R·A = I; the
// argument unchanged, the pools left just past the result, one
// factorisation per inverse, and the solver's report for a singular matrix.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "array_test_support.h"
#include "modellib/matrix_inverse.h"

// The test binary is linked with --wrap=dgeqpf_: every QR factorisation the
// solver makes passes through here and is counted.
extern "C" void __real_dgeqpf_(const int* m, const int* n, double* a, const int* lda, int* jpvt,
                               double* tau, double* work, int* info);
static int qrFactorisations = 0;
extern "C" void __wrap_dgeqpf_(const int* m, const int* n, double* a, const int* lda, int* jpvt,
                               double* tau, double* work, int* info)
{
    ++qrFactorisations;
    __real_dgeqpf_(m, n, a, lda, jpvt, tau, work, info);
}

namespace {

#include "fixtures/inverse_cases.inc"

RealArray matrix(int n, const double* rowMajor)
{
    RealArray a = realArrayCreateMatrix(n, n);
    std::copy(rowMajor, rowMajor + n * n, a.data);
    return a;
}

// max |(X·Y - I)_ij| relative to Σ_k |X_ik|·|Y_kj|, the magnitude the
// rounding of that element scales with (X and Y row-major n × n). The
// row-scaled case has products of 1e12 cancelling to 0.
double distanceFromIdentity(int n, const double* x, const double* y)
{
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0, magnitude = 0.0;
            for (int k = 0; k < n; ++k) {
                s += x[i * n + k] * y[k * n + j];
                magnitude += std::fabs(x[i * n + k] * y[k * n + j]);
            }
            worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)) / magnitude);
        }
    return worst;
}

struct PoolTops {
    double* real;
    std::int32_t* integer;
    std::int32_t* dims;
};
PoolTops tops() { return {tempPoolState.realTop, tempPoolState.integerTop, tempPoolState.dimsTop}; }

using MatrixInverseTest = ArrayTest;

TEST_F(MatrixInverseTest, TwoByTwoLeavesThePoolsJustPastTheResult)
{
    const double a22[] = {1.0, 2.0, 3.0, 4.0};
    RealArray a = matrix(2, a22);
    PoolTops before = tops();
    qrFactorisations = 0;
    ConsoleCapture console;
    RealArray r = realArrayInverse(a);
    EXPECT_EQ(console.take(), "");
    ASSERT_EQ(r.ndims, 2);
    EXPECT_EQ(r.dims[0], 2);
    EXPECT_EQ(r.dims[1], 2);
    const double expected[] = {-2.0, 1.0, 1.5, -0.5};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.data[i], expected[i], 1e-14 * std::fabs(expected[i]));
    EXPECT_EQ(std::vector<double>(a.data, a.data + 4), std::vector<double>(a22, a22 + 4));
    EXPECT_EQ(r.dims, before.dims);
    EXPECT_EQ(r.data, before.real);
    EXPECT_EQ(tempPoolState.realTop, r.data + 4);
    EXPECT_EQ(tempPoolState.dimsTop, r.dims + 2);
    EXPECT_EQ(tempPoolState.integerTop, before.integer);
    EXPECT_EQ(qrFactorisations, 1);
}

TEST_F(MatrixInverseTest, AgainstNumpyAndTheIdentity)
{
    for (const InverseCase& c : kInverseCases) {
        SCOPED_TRACE(c.name);
        tempPoolsReset();
        const int n = c.n;
        RealArray a = matrix(n, c.a);
        qrFactorisations = 0;
        ConsoleCapture console;
        RealArray r = realArrayInverse(a);
        EXPECT_EQ(console.take(), "");
        EXPECT_EQ(qrFactorisations, 1);  // factorised once for all n rows
        EXPECT_TRUE(std::equal(a.data, a.data + n * n, c.a));
        EXPECT_EQ(tempPoolState.realTop, r.data + n * n);
        // Each column of the inverse against numpy's, relative to its largest
        // element (the row-scaled case has columns over twelve decades).
        for (int j = 0; j < n; ++j) {
            double scale = 0.0;
            for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(c.inverse[i * n + j]));
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(r.data[i * n + j], c.inverse[i * n + j], 1e-12 * scale) << i << "," << j;
        }
        // The property, whoever computed the inverse. A row-scaled matrix is
        // benign once equilibrated, so its condition is capped.
        const double bound = n * 1e-14 * std::min(c.condition1, 1e4);
        EXPECT_LE(distanceFromIdentity(n, a.data, r.data), bound);
        EXPECT_LE(distanceFromIdentity(n, r.data, a.data), bound);
    }
}

TEST_F(MatrixInverseTest, DiagonalOverSixteenDecades)
{
    const double d[] = {1e-8, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1e8};
    RealArray r = realArrayInverse(matrix(3, d));
    const double expected[] = {1e8, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1e-8};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.data[i], expected[i], 1e-15 * expected[i]) << i;
}

// A singular matrix gets the minimum-norm answer row by row (numpy's pinv
// gives 0.25 everywhere), and the solver's report for each row whose answer
// does not solve its system; the inverse adds nothing of its own.
TEST_F(MatrixInverseTest, SingularMatrixReportsThroughTheSolver)
{
    const double ones[] = {1.0, 1.0, 1.0, 1.0};
    ConsoleCapture console;
    RealArray r = realArrayInverse(matrix(2, ones));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.data[i], 0.25, 1e-15) << i;
    const std::string block = " \n"
                              "LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = 0\n"
                              "   linear system of equations number = 0\n"
                              " \n";
    EXPECT_EQ(console.take(), "Residual component 1 of system 0 is 5.000000e-01\n"
                              "Residual component 2 of system 0 is -5.000000e-01\n" +
                                  block +
                                  "Residual component 1 of system 0 is -5.000000e-01\n"
                                  "Residual component 2 of system 0 is 5.000000e-01\n" +
                                  block);
}

TEST_F(MatrixInverseTest, EmptyMatrixNeedsNoSolve)
{
    std::int32_t zero[] = {0, 0};
    RealArray a = realArrayCreateFromDims(2, zero);
    PoolTops before = tops();
    qrFactorisations = 0;
    RealArray r = realArrayInverse(a);
    ASSERT_EQ(r.ndims, 2);
    EXPECT_EQ(r.dims[0], 0);
    EXPECT_EQ(r.dims[1], 0);
    EXPECT_EQ(qrFactorisations, 0);
    EXPECT_EQ(tempPoolState.realTop, before.real);
    EXPECT_EQ(tempPoolState.dimsTop, before.dims + 2);
    EXPECT_EQ(tempPoolState.integerTop, before.integer);
}

// Anything but a square matrix is refused before a workspace is sized from
// it; a workspace beyond the pool is the pool's own report.
TEST_F(MatrixInverseTest, RefusedArguments)
{
    std::int32_t rect[] = {2, 3}, cube[] = {2, 2, 2}, vec[] = {4};
    RealArray arrays[] = {realArrayCreateFromDims(2, rect), realArrayCreateFromDims(3, cube),
                          realArrayCreateFromDims(1, vec)};
    for (RealArray a : arrays) {
        PoolTops before = tops();
        EXPECT_EQ(trapMessage([&] { realArrayInverse(a); }),
                  "Matrix inverse requires a square matrix.");
        EXPECT_EQ(tempPoolState.realTop, before.real);
        EXPECT_EQ(tempPoolState.dimsTop, before.dims);
    }
    // 160 × 160 outside the pools: the result and the workspace do not fit.
    static double big[160 * 160];
    RealArray wrapped = realArrayWrap(big, 2, 160, 160);
    EXPECT_EQ(trapMessage([&] { realArrayInverse(wrapped); }),
              "Temporary storage for Real arrays is exhausted.");
}

}  // namespace
