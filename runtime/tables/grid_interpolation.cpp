// Linear interpolation on vectors and grids passed as arrays.
#include "grid_interpolation.h"

#include <climits>
#include <cmath>

#include "core/console.h"

namespace {

bool isVector(int rows, int cols) { return rows == 1 || cols == 1; }

// A vector's length as its row and column counts describe it, and the number
// of elements it really holds (which is smaller for an empty vector).
int vectorLength(int rows, int cols) { return rows > 1 ? rows : cols; }
long long elementCount(int rows, int cols)
{
    if (rows <= 0 || cols <= 0) return 0;
    return static_cast<long long>(rows) * cols;
}

// One input on n abscissae, with the end values held outside.
void interpolateLine(double u, const double* x, const double* y, int n, double du, double* value,
                     double* der)
{
    *der = 0.0;
    if (n == 1 || u <= x[0]) {
        *value = y[0];
        return;
    }
    if (u >= x[n - 1]) {
        *value = y[n - 1];
        return;
    }
    int i = findGridInterval(u, x, n);
    *value = (y[i + 1] - y[i]) * (u - x[i]) / (x[i + 1] - x[i]) + y[i];
    *der = (y[i + 1] - y[i]) * du / (x[i + 1] - x[i]);
}

int checkedLineLength(int xrows, int xcols, int yrows, int ycols)
{
    if (!isVector(xrows, xcols) || !isVector(yrows, ycols))
        errorTrap("Arguments to Interpolate1 must be vectors.");
    if (vectorLength(xrows, xcols) != vectorLength(yrows, ycols))
        errorTrap("The x and y vectors must have the same length in Interpolate1.");
    if (elementCount(xrows, xcols) < 1 || elementCount(yrows, ycols) < 1)
        errorTrap("The x and y vectors must not be empty in Interpolate1.");
    return vectorLength(xrows, xcols);
}

// The table's shape after its checks: the number of inputs, and the element
// counts of the grid and value vectors.
struct GridShape {
    int inputs;
    long long gridCount;
    long long tableCount;
};

GridShape checkedGrid(const double* dims, int drows, int dcols, int grows, int gcols, int trows,
                      int tcols, int urows, int ucols)
{
    if (!isVector(urows, ucols) || !isVector(drows, dcols))
        errorTrap("Arguments to Interpolate must be vectors.");
    if (vectorLength(urows, ucols) != vectorLength(drows, dcols))
        errorTrap("The size of the argument vector is not the same as\n"
                  "  the dimension vector of a table.");
    if (elementCount(urows, ucols) < 1 || elementCount(drows, dcols) < 1)
        errorTrap("Arguments to Interpolate must not be empty.");
    GridShape shape{vectorLength(drows, dcols), elementCount(grows, gcols),
                    elementCount(trows, tcols)};
    for (int k = 0; k < shape.inputs; ++k)
        if (!(dims[k] == std::floor(dims[k])))
            errorTrap("The dimension vector of a table must only contain integers.");
    for (int k = 0; k < shape.inputs; ++k)
        if (!(dims[k] >= 1.0))
            errorTrap("The dimension vector of a table must only contain positive integers.");

    // The sum and the product of the entries, each compared without
    // overflow: an entry beyond the vector's count cannot match.
    bool sizesMatch = true;
    long long sum = 0;
    for (int k = 0; k < shape.inputs && sizesMatch; ++k) {
        if (dims[k] > static_cast<double>(shape.gridCount - sum) || dims[k] > INT_MAX)
            sizesMatch = false;
        else
            sum += static_cast<long long>(dims[k]);
    }
    if (!sizesMatch || sum != shape.gridCount)
        errorTrap("The size of the grid vector is not consistent with\n"
                  "  information in the dimension vector of a table.");
    long long product = 1;
    for (int k = 0; k < shape.inputs && sizesMatch; ++k) {
        if (dims[k] > static_cast<double>(shape.tableCount / product))
            sizesMatch = false;
        else
            product *= static_cast<long long>(dims[k]);
    }
    if (!sizesMatch || product != shape.tableCount)
        errorTrap("The size of the table value vector is not\n"
                  "  consistent with information in the dimension vector.");
    return shape;
}

// The checked table of dims[level ..], its grid, values and value count.
// An input at or beyond an end of its axis (or on an axis of one point)
// selects the end sub-table without blending, so only blending levels
// recurse, at most log2(count) deep. der and du are null for the value only.
void interpolateGrid(const double* dims, int inputs, int level, const double* grid,
                     const double* table, long long count, const double* u, const double* du,
                     double* value, double* der)
{
    for (;;) {
        const int p = static_cast<int>(dims[level]);
        const double ul = u[level];
        if (level == inputs - 1) {
            double d = 0.0;
            interpolateLine(ul, grid, table, p, du ? du[level] : 0.0, value, &d);
            if (der) *der = d;
            return;
        }
        const long long block = count / p;
        const double* g = grid;
        grid += p;
        count = block;
        ++level;
        if (p == 1 || ul <= g[0]) continue;
        if (ul >= g[p - 1]) {
            table += (p - 1) * block;
            continue;
        }
        const int k = findGridInterval(ul, g, p);
        double a = 0.0, da = 0.0, b = 0.0, db = 0.0;
        interpolateGrid(dims, inputs, level, grid, table + k * block, block, u, du, &a,
                        der ? &da : nullptr);
        interpolateGrid(dims, inputs, level, grid, table + (k + 1) * block, block, u, du, &b,
                        der ? &db : nullptr);
        const double h = g[k + 1] - g[k];
        *value = (b - a) * (ul - g[k]) / h + a;
        if (der) *der = (b - a) * du[level - 1] / h + ((db - da) * (ul - g[k]) / h + da);
        return;
    }
}

}  // namespace

int findGridInterval(double u, const double* x, int n)
{
    if (n < 2) return 0;
    // The guess in double, clamped before it becomes an index, so that a NaN
    // or an input outside the axis cannot overflow the conversion.
    const double guess = (n - 2) * (u - x[0]) / (x[n - 1] - x[0]);
    int i = 0;
    if (guess >= n - 2)
        i = n - 2;
    else if (guess > 0.0)
        i = static_cast<int>(guess);
    while (i < n - 2 && u > x[i + 1]) ++i;
    while (i > 0 && u < x[i]) --i;
    return i;
}

double Interpolate1(double u, const double* x, int xrows, int xcols, const double* y, int yrows,
                    int ycols)
{
    const int n = checkedLineLength(xrows, xcols, yrows, ycols);
    double value = 0.0, der = 0.0;
    interpolateLine(u, x, y, n, 0.0, &value, &der);
    return value;
}

void Interpolate1Der(double* value, double* der, double u, const double* x, int xrows, int xcols,
                     const double* y, int yrows, int ycols, double du)
{
    *value = 0.0;
    *der = 0.0;
    const int n = checkedLineLength(xrows, xcols, yrows, ycols);
    interpolateLine(u, x, y, n, du, value, der);
}

double Interpolate(const double* dims, int drows, int dcols, const double* grid, int grows,
                   int gcols, const double* table, int trows, int tcols, const double* u, int urows,
                   int ucols)
{
    const GridShape shape =
        checkedGrid(dims, drows, dcols, grows, gcols, trows, tcols, urows, ucols);
    double value = 0.0;
    interpolateGrid(dims, shape.inputs, 0, grid, table, shape.tableCount, u, nullptr, &value,
                    nullptr);
    return value;
}

void InterpolateDer(double* value, double* der, const double* dims, int drows, int dcols,
                    const double* grid, int grows, int gcols, const double* table, int trows,
                    int tcols, const double* u, int urows, int ucols, const double* du)
{
    *value = 0.0;
    *der = 0.0;
    const GridShape shape =
        checkedGrid(dims, drows, dcols, grows, gcols, trows, tcols, urows, ucols);
    interpolateGrid(dims, shape.inputs, 0, grid, table, shape.tableCount, u, du, value, der);
}

double InterpolateDerOnly(const double* dims, int drows, int dcols, const double* grid, int grows,
                          int gcols, const double* table, int trows, int tcols, const double* u,
                          int urows, int ucols, const double* du)
{
    double value = 0.0, der = 0.0;
    InterpolateDer(&value, &der, dims, drows, dcols, grid, grows, gcols, table, trows, tcols, u,
                   urows, ucols, du);
    return der;
}
