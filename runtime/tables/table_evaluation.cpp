// Evaluation of 1-D and 2-D tables.
#include "table_evaluation.h"

#include "akima_spline.h"
#include "table_messages.h"
#include "table_registry.h"

namespace {

const char* nameOf(const QrvTable& t) { return shownTableName(t.tableName); }

int clampIndex(int i, int lo, int hi) { return i < lo ? lo : (i > hi ? hi : i); }

// z0 + (z1 - z0) g, exactly z1 on the far end, so that an input on an inner
// abscissa gives the same value from either interval.
double blend(double z0, double z1, double g, bool atFarEnd)
{
    return atFarEnd ? z1 : z0 + (z1 - z0) * g;
}

[[noreturn]] void columnNotStrict(const QrvTable& t, int i, double a, double b)
{
    tableFailure("The values of the first column of table \"%s(%d,%d)\" are\n"
                 "NOT STRICT monotonically increasing because\n"
                 "   %s(%d,1) (=%e) >=\n"
                 "   %s(%d,1) (=%e).\n",
                 nameOf(t), t.dims[0], t.dims[1], nameOf(t), i, a, nameOf(t), i + 1, b);
}

[[noreturn]] void rowNotStrict(const QrvTable& t, int j, double a, double b)
{
    tableFailure("The values of the first row of table \"%s(%d,%d)\" are\n"
                 "NOT STRICT monotonically increasing because\n"
                 "   %s(1,%d) (=%e) >=\n"
                 "   %s(1,%d) (=%e).\n",
                 nameOf(t), t.dims[0], t.dims[1], nameOf(t), j, a, nameOf(t), j + 1, b);
}

QrvTable& checked1D(double id, double columnValue, int* column)
{
    QrvTable& t = *qrvTableChecked(id);
    if (t.nipo != Table1D)
        tableFailure("Table \"%s(%d,%d)\" is not defined for 1D-interpolation\n"
                     "(table defined for %dD-interpolation).\n",
                     nameOf(t), t.dims[0], t.dims[1], t.nipo);
    *column = qrvTableNearestInt(columnValue);
    if (*column < 2 || *column > t.dims[1])
        tableFailure("Table \"%s(%d,%d)\" is used for 1D-interpolation\n"
                     "in column %d, which is out of range.\n",
                     nameOf(t), t.dims[0], t.dims[1], *column);
    return t;
}

QrvTable& checked2D(double id)
{
    QrvTable& t = *qrvTableChecked(id);
    if (t.nipo != Table2D)
        tableFailure("Table \"%s(%d,%d)\" is not defined for 2D-interpolation\n"
                     "(table defined for %dD-interpolation).\n",
                     nameOf(t), t.dims[0], t.dims[1], t.nipo);
    return t;
}

struct Result {
    double value, derivative;
};

// The spline's interval index for u, from the hint: 1 before x(1), nrow + 1
// beyond x(nrow), otherwise x(i-1) <= u < x(i). An input on an abscissa
// takes the interval that starts there, whichever side the search came from.
int splineInterval(int hint, double u, int first, int last,
                   double (*abscissa)(const QrvTable&, int), const QrvTable& t)
{
    int i = clampIndex(hint, first, last + 1);
    while (i < last + 1 && u > abscissa(t, i)) ++i;
    while (i > first && u < abscissa(t, i - 1)) --i;
    if (i <= last && u == abscissa(t, i)) ++i;
    return i;
}

double columnAbscissa(const QrvTable& t, int r) { return qrvTableElement(t, r, 1); }
double rowAbscissa(const QrvTable& t, int q) { return qrvTableElement(t, 1, q); }

// Linear interpolation along one line of a table: the first column with
// the ordinates of `other` (a 1-D table, or a 2-D table of one column of
// values), or the first row with the values of row `other` (a 2-D table of
// one row of values). Points first .. last, hint in first .. last - 1. On
// the far end of its interval the value is that point's exactly, as the
// next interval gives it.
Result linearOnLine(QrvTable& t, bool alongRow, int other, int first, int last, int* hint, double u,
                    double du)
{
    auto x = [&](int k) { return alongRow ? qrvTableElement(t, 1, k) : qrvTableElement(t, k, 1); };
    auto y = [&](int k) {
        return alongRow ? qrvTableElement(t, other, k) : qrvTableElement(t, k, other);
    };
    int i = clampIndex(*hint, first, last - 1);
    while (i < last - 1 && u > x(i + 1)) ++i;
    while (i > first && u < x(i)) --i;
    *hint = i;
    const double a = x(i), b = x(i + 1);
    if (!(a < b)) {
        if (alongRow) rowNotStrict(t, i, a, b);
        columnNotStrict(t, i, a, b);
    }
    const double ya = y(i), yb = y(i + 1);
    const double value = u == b ? yb : (yb - ya) * (u - a) / (b - a) + ya;
    return {value, (yb - ya) / (b - a) * du};
}

Result evaluate1D(double id, double columnValue, double u, double du)
{
    int column = 0;
    QrvTable& t = checked1D(id, columnValue, &column);
    const int nrow = t.dims[0];
    if (nrow == 1) return {qrvTableElement(t, 1, column), 0.0};
    if (t.nipoType == TableLinear)
        return linearOnLine(t, false, column, 1, nrow, &t.hint[0], u, du);
    const int i = splineInterval(t.hint[0], u, 1, nrow, columnAbscissa, t);
    t.hint[0] = i;
    double c[4];
    const double x0 = qrvTableSplineCoefficients(c, t.data, i, column, t.colWise, nrow, t.dims[1]);
    const double s = u - x0;
    return {c[0] + s * (c[1] + s * (c[2] + s * c[3])),
            (c[1] + 2.0 * c[2] * s + 3.0 * c[3] * s * s) * du};
}

Result evaluate2D(double id, double u1, double u2, double du1, double du2, int derivFlag)
{
    QrvTable& t = checked2D(id);
    const int nrow = t.dims[0], ncol = t.dims[1];
    if (nrow <= 2 && ncol <= 2) return {qrvTableElement(t, 2, 2), 0.0};
    if (t.nipoType == TableSpline) {
        const int i = splineInterval(t.hint[0], u1, 2, nrow, columnAbscissa, t);
        const int j = splineInterval(t.hint[1], u2, 2, ncol, rowAbscissa, t);
        t.hint[0] = i;
        t.hint[1] = j;
        double result = 0.0;
        qrvTableSpline2D(i, u1, j, u2, t.data, nrow, ncol, t.colWise, &result, derivFlag, du1, du2);
        return {result, result};
    }
    // One row or one column of values: linear in the other input, constant
    // along the degenerate one.
    if (nrow == 2) return linearOnLine(t, true, 2, 2, ncol, &t.hint[1], u2, du2);
    if (ncol == 2) return linearOnLine(t, false, 2, 2, nrow, &t.hint[0], u1, du1);

    int i = clampIndex(t.hint[0], 2, nrow - 1);
    while (i < nrow - 1 && u1 > columnAbscissa(t, i + 1)) ++i;
    while (i > 2 && u1 < columnAbscissa(t, i)) --i;
    int j = clampIndex(t.hint[1], 2, ncol - 1);
    while (j < ncol - 1 && u2 > rowAbscissa(t, j + 1)) ++j;
    while (j > 2 && u2 < rowAbscissa(t, j)) --j;
    t.hint[0] = i;
    t.hint[1] = j;
    const double xa = columnAbscissa(t, i), xb = columnAbscissa(t, i + 1);
    if (!(xa < xb)) columnNotStrict(t, i, xa, xb);
    const double ya = rowAbscissa(t, j), yb = rowAbscissa(t, j + 1);
    if (!(ya < yb)) rowNotStrict(t, j, ya, yb);

    const double g = (u1 - xa) / (xb - xa), w = (u2 - ya) / (yb - ya);
    const double z11 = qrvTableElement(t, i, j), z21 = qrvTableElement(t, i + 1, j);
    const double z12 = qrvTableElement(t, i, j + 1), z22 = qrvTableElement(t, i + 1, j + 1);
    const double a = blend(z11, z21, g, u1 == xb), b = blend(z12, z22, g, u1 == xb);
    const double da = (z21 - z11) * du1 / (xb - xa), db = (z22 - z12) * du1 / (xb - xa);
    return {blend(a, b, w, u2 == yb), (b - a) * du2 / (yb - ya) + (da + (db - da) * w)};
}

}  // namespace

double qrvTableValue1D(double id, double column, double u)
{
    return evaluate1D(id, column, u, 0.0).value;
}

double qrvTableDer1D(double id, double column, double u, double du)
{
    return evaluate1D(id, column, u, du).derivative;
}

double qrvTableValue2D(double id, double u1, double u2)
{
    return evaluate2D(id, u1, u2, 0.0, 0.0, 0).value;
}

double qrvTableDer2D(double id, double u1, double u2, double du1, double du2)
{
    return evaluate2D(id, u1, u2, du1, du2, 1).derivative;
}
