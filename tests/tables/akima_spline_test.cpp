// The bivariate spline of 2-D tables, by its properties: separable data give
// the sums of the 1-D spline (scipy's Akima inside, the virtual knots
// outside), low-degree polynomials are reproduced, transposing the table
// transposes the result, and value and slope are continuous across every
// cell edge, the grid's edges included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "table_data.h"
#include "table_test_support.h"
#include "tables/akima_spline.h"
#include "tables/table_evaluation.h"
#include "tables/table_registry.h"

namespace {

// One fixture row: f holds one value per abscissa in X and g one per abscissa in Y. expected has
// one entry per pair in u, so u is twice as long as expected.
struct SeparableCase {
    const char* name;
    std::vector<double> X, Y, f, g, u, expected;  // u as (u1, u2) pairs
};
const SeparableCase kSeparableCases[] = {
#include "fixtures/table_separable_cases.inc"
};

// Strictly increasing axis whose gaps vary between 0.3 and 1.7, so no two abscissae coincide or
// crowd together. It draws n - 1 numbers from rng, so adding or moving a call changes the data
// drawn after it in the same test.
std::vector<double> unevenAxis(std::mt19937& rng, int n, double start)
{
    std::uniform_real_distribution<double> step(0.3, 1.7);
    std::vector<double> x{start};
    for (int k = 1; k < n; ++k) x.push_back(x.back() + step(rng));
    return x;
}

// Each abscissa is computed from its index instead of by repeated addition, so rounding does not
// pile up: evenAxis(5, -1.0, 0.5) gives -1, -0.5, 0, 0.5, 1.
std::vector<double> evenAxis(int n, double start, double h)
{
    std::vector<double> x;
    for (int k = 0; k < n; ++k) x.push_back(start + h * k);
    return x;
}

// Evaluates f on the grid with y running fastest, so the value at X[i], Y[j] lands at Z[i *
// Y.size() + j]. The tests that build Z or index it by hand keep to the same order.
template <typename F>
std::vector<double> sample(const std::vector<double>& X, const std::vector<double>& Y, F f)
{
    std::vector<double> Z;
    for (double x : X)
        for (double y : Y) Z.push_back(f(x, y));
    return Z;
}

// Points inside the grid, beyond each edge and beyond two edges at once.
std::vector<std::pair<double, double>> points(const std::vector<double>& X,
                                              const std::vector<double>& Y, std::mt19937& rng,
                                              bool outside)
{
    const double sx = X.back() - X.front(), sy = Y.back() - Y.front();
    // Fractions of the axis span. With outside set, an axis from 0 to 10 is drawn from -6 to 16,
    // so the outer cells get a fair share of the points; otherwise the draws stay between the
    // first and last abscissa.
    const double lo = outside ? -0.6 : 0.0, hi = outside ? 1.6 : 1.0;
    std::uniform_real_distribution<double> a(X.front() + lo * sx, X.front() + hi * sx);
    std::uniform_real_distribution<double> b(Y.front() + lo * sy, Y.front() + hi * sy);
    std::vector<std::pair<double, double>> p;
    for (int k = 0; k < 60; ++k) p.push_back({a(rng), b(rng)});
    return p;
}

// Largest magnitude in v, but at least 1, so that a tolerance multiplied by it does not shrink
// towards zero for small data.
double scaleOf(const std::vector<double>& v)
{
    double s = 1.0;
    for (double x : v) s = std::max(s, std::fabs(x));
    return s;
}

// The table registry is reset on both sides of a test, so ids and tables do not carry over.
// GoogleTest builds a new fixture object per test, which restarts rng from the same seed: a test's
// data do not depend on which tests ran before it.
class BivariateSpline : public ::testing::Test {
protected:
    void SetUp() override { qrvTableReset(); }
    void TearDown() override { qrvTableReset(); }
    std::mt19937 rng{20261231};
};

TEST_F(BivariateSpline, SeparableDataGiveTheSumsOfTheOneInputSpline)
{
    for (const SeparableCase& c : kSeparableCases) {
        std::vector<double> Z;
        for (double fx : c.f)
            for (double gy : c.g) Z.push_back(fx + gy);
        // The same grid and values, built with the two settings of gridTable's last argument.
        const TableData rows = gridTable(c.X, c.Y, Z, 0), columns = gridTable(c.X, c.Y, Z, 1);
        const double a = addTable(2, 1, rows), b = addTable(2, 1, columns);
        const double scale = scaleOf(c.expected) + scaleOf(Z);
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const double value = qrvTableValue2D(a, c.u[2 * k], c.u[2 * k + 1]);
            EXPECT_LE(std::fabs(value - c.expected[k]), 1e-12 * scale)
                << c.name << " (" << c.u[2 * k] << ", " << c.u[2 * k + 1] << ")";
            // Compared exactly, not within a tolerance: the layout of the table may not change
            // even the last bit of the result.
            EXPECT_EQ(value, qrvTableValue2D(b, c.u[2 * k], c.u[2 * k + 1]));
        }
    }
}

TEST_F(BivariateSpline, ConstantAlongOneInputIsTheOneInputSpline)
{
    for (int n : {3, 4, 6}) {
        const std::vector<double> X = unevenAxis(rng, n, -1.0), Y = unevenAxis(rng, 5, 2.0);
        std::uniform_real_distribution<double> v(-3, 3);
        std::vector<double> f(n);
        for (double& x : f) x = v(rng);
        // Looks the abscissa up by exact comparison. This works because sample passes the elements
        // of X unchanged; a value not in X would index past the end of f.
        auto fOf = [&](double x) { return f[std::find(X.begin(), X.end(), x) - X.begin()]; };
        const TableData xTable =
            gridTable(X, Y, sample(X, Y, [&](double x, double) { return fOf(x); }), 0);
        const TableData yTable =
            gridTable(Y, X, sample(Y, X, [&](double, double y) { return fOf(y); }), 0);
        const TableData lTable = lineTable(X, {f}, 0);
        const double alongX = addTable(2, 1, xTable), alongY = addTable(2, 1, yTable);
        const double line = addTable(1, 1, lTable);
        for (auto [u1, u2] : points(X, Y, rng, true)) {
            const double expected = qrvTableValue1D(line, 2, u1);
            EXPECT_NEAR(expected, qrvTableValue2D(alongX, u1, u2), 1e-12 * scaleOf(f)) << u1;
            EXPECT_NEAR(expected, qrvTableValue2D(alongY, u2, u1), 1e-12 * scaleOf(f)) << u1;
            // The table is constant along u2, so the rate of 5.0 given for that input must add
            // nothing to the slope.
            EXPECT_NEAR(qrvTableDer1D(line, 2, u1, 0.7), qrvTableDer2D(alongX, u1, u2, 0.7, 5.0),
                        1e-11 * scaleOf(f));
        }
    }
}

TEST_F(BivariateSpline, PolynomialsItReproduces)
{
    auto bilinear = [](double x, double y) { return 1.5 - 2 * x + 0.75 * y + 0.5 * x * y; };
    auto quadratic = [](double x, double y) { return x * x + 3 * y * y + 2 * x * y - y; };
    // The unary plus turns a lambda without captures into a plain function pointer, which is what
    // f stores; a lambda that captures would not fit here.
    struct Case {
        const char* name;
        bool even, outside;
        double (*f)(double, double);
    } cases[] = {
        {"bilinear, uneven grid, inside", false, false, +bilinear},
        {"bilinear, even grid, outside", true, true, +bilinear},
        {"x^2", true, true, +[](double x, double) { return x * x; }},
        {"y^2", true, true, +[](double, double y) { return y * y; }},
        {"x^2 + 3 y^2 + 2 x y - y", true, true, +quadratic},
    };
    for (const Case& c : cases) {
        const std::vector<double> X = c.even ? evenAxis(5, -1.0, 0.5) : unevenAxis(rng, 5, -1.0);
        const std::vector<double> Y = c.even ? evenAxis(4, 0.5, 0.75) : unevenAxis(rng, 6, 0.5);
        const TableData t = gridTable(X, Y, sample(X, Y, c.f), 0);
        const double id = addTable(2, 1, t);
        for (auto [u1, u2] : points(X, Y, rng, c.outside)) {
            const double expected = c.f(u1, u2);
            EXPECT_NEAR(expected, qrvTableValue2D(id, u1, u2), 1e-12 * (1 + std::fabs(expected)))
                << c.name << " (" << u1 << ", " << u2 << ")";
            const double h = 1e-5;
            // Central difference along the direction (1, -2), the same rates as passed to
            // qrvTableDer2D below. For polynomials of degree two it is exact apart from rounding:
            // x * x gives ((u1 + h)^2 - (u1 - h)^2) / (2h) = 2 u1.
            const double slope = (c.f(u1 + h, u2 - 2 * h) - c.f(u1 - h, u2 + 2 * h)) / (2 * h);
            EXPECT_NEAR(slope, qrvTableDer2D(id, u1, u2, 1.0, -2.0), 1e-7 * (1 + std::fabs(slope)))
                << c.name;
        }
    }
}

TEST_F(BivariateSpline, TransposingTheTableTransposesTheResult)
{
    const std::vector<double> X = unevenAxis(rng, 6, 0.0), Y = unevenAxis(rng, 4, -2.0);
    std::uniform_real_distribution<double> v(-3, 3);
    std::vector<double> Z(X.size() * Y.size()), T(Z.size());
    for (double& z : Z) z = v(rng);
    // Swaps the roles of row and column. With 6 abscissae in X and 4 in Y, the value at i = 2, j =
    // 1 moves from Z[9] to T[8].
    for (std::size_t i = 0; i < X.size(); ++i)
        for (std::size_t j = 0; j < Y.size(); ++j) T[j * X.size() + i] = Z[i * Y.size() + j];
    // The transposed grid also takes the other layout setting, so this test covers both changes
    // together.
    const TableData forward = gridTable(X, Y, Z, 0), transposed = gridTable(Y, X, T, 1);
    const double a = addTable(2, 1, forward), b = addTable(2, 1, transposed);
    for (auto [u1, u2] : points(X, Y, rng, true)) {
        EXPECT_NEAR(qrvTableValue2D(a, u1, u2), qrvTableValue2D(b, u2, u1), 1e-12 * 3 * scaleOf(Z));
        // The rates swap along with the inputs: 0.3 belongs to the X input and 1.1 to the Y input
        // in both calls.
        EXPECT_NEAR(qrvTableDer2D(a, u1, u2, 0.3, 1.1), qrvTableDer2D(b, u2, u1, 1.1, 0.3),
                    1e-11 * 3 * scaleOf(Z));
    }
}

TEST_F(BivariateSpline, DerivativesMatchDifferences)
{
    const std::vector<double> X = unevenAxis(rng, 5, 0.0), Y = unevenAxis(rng, 7, 1.0);
    std::uniform_real_distribution<double> v(-3, 3);
    std::vector<double> Z(X.size() * Y.size());
    for (double& z : Z) z = v(rng);
    const TableData t = gridTable(X, Y, Z, 0);
    const double id = addTable(2, 1, t);
    for (auto [u1, u2] : points(X, Y, rng, true)) {
        const double h = 1e-6, du1 = -0.4, du2 = 1.3;
        // The points are random, so a difference may straddle a cell edge. Because the slope is
        // continuous there, that costs only an error of the order of h, which the tolerance allows
        // for.
        const double difference = (qrvTableValue2D(id, u1 + h * du1, u2 + h * du2) -
                                   qrvTableValue2D(id, u1 - h * du1, u2 - h * du2)) /
                                  (2 * h);
        EXPECT_NEAR(difference, qrvTableDer2D(id, u1, u2, du1, du2),
                    1e-6 * (1 + std::fabs(difference)))
            << "(" << u1 << ", " << u2 << ")";
    }
}

// The cells on either side of an abscissa agree there in value and in both
// partial derivatives. The cell indices are those of the evaluation: 2
// before the first abscissa, n + 1 beyond the last.
TEST_F(BivariateSpline, ValueAndSlopeAreContinuousAcrossEveryCellEdge)
{
    const std::vector<double> X = unevenAxis(rng, 5, 0.0), Y = unevenAxis(rng, 6, -1.0);
    std::uniform_real_distribution<double> v(-3, 3);
    std::vector<double> Z(X.size() * Y.size());
    for (double& z : Z) z = v(rng);
    const TableData t = gridTable(X, Y, Z, 0);
    const double scale = scaleOf(Z);

    // Cell index and a point of each cell along an axis, outer ones included.
    auto cells = [](const std::vector<double>& a) {
        // Five abscissae give the cells 2 to 7: 2 before the first, 3 to 6 between neighbours,
        // each with its midpoint, and 7 beyond the last.
        std::vector<std::pair<int, double>> c{{2, a.front() - 0.7}};
        for (std::size_t k = 1; k < a.size(); ++k) c.push_back({int(k) + 2, (a[k - 1] + a[k]) / 2});
        c.push_back({int(a.size()) + 2, a.back() + 0.9});
        return c;
    };
    // Calls the spline routine with a cell index chosen by the test, so that the same point on an
    // edge can be evaluated from either neighbouring cell. A lookup by table id takes no cell
    // index and could not be steered this way.
    auto eval = [&](int i, double u1, int j, double u2, int flag, double du1, double du2) {
        double r = 0.0;
        qrvTableSpline2D(i, u1, j, u2, t.numbers.data(), t.nrow, t.ncol, 0, &r, flag, du1, du2);
        return r;
    };
    for (auto [j, u2] : cells(Y))
        for (std::size_t r = 0; r < X.size(); ++r) {
            // Edge r separates cells r + 2 and r + 3. For r = 0 the left one is the outer cell
            // before the grid, and for the last r the right one is the outer cell beyond it.
            const int left = int(r) + 2, right = int(r) + 3;
            const double u1 = X[r];
            // The three combinations are the value, the slope along u1 and the slope along u2. The
            // slope along the edge is checked as well as the one across it.
            for (auto [flag, du1, du2] : {std::tuple{0, 0.0, 0.0}, {1, 1.0, 0.0}, {1, 0.0, 1.0}})
                EXPECT_NEAR(eval(left, u1, j, u2, flag, du1, du2),
                            eval(right, u1, j, u2, flag, du1, du2), 1e-11 * scale)
                    << "x edge " << r << ", row cell " << j << ", flag " << flag << du1;
        }
    // The same check with the axes exchanged: u1 stays inside a cell while u2 sits on an edge.
    for (auto [i, u1] : cells(X))
        for (std::size_t q = 0; q < Y.size(); ++q) {
            const int below = int(q) + 2, above = int(q) + 3;
            const double u2 = Y[q];
            for (auto [flag, du1, du2] : {std::tuple{0, 0.0, 0.0}, {1, 1.0, 0.0}, {1, 0.0, 1.0}})
                EXPECT_NEAR(eval(i, u1, below, u2, flag, du1, du2),
                            eval(i, u1, above, u2, flag, du1, du2), 1e-11 * scale)
                    << "y edge " << q << ", column cell " << i << ", flag " << flag << du1;
        }
}

TEST_F(BivariateSpline, TwoAbscissaeContinueTheirOnlyCell)
{
    // Linear along the input with two abscissae, any spline along the other.
    const std::vector<double> X = {1.0, 2.5}, Y = unevenAxis(rng, 5, 0.0);
    std::uniform_real_distribution<double> v(-3, 3);
    std::vector<double> g(Y.size());
    for (double& x : g) x = v(rng);
    std::vector<double> Z;
    // The rows are g - 2 at x = 1 and g - 5 at x = 2.5, a slope of -2 along u1 whatever u2 is.
    for (double x : X)
        for (double gy : g) Z.push_back(gy - 2.0 * x);
    const TableData t = gridTable(X, Y, Z, 0), l = lineTable(Y, {g}, 0);
    const double id = addTable(2, 1, t), line = addTable(1, 1, l);
    // Here u1 ranges from 0.1 to 3.4, so the straight line must also continue on both sides of the
    // single cell.
    for (auto [u1, u2] : points(X, Y, rng, true)) {
        EXPECT_NEAR(qrvTableValue1D(line, 2, u2) - 2.0 * u1, qrvTableValue2D(id, u1, u2),
                    1e-12 * (scaleOf(g) + std::fabs(u1)));
        // With a rate of 0 for u2 the spline along Y drops out, leaving the constant slope of the
        // line.
        EXPECT_NEAR(-2.0, qrvTableDer2D(id, u1, u2, 1.0, 0.0), 1e-12 * scaleOf(g));
    }
}

}  // namespace
