// Linear interpolation on vectors and grids: against numpy and scipy, the
// derivatives against differences, and the argument checks in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "table_test_support.h"
#include "tables/grid_interpolation.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct LineCase {
    const char* name;
    std::vector<double> x, y, u, expected;
};
const LineCase kLineCases[] = {
#include "fixtures/grid_line_cases.inc"
};

struct GridCase {
    const char* name;
    std::vector<double> dims, grid, table, u, expected;
};
const GridCase kGridCases[] = {
#include "fixtures/grid_table_cases.inc"
};

int count(const std::vector<double>& v) { return static_cast<int>(v.size()); }

double interpolateAt(const GridCase& c, const double* u)
{
    const int n = count(c.dims);
    return Interpolate(c.dims.data(), n, 1, c.grid.data(), count(c.grid), 1, c.table.data(), 1,
                       count(c.table), u, 1, n);
}

TEST(GridInterpolation, OneInputMatchesNumpyInterp)
{
    for (const LineCase& c : kLineCases) {
        const int n = count(c.x);
        for (std::size_t k = 0; k < c.u.size(); ++k) {
            // Column and row vectors alike.
            const double a = Interpolate1(c.u[k], c.x.data(), n, 1, c.y.data(), 1, n);
            const double b = Interpolate1(c.u[k], c.x.data(), 1, n, c.y.data(), n, 1);
            EXPECT_LE(relativeError(a, c.expected[k]), 1e-13) << c.name << " u=" << c.u[k];
            EXPECT_EQ(a, b) << c.name;
        }
    }
}

TEST(GridInterpolation, OneInputValuesAndDerivatives)
{
    const double x[] = {0, 1, 2}, y[] = {0, 10, 40};
    struct Case {
        double u, value;
    } cases[] = {{1.5, 25}, {-1, 0}, {2, 40}, {7, 40}, {0, 0}, {0.25, 2.5}};
    for (const Case& c : cases) EXPECT_EQ(c.value, Interpolate1(c.u, x, 3, 1, y, 3, 1)) << c.u;

    double value = -1, der = -1;
    Interpolate1Der(&value, &der, 1.5, x, 3, 1, y, 3, 1, 2.0);
    EXPECT_EQ(25.0, value);
    EXPECT_EQ(60.0, der);
    for (double u : {0.0, 2.0, -3.0, 9.0}) {
        Interpolate1Der(&value, &der, u, x, 3, 1, y, 3, 1, 2.0);
        EXPECT_EQ(0.0, der) << u;
    }

    // On an inner abscissa of an uneven grid the proportional guess (scale
    // n - 2) lands on the interval to the left.
    const double xs[] = {0, 7, 8, 10}, ys[] = {0, 7, 9, 9};
    Interpolate1Der(&value, &der, 8.0, xs, 4, 1, ys, 4, 1, 1.0);
    EXPECT_EQ(9.0, value);
    EXPECT_EQ(2.0, der);
    EXPECT_EQ(1, findGridInterval(8.0, xs, 4));
}

TEST(GridInterpolation, SinglePointHoldsItsOrdinateForEveryInput)
{
    const double x[] = {3}, y[] = {-2};
    for (double u : {-1e300, 2.0, 3.0, 4.0, kNaN}) {
        EXPECT_EQ(-2.0, Interpolate1(u, x, 1, 1, y, 1, 1)) << u;
        double value = 0, der = 1;
        Interpolate1Der(&value, &der, u, x, 1, 1, y, 1, 1, 5.0);
        EXPECT_EQ(-2.0, value);
        EXPECT_EQ(0.0, der);
    }
    // A NaN input between the ends stays NaN, read from inside the vectors.
    const double x3[] = {0, 1, 2}, y3[] = {0, 10, 40};
    EXPECT_TRUE(std::isnan(Interpolate1(kNaN, x3, 3, 1, y3, 3, 1)));
    for (double u : {kNaN, -1e308, 1e308, std::numeric_limits<double>::infinity()}) {
        const int i = findGridInterval(u, x3, 3);
        EXPECT_TRUE(i == 0 || i == 1) << u;
    }
}

TEST(GridInterpolation, GridsMatchScipyOnClippedInputs)
{
    for (const GridCase& c : kGridCases) {
        const std::size_t n = c.dims.size();
        for (std::size_t p = 0; p < c.expected.size(); ++p) {
            const double* u = &c.u[p * n];
            EXPECT_LE(relativeError(interpolateAt(c, u), c.expected[p]), 1e-13)
                << c.name << " point " << p;
        }
    }
}

TEST(GridInterpolation, TwoInputExamples)
{
    const double dims[] = {3, 3}, grid[] = {0, 1, 2, 0, 2, 4};
    const double table[] = {0, 5, 15, 3, 10, 20, 6, 15, 25};
    struct Case {
        double u1, u2, value;
    } cases[] = {{0.5, 1, 4.5}, {-1, 5, 15}, {2, 4, 25}, {9, -9, 6}, {1, 2, 10}};
    for (const Case& c : cases) {
        const double u[] = {c.u1, c.u2};
        EXPECT_EQ(c.value, Interpolate(dims, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1))
            << c.u1 << "," << c.u2;
    }
    // A single-input grid is Interpolate1 on the grid and value vectors.
    const double d1[] = {3}, x[] = {0, 1, 2}, y[] = {0, 10, 40}, u[] = {1.5};
    EXPECT_EQ(25.0, Interpolate(d1, 1, 1, x, 1, 3, y, 3, 1, u, 1, 1));
}

TEST(GridInterpolation, GridValuesAreExactWhicheverSideTheSearchLandsOn)
{
    // Uneven axes, so that the proportional guess keeps some inner abscissae
    // as the end of the interval below and others as the start of the one
    // above; small integer values keep every blend exact in double.
    const std::vector<double> a = {0, 7, 8, 10}, b = {-1, 1, 1.5}, c = {0, 2, 2.5, 3};
    ASSERT_EQ(1, findGridInterval(7.0, a.data(), 4));  // from above
    ASSERT_EQ(1, findGridInterval(8.0, a.data(), 4));  // from below
    ASSERT_EQ(0, findGridInterval(1.0, b.data(), 3));  // from below
    ASSERT_EQ(1, findGridInterval(2.0, c.data(), 4));  // from above
    const std::vector<double> dims = {4, 3, 4};
    std::vector<double> grid(a);
    grid.insert(grid.end(), b.begin(), b.end());
    grid.insert(grid.end(), c.begin(), c.end());
    std::vector<double> table(48);
    for (int k = 0; k < 48; ++k) table[k] = (k * 37) % 101 - 50;
    const GridCase g{"nodes", dims, grid, table, {}, {}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                const double u[] = {a[i], b[j], c[k]};
                EXPECT_EQ(table[(i * 3 + j) * 4 + k], interpolateAt(g, u))
                    << i << "," << j << "," << k;
            }
    // One input: the line's ordinates, through both entry points.
    const double x[] = {0, 7, 8, 10}, y[] = {3, -1, 4, 1}, d1[] = {4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(y[k], Interpolate1(x[k], x, 4, 1, y, 4, 1)) << k;
        EXPECT_EQ(y[k], Interpolate(d1, 1, 1, x, 4, 1, y, 4, 1, &x[k], 1, 1)) << k;
    }
}

TEST(GridInterpolation, AxesOfOnePointSelectTheirOnlyBlock)
{
    // dims (1, 3, 1): the result is the middle axis' line, whatever the
    // inputs along the single-point axes, NaN included.
    const double dims[] = {1, 3, 1}, grid[] = {5, 0, 1, 2, -4};
    const double table[] = {0, 10, 40};
    for (double outer : {-1.0, 5.0, 9.0, kNaN}) {
        const double u[] = {outer, 1.5, outer};
        EXPECT_EQ(25.0, Interpolate(dims, 3, 1, grid, 5, 1, table, 3, 1, u, 3, 1)) << outer;
    }
    // Many single-point axes do not deepen the recursion.
    const int n = 200000;
    std::vector<double> ones(n, 1.0), axis(n, 0.0), u(n, 0.5);
    const double one[] = {7.0};
    EXPECT_EQ(7.0, Interpolate(ones.data(), n, 1, axis.data(), n, 1, one, 1, 1, u.data(), n, 1));
}

TEST(GridInterpolation, DerivativesMatchDifferencesAndVanishBeyondAnAxis)
{
    for (const GridCase& c : kGridCases) {
        const std::size_t n = c.dims.size();
        std::vector<double> du(n);
        for (std::size_t k = 0; k < n; ++k) du[k] = 0.5 + 0.25 * static_cast<double>(k);
        for (std::size_t p = 0; p < c.expected.size(); ++p) {
            std::vector<double> u(c.u.begin() + p * n, c.u.begin() + (p + 1) * n);
            double value = 0, der = 0;
            InterpolateDer(&value, &der, c.dims.data(), count(c.dims), 1, c.grid.data(),
                           count(c.grid), 1, c.table.data(), count(c.table), 1, u.data(),
                           static_cast<int>(n), 1, du.data());
            EXPECT_EQ(interpolateAt(c, u.data()), value) << c.name;
            EXPECT_EQ(der, InterpolateDerOnly(c.dims.data(), count(c.dims), 1, c.grid.data(),
                                              count(c.grid), 1, c.table.data(), count(c.table), 1,
                                              u.data(), static_cast<int>(n), 1, du.data()));
            // The directional difference, with each input held at the end of
            // its axis counting nothing (as the clipping does).
            const double h = 1e-6;
            std::vector<double> up(u), down(u);
            for (std::size_t k = 0; k < n; ++k) {
                up[k] += h * du[k];
                down[k] -= h * du[k];
            }
            const double difference =
                (interpolateAt(c, up.data()) - interpolateAt(c, down.data())) / (2 * h);
            EXPECT_NEAR(difference, der, 1e-6 * (1 + std::fabs(der))) << c.name << " " << p;
        }
    }
}

TEST(GridInterpolation, ChecksInTheirOrder)
{
    const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 2, 3};
    EXPECT_TRAP("Arguments to Interpolate1 must be vectors.", Interpolate1(0.5, x, 2, 2, y, 4, 1));
    EXPECT_TRAP("Arguments to Interpolate1 must be vectors.", Interpolate1(0.5, x, 4, 1, y, 2, 2));
    EXPECT_TRAP("The x and y vectors must have the same length in Interpolate1.",
                Interpolate1(0.5, x, 3, 1, y, 1, 4));
    EXPECT_TRAP("The x and y vectors must not be empty in Interpolate1.",
                Interpolate1(0.5, x, 0, 1, y, 1, 1));
    double value = 1, der = 1;
    EXPECT_TRAP("The x and y vectors must have the same length in Interpolate1.",
                Interpolate1Der(&value, &der, 0.5, x, 3, 1, y, 4, 1, 1.0));
    EXPECT_EQ(0.0, value);
    EXPECT_EQ(0.0, der);

    const double dims[] = {3, 3}, grid[] = {0, 1, 2, 0, 2, 4};
    const double table[] = {0, 5, 15, 3, 10, 20, 6, 15, 25}, u[] = {0.5, 1};
    EXPECT_TRAP("Arguments to Interpolate must be vectors.",
                Interpolate(dims, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 2));
    EXPECT_TRAP("Arguments to Interpolate must be vectors.",
                Interpolate(dims, 2, 2, grid, 6, 1, table, 9, 1, u, 2, 1));
    EXPECT_TRAP("The size of the argument vector is not the same as\n"
                "  the dimension vector of a table.",
                Interpolate(dims, 2, 1, grid, 6, 1, table, 9, 1, u, 1, 1));
    EXPECT_TRAP("Arguments to Interpolate must not be empty.",
                Interpolate(dims, 1, 0, grid, 6, 1, table, 9, 1, u, 1, 0));
    const double fractional[] = {2.5, 3}, zero[] = {0, 3}, nan[] = {kNaN, 3};
    EXPECT_TRAP("The dimension vector of a table must only contain integers.",
                Interpolate(fractional, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1));
    EXPECT_TRAP("The dimension vector of a table must only contain integers.",
                Interpolate(nan, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1));
    EXPECT_TRAP("The dimension vector of a table must only contain positive integers.",
                Interpolate(zero, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1));
    // Grid and values both wrong: the grid is reported.
    EXPECT_TRAP("The size of the grid vector is not consistent with\n"
                "  information in the dimension vector of a table.",
                Interpolate(dims, 2, 1, grid, 5, 1, table, 8, 1, u, 2, 1));
    EXPECT_TRAP("The size of the table value vector is not\n"
                "  consistent with information in the dimension vector.",
                Interpolate(dims, 2, 1, grid, 6, 1, table, 8, 1, u, 2, 1));
    // Entries far beyond the vectors fail the count checks, without overflow.
    const double huge[] = {4e9, 4e9}, inf[] = {std::numeric_limits<double>::infinity(), 3};
    EXPECT_TRAP("The size of the grid vector is not consistent with\n"
                "  information in the dimension vector of a table.",
                Interpolate(huge, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1));
    EXPECT_TRAP("The size of the grid vector is not consistent with\n"
                "  information in the dimension vector of a table.",
                Interpolate(inf, 2, 1, grid, 6, 1, table, 9, 1, u, 2, 1));
    const double wide[] = {3, 2};
    const double wideGrid[] = {0, 1, 2, 0, 1};
    EXPECT_TRAP("The size of the table value vector is not\n"
                "  consistent with information in the dimension vector.",
                Interpolate(wide, 2, 1, wideGrid, 5, 1, table, 9, 1, u, 2, 1));
}

}  // namespace
