// Evaluation of 1-D and 2-D tables: the documented values, the checks,
// linear tables against scipy, the 1-D spline against Akima's method inside
// and its virtual-knot continuation outside, and the hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "table_data.h"
#include "table_test_support.h"
#include "tables/akima_spline.h"
#include "tables/table_evaluation.h"
#include "tables/table_registry.h"
#include "tables/time_tables.h"

namespace {

struct LinearCase {
    const char* name;
    std::vector<double> x, ordinates, u, expected;  // ordinates: column 2, then column 3
};
const LinearCase kLinearCases[] = {
#include "fixtures/table_linear_cases.inc"
};

struct SplineCase {
    const char* name;
    std::vector<double> x, y, u, values, slopes;
};
const SplineCase kSplineCases[] = {
#include "fixtures/table_spline_cases.inc"
};

struct GridCase {
    const char* name;
    std::vector<double> X, Y, Z, u, expected;  // Z row by row; u as (u1, u2) pairs
};
const GridCase kGridCases[] = {
#include "fixtures/table_grid_cases.inc"
};

class TableEvaluation : public ::testing::Test {
protected:
    void SetUp() override { qrvTableReset(); }
    void TearDown() override { qrvTableReset(); }

    static double add(int nipo, int nipoType, const TableData& t)
    {
        return addTable(nipo, nipoType, t);
    }
    // The registry points to the numbers: a temporary would dangle.
    static double add(int nipo, int nipoType, const TableData&& t) = delete;
    static double addUser(int nipo, int nipoType, const char* name)
    {
        double id = -1;
        const Trapped trapped =
            runTrapped([&] { id = qrvTableInit(nipo, nipoType, name, nullptr, nullptr, 0, 0, 0); });
        EXPECT_FALSE(trapped.trapped) << trapped.message;
        return id;
    }
};

TEST_F(TableEvaluation, UserTableValues)
{
    const double spline = addUser(1, 1, "TestTable_1"), linear = addUser(1, 0, "TestTable_1");
    // y = x^2 on an even grid: the spline reproduces it inside and out.
    for (double u : {2.5, -1.0, 6.0, 0.0, 5.0, 0.3, -7.0, 12.0})
        EXPECT_NEAR(u * u, qrvTableValue1D(spline, 2, u), 1e-12 * (1 + u * u)) << u;
    EXPECT_NEAR(5.0, qrvTableDer1D(spline, 2, 2.5, 1.0), 1e-12);
    EXPECT_NEAR(-3.0, qrvTableDer1D(spline, 2, -1.0, 1.5), 1e-12);
    EXPECT_EQ(6.5, qrvTableValue1D(linear, 2, 2.5));
    EXPECT_EQ(-1.0, qrvTableValue1D(linear, 2, -1.0));
    EXPECT_EQ(34.0, qrvTableValue1D(linear, 2, 6.0));
    EXPECT_EQ(18.0, qrvTableDer1D(linear, 2, 6.0, 2.0));

    const double t2s = addUser(1, 1, "TestTable_2"), t2l = addUser(1, 0, "TestTable_2");
    EXPECT_NEAR(0.75, qrvTableValue1D(t2s, 3, 1.5), 1e-15);
    EXPECT_EQ(0.75, qrvTableValue1D(t2l, 3.4, 1.5));
    EXPECT_EQ(3.0, qrvTableValue1D(t2l, 2, 1.5));
    for (double column : {1.0, 4.0, 1.49})
        EXPECT_TRAP("Table \"TestTable_2(4,3)\" is used for 1D-interpolation\n"
                    "in column " +
                        std::to_string(qrvTableNearestInt(column)) + ", which is out of range.\n",
                    qrvTableValue1D(t2l, column, 1.5));

    const double t3 = addUser(2, 0, "TestTable_3");
    EXPECT_EQ(4.5, qrvTableValue2D(t3, 0.5, 1));
    EXPECT_EQ(15.0, qrvTableValue2D(t3, -1, 5));
    EXPECT_EQ(10.0, qrvTableValue2D(t3, 1, 2));
    // On the cell [0, 1] x [0, 2] with corners 0, 5 / 3, 10.
    EXPECT_EQ(4.0, qrvTableDer2D(t3, 0.5, 1, 1, 0));
    EXPECT_EQ(3.0, qrvTableDer2D(t3, 0.5, 1, 0, 1));
}

TEST_F(TableEvaluation, KindAndIdChecks)
{
    const double t1 = addUser(1, 0, "TestTable_1"), t3 = addUser(2, 1, "TestTable_3");
    const TableData times = lineTable({0, 1, 2}, {{0, 10, 20}}, 0);
    const double tt = add(0, 0, times);
    EXPECT_TRAP("Table \"TestTable_3(4,4)\" is not defined for 1D-interpolation\n"
                "(table defined for 2D-interpolation).\n",
                qrvTableValue1D(t3, 2, 0.5));
    EXPECT_TRAP("Table \"NoName(3,2)\" is not defined for 1D-interpolation\n"
                "(table defined for 0D-interpolation).\n",
                qrvTableDer1D(tt, 2, 0.5, 1));
    EXPECT_TRAP("Table \"TestTable_1(6,2)\" is not defined for 2D-interpolation\n"
                "(table defined for 1D-interpolation).\n",
                qrvTableDer2D(t1, 2, 0.5, 1, 1));
    EXPECT_TRAP("ID (= -1) of a table is not in the range 0 .. 2\n", qrvTableValue1D(-1, 2, 0));
    EXPECT_TRAP("ID (= 3) of a table is not in the range 0 .. 2\n", qrvTableValue2D(3, 0, 0));
}

TEST_F(TableEvaluation, SingleValuesAndDegenerateGrids)
{
    const TableData row = lineTable({4}, {{-3}, {8}}, 0);
    for (int nipoType : {0, 1}) {
        const double id = add(1, nipoType, row);
        for (double u : {-10.0, 4.0, 9.0}) {
            EXPECT_EQ(8.0, qrvTableValue1D(id, 3, u));
            EXPECT_EQ(0.0, qrvTableDer1D(id, 2, u, 5.0));
        }
    }
    const TableData single = gridTable({1}, {2}, {7}, 1);
    for (int nipoType : {0, 1}) {
        const double id = add(2, nipoType, single);
        EXPECT_EQ(7.0, qrvTableValue2D(id, -4, 9));
        EXPECT_EQ(0.0, qrvTableDer2D(id, -4, 9, 1, 1));
    }
    const TableData oneRow = gridTable({1}, {0, 2, 3}, {5, 9, 3}, 0);
    const TableData oneColumn = gridTable({0, 2, 3}, {1}, {5, 9, 3}, 1);
    const double rowSpline = add(2, 1, oneRow), columnSpline = add(2, 1, oneColumn);
    EXPECT_TRAP("Number of x values <= 1", qrvTableValue2D(rowSpline, 1, 1));
    EXPECT_TRAP("Number of y values <= 1", qrvTableDer2D(columnSpline, 1, 1, 1, 1));

    // Linear tables of one row or column of values are 1-D in the other
    // input, constant along the degenerate one.
    const double rowLinear = add(2, 0, oneRow), columnLinear = add(2, 0, oneColumn);
    struct Case {
        double u, value, slope;
    } cases[] = {{1, 7, 2}, {2.5, 6, -6}, {-1, 3, 2}, {4, -3, -6}, {2, 9, -6}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, qrvTableValue2D(rowLinear, 100.0, c.u)) << c.u;
        EXPECT_EQ(c.value, qrvTableValue2D(columnLinear, c.u, -100.0)) << c.u;
        EXPECT_EQ(c.slope * 0.5, qrvTableDer2D(rowLinear, 3.0, c.u, 7.0, 0.5)) << c.u;
        EXPECT_EQ(c.slope * 0.5, qrvTableDer2D(columnLinear, c.u, 3.0, 0.5, 7.0)) << c.u;
    }
}

TEST_F(TableEvaluation, LinearTablesMatchScipy)
{
    for (const LinearCase& c : kLinearCases) {
        const std::size_t n = c.x.size();
        const std::vector<double> y2(c.ordinates.begin(), c.ordinates.begin() + n);
        const std::vector<double> y3(c.ordinates.begin() + n, c.ordinates.end());
        const TableData rows = lineTable(c.x, {y2, y3}, 0), columns = lineTable(c.x, {y2, y3}, 1);
        const double a = add(1, 0, rows), b = add(1, 0, columns);
        for (int column = 2; column <= 3; ++column)
            for (std::size_t k = 0; k < c.u.size(); ++k) {
                const double expected = c.expected[(column - 2) * c.u.size() + k];
                const double value = qrvTableValue1D(a, column, c.u[k]);
                EXPECT_LE(relativeError(value, expected), 1e-13) << c.name << " u=" << c.u[k];
                EXPECT_EQ(value, qrvTableValue1D(b, column, c.u[k]));
                // The derivative is the slope of the interval in use.
                const int i = qrvTables[static_cast<int>(a)].hint[0];
                const std::vector<double>& y = column == 2 ? y2 : y3;
                EXPECT_EQ((y[i] - y[i - 1]) / (c.x[i] - c.x[i - 1]) * 3.0,
                          qrvTableDer1D(a, column, c.u[k], 3.0));
            }
    }
}

TEST_F(TableEvaluation, LinearSlopeOnAnAbscissaComesFromTheSideOfTheLastCall)
{
    const TableData t = lineTable({0, 1, 3}, {{0, 2, 3}}, 0);
    const double id = add(1, 0, t);
    EXPECT_EQ(1.0, qrvTableValue1D(id, 2, 0.5));
    EXPECT_EQ(2.0, qrvTableDer1D(id, 2, 1.0, 1.0));  // from the left
    EXPECT_EQ(2.75, qrvTableValue1D(id, 2, 2.5));    // moves right
    EXPECT_EQ(0.5, qrvTableDer1D(id, 2, 1.0, 1.0));  // from the right
    EXPECT_EQ(2.0, qrvTableValue1D(id, 2, 1.0));
}

TEST_F(TableEvaluation, SplineMatchesAkimaInsideAndItsVirtualKnotsOutside)
{
    for (const SplineCase& c : kSplineCases) {
        const TableData rows = lineTable(c.x, {c.y}, 0), columns = lineTable(c.x, {c.y}, 1);
        const double a = add(1, 1, rows), b = add(1, 1, columns);
        double scale = 1.0, slopeScale = 1.0;
        for (double v : c.values) scale = std::max(scale, std::fabs(v));
        for (double v : c.y) scale = std::max(scale, std::fabs(v));
        for (double v : c.slopes) slopeScale = std::max(slopeScale, std::fabs(v));
        for (std::size_t k = 0; k < c.u.size(); ++k) {
            // Relative to the size of the table's values: near a zero of the
            // spline its terms cancel.
            const double value = qrvTableValue1D(a, 2, c.u[k]);
            EXPECT_LE(std::fabs(value - c.values[k]), 1e-12 * scale) << c.name << " u=" << c.u[k];
            EXPECT_LE(std::fabs(qrvTableDer1D(a, 2, c.u[k], 1.0) - c.slopes[k]), 1e-12 * slopeScale)
                << c.name << " u=" << c.u[k];
            EXPECT_EQ(value, qrvTableValue1D(b, 2, c.u[k]));
        }
    }
}

TEST_F(TableEvaluation, SplineIsC1AtEveryAbscissa)
{
    for (const SplineCase& c : kSplineCases) {
        const TableData t = lineTable(c.x, {c.y}, 0);
        const int n = t.nrow;
        for (int r = 1; r <= n; ++r) {
            // The cubic of the interval ending at x(r) against the one
            // starting there (the virtual ones at the ends), at x(r).
            double left[4], right[4];
            const double xl = qrvTableSplineCoefficients(left, t.numbers.data(), r, 2, 0, n, 2);
            const double xr =
                qrvTableSplineCoefficients(right, t.numbers.data(), r + 1, 2, 0, n, 2);
            const double s = c.x[r - 1] - xl, z = c.x[r - 1] - xr;
            const double vl = left[0] + s * (left[1] + s * (left[2] + s * left[3]));
            const double vr = right[0] + z * (right[1] + z * (right[2] + z * right[3]));
            const double dl = left[1] + 2 * left[2] * s + 3 * left[3] * s * s;
            const double dr = right[1] + 2 * right[2] * z + 3 * right[3] * z * z;
            EXPECT_LE(relativeError(vl, c.y[r - 1]), 1e-12) << c.name << " r=" << r;
            EXPECT_EQ(c.y[r - 1], vr) << c.name << " r=" << r;
            EXPECT_LE(relativeError(dl, dr), 1e-12) << c.name << " r=" << r;
        }
    }
}

TEST_F(TableEvaluation, HintsNeverChangeAValue)
{
    const SplineCase& c = kSplineCases[std::size(kSplineCases) / 2];
    const TableData t = lineTable(c.x, {c.y}, 0);
    const TableData g = gridTable(kGridCases[1].X, kGridCases[1].Y, kGridCases[1].Z, 0);
    const double spline = add(1, 1, t), linear = add(1, 0, t);
    const double grid = add(2, 0, g), gridSpline = add(2, 1, g);

    // Points inside, outside and on every abscissa, in three orders.
    std::vector<double> u(c.u);
    u.insert(u.end(), c.x.begin(), c.x.end());
    std::vector<double> v(kGridCases[1].X);
    v.insert(v.end(), kGridCases[1].Y.begin(), kGridCases[1].Y.end());
    v.insert(v.end(), {-9.0, 0.1, 9.0});
    auto firstPass = [&](double x, double w, double* out) {
        out[0] = qrvTableValue1D(spline, 2, x);
        out[1] = qrvTableDer1D(spline, 2, x, 1.0);
        out[2] = qrvTableValue1D(linear, 2, x);
        out[3] = qrvTableValue2D(grid, x, w);
        out[4] = qrvTableValue2D(gridSpline, x, w);
        out[5] = qrvTableDer2D(gridSpline, x, w, 0.3, -0.7);
    };
    std::vector<std::array<double, 6>> reference(u.size() * v.size());
    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (std::size_t a = 0; a < u.size(); ++a)
        for (std::size_t b = 0; b < v.size(); ++b) order.push_back({a, b});
    std::sort(order.begin(), order.end(), [&](auto p, auto q) { return u[p.first] < u[q.first]; });
    for (auto [a, b] : order) firstPass(u[a], v[b], reference[a * v.size() + b].data());
    std::reverse(order.begin(), order.end());
    std::mt19937 shuffle(7);
    for (int round = 0; round < 2; ++round) {
        for (auto [a, b] : order) {
            std::array<double, 6> again;
            firstPass(u[a], v[b], again.data());
            const auto& ref = reference[a * v.size() + b];
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(ref[k], again[k]) << "u=" << u[a] << " v=" << v[b] << " k=" << k;
        }
        std::shuffle(order.begin(), order.end(), shuffle);
    }
}

TEST_F(TableEvaluation, TwoInputLinearTablesMatchScipy)
{
    for (const GridCase& c : kGridCases) {
        const TableData rows = gridTable(c.X, c.Y, c.Z, 0), columns = gridTable(c.X, c.Y, c.Z, 1);
        const double a = add(2, 0, rows), b = add(2, 0, columns);
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const double u1 = c.u[2 * k], u2 = c.u[2 * k + 1];
            const double value = qrvTableValue2D(a, u1, u2);
            EXPECT_LE(relativeError(value, c.expected[k]), 1e-13) << c.name << " " << k;
            EXPECT_EQ(value, qrvTableValue2D(b, u1, u2));
            const double h = 1e-6, du1 = 0.8, du2 = -1.3;
            const double difference = (qrvTableValue2D(a, u1 + h * du1, u2 + h * du2) -
                                       qrvTableValue2D(a, u1 - h * du1, u2 - h * du2)) /
                                      (2 * h);
            EXPECT_NEAR(difference, qrvTableDer2D(a, u1, u2, du1, du2), 1e-6) << c.name << " " << k;
        }
    }
}

// Small integers on axes of short binary fractions keep every value and
// slope below exact in double, so a grid value must come out as the number
// stored, whichever side the last evaluation left the interval search on:
// from below the abscissa ends its interval, from above it starts one.
TEST_F(TableEvaluation, LinearTablesAreExactOnGridValuesReachedFromEitherSide)
{
    const std::vector<double> X = {0, 1, 3, 4}, Y = {-2, 0, 0.5, 2};
    const std::vector<double> Z = {3, -1, 4, 1, 5, 9, -2, 6, -5, 3, 5, 8, 9, -7, 9, 3};
    const int n = 4;
    auto z = [&](int p, int q) { return Z[p * n + q]; };
    // The interval [k, k + 1] (from 0) that a search coming from below (side
    // -1) or from above (+1) keeps for abscissa k: the one on that side, the
    // edge interval at the ends.
    auto interval = [&](int k, int side) { return std::clamp(side < 0 ? k - 1 : k, 0, n - 2); };
    const double du1 = 2, du2 = 3, step = 0.25;
    for (int colWise : {0, 1}) {
        const TableData g = gridTable(X, Y, Z, colWise);
        const double id = add(2, 0, g);
        for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q)
                for (int s1 : {-1, 1})
                    for (int s2 : {-1, 1}) {
                        const int i = interval(p, s1), j = interval(q, s2);
                        // On the lines through the node, a quarter into the
                        // interval on the side of the approach.
                        const double u1 = X[i] + 0.25 * (X[i + 1] - X[i]);
                        const double u2 = Y[j] + 0.25 * (Y[j + 1] - Y[j]);
                        auto approach = [&] {
                            qrvTableValue2D(id, X[p] + s1 * step, Y[q] + s2 * step);
                        };
                        SCOPED_TRACE(::testing::Message() << "colWise " << colWise << " node ("
                                                          << p << "," << q << ") from (" << s1
                                                          << "," << s2 << ")");
                        approach();
                        EXPECT_EQ(z(p, q), qrvTableValue2D(id, X[p], Y[q]));
                        approach();
                        EXPECT_EQ(z(p, j) + (z(p, j + 1) - z(p, j)) * 0.25,
                                  qrvTableValue2D(id, X[p], u2));
                        approach();
                        EXPECT_EQ(z(i, q) + (z(i + 1, q) - z(i, q)) * 0.25,
                                  qrvTableValue2D(id, u1, Y[q]));
                        // The slope along each input is its interval's on the
                        // side of the approach.
                        approach();
                        EXPECT_EQ((z(i + 1, q) - z(i, q)) * du1 / (X[i + 1] - X[i]),
                                  qrvTableDer2D(id, X[p], Y[q], du1, 0));
                        approach();
                        EXPECT_EQ((z(p, j + 1) - z(p, j)) * du2 / (Y[j + 1] - Y[j]),
                                  qrvTableDer2D(id, X[p], Y[q], 0, du2));
                    }
    }

    // Lines: a 1-D table, and 2-D tables of one row or one column of values.
    const std::vector<double> x = X, y = {3, -1, 4, 1};
    const TableData line = lineTable(x, {y}, 0);
    const TableData oneRow = gridTable({5}, x, y, 1), oneColumn = gridTable(x, {5}, y, 0);
    const double lineId = add(1, 0, line), rowId = add(2, 0, oneRow),
                 columnId = add(2, 0, oneColumn);
    for (int k = 0; k < n; ++k)
        for (int side : {-1, 1}) {
            const int i = interval(k, side);
            const double slope = (y[i + 1] - y[i]) * du1 / (x[i + 1] - x[i]);
            const double near = x[k] + side * step;
            SCOPED_TRACE(::testing::Message() << "abscissa " << k << " from " << side);
            qrvTableValue1D(lineId, 2, near);
            EXPECT_EQ(y[k], qrvTableValue1D(lineId, 2, x[k]));
            qrvTableValue1D(lineId, 2, near);
            EXPECT_EQ(slope, qrvTableDer1D(lineId, 2, x[k], du1));
            qrvTableValue2D(rowId, 0, near);
            EXPECT_EQ(y[k], qrvTableValue2D(rowId, 7, x[k]));
            qrvTableValue2D(rowId, 0, near);
            EXPECT_EQ(slope, qrvTableDer2D(rowId, 7, x[k], 1, du1));
            qrvTableValue2D(columnId, near, 0);
            EXPECT_EQ(y[k], qrvTableValue2D(columnId, x[k], 7));
            qrvTableValue2D(columnId, near, 0);
            EXPECT_EQ(slope, qrvTableDer2D(columnId, x[k], 7, du1, 1));
        }
}

// Decimal data, where the blend of an interval taken to its far end,
// z0 + (z1 - z0) * 1, rounds away from z1 (0.7 + (0.1 - 0.7) is not 0.1): an
// abscissa reached from below, the far end of its interval, still gives the
// value stored there, as the interval above it does.
TEST_F(TableEvaluation, DecimalValuesAreExactOnTheFarEndOfTheirInterval)
{
    ASSERT_NE(0.7 + (0.1 - 0.7) * 1.0, 0.1);
    ASSERT_NE((-0.3 - 0.1) * (0.3 - 0.0) / (0.3 - 0.0) + 0.1, -0.3);
    const std::vector<double> x = {0.0, 0.3, 0.7, 1.1}, y = {0.1, -0.3, 0.7, 0.1};
    const std::vector<double> Z = {0.7, 0.1, 0.15, 0.1, -0.3, 0.001, 0.2, 0.001, 3.7};
    const std::vector<double> X = {0.0, 0.3, 0.7};
    const TableData line = lineTable(x, {y}, 0);
    const double lineId = add(1, 0, line);
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        qrvTableValue1D(lineId, 2, x[k] - 0.05);
        EXPECT_EQ(y[k], qrvTableValue1D(lineId, 2, x[k]));
    }
    for (int colWise : {0, 1}) {
        const TableData grid = gridTable(X, X, Z, colWise);
        const double id = add(2, 0, grid);
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
                SCOPED_TRACE(::testing::Message() << "colWise " << colWise << " node (" << p << ","
                                                  << q << ")");
                qrvTableValue2D(id, X[p] - 0.05, X[q] - 0.05);
                EXPECT_EQ(Z[p * 3 + q], qrvTableValue2D(id, X[p], X[q]));
            }
    }
}

TEST_F(TableEvaluation, AbscissaeChangedAfterRegistrationAreReported)
{
    // The search starts where the last call left it: on [x(2), x(3)].
    TableData t = lineTable({0, 1, 2, 3}, {{0, 1, 2, 3}}, 0);
    const double id = add(1, 0, t);
    EXPECT_EQ(1.5, qrvTableValue1D(id, 2, 1.5));
    t.numbers[2 * 2] = 1.0;  // x(3) := x(2)
    EXPECT_TRAP("The values of the first column of table \"NoName(4,2)\" are\n"
                "NOT STRICT monotonically increasing because\n"
                "   NoName(2,1) (=1.000000e+00) >=\n"
                "   NoName(3,1) (=1.000000e+00).\n",
                qrvTableValue1D(id, 2, 1.0));
    TableData g = gridTable({0, 1, 2}, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    const double gid = add(2, 0, g);
    EXPECT_EQ(0.0, qrvTableValue2D(gid, 0.5, 0.5));
    g.numbers[2] = 0.0;  // Y(2) := Y(1)
    EXPECT_TRAP("The values of the first row of table \"NoName(4,4)\" are\n"
                "NOT STRICT monotonically increasing because\n"
                "   NoName(1,2) (=0.000000e+00) >=\n"
                "   NoName(1,3) (=0.000000e+00).\n",
                qrvTableValue2D(gid, 0.5, 0.0));
}

}  // namespace
