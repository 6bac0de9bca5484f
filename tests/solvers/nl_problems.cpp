/*
 * Evaluates a set of nonlinear test systems with their analytic Jacobians and drives the
 * reverse-communication solver on them. A problem function fills f first and returns early when J
 * is null, so a residual-only call leaves J untouched. The table ties a function to a size and a
 * start routine; functions that index fixed elements, such as wood, depend on that size.
 * runScriptedSolve holds the solver's arrays for one solve and alternates between the solver,
 * which moves x and posts a request, and the problem function, which answers at that x.
 */
#include "nl_problems.h"

#include <cmath>

#include "solvers/nonlinear_solver.h"

namespace {

// Relies on J and n being in scope under these names. With n = 4, JAC(2, 1) is J[6].
#define JAC(i, j) J[(i) + (j) * n]

// Needed by the functions that assign just their nonzero entries, since J may still hold values
// from an earlier use.
void zeroJacobian(int n, double* J)
{
    for (int k = 0; k < n * n; ++k) J[k] = 0.0;
}

// At the start (-1.2, 1) the residual is (2.2, -4.4) and JAC(1, 0) is 24. The root is (1, 1).
void rosenbrock(int n, const double* x, double* f, double* J)
{
    f[0] = 1.0 - x[0];
    f[1] = 10.0 * (x[1] - x[0] * x[0]);
    if (!J) return;
    JAC(0, 0) = -1.0;
    JAC(0, 1) = 0.0;
    JAC(1, 0) = -20.0 * x[0];
    JAC(1, 1) = 10.0;
}

// The last two residuals are squares, so their Jacobian rows are proportional to the squared terms
// and vanish at the root 0. That is what makes the matrix singular there.
void powellSingular(int n, const double* x, double* f, double* J)
{
    const double r5 = std::sqrt(5.0), r10 = std::sqrt(10.0);
    f[0] = x[0] + 10.0 * x[1];
    f[1] = r5 * (x[2] - x[3]);
    f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
    f[3] = r10 * (x[0] - x[3]) * (x[0] - x[3]);
    if (!J) return;
    zeroJacobian(n, J);
    JAC(0, 0) = 1.0;
    JAC(0, 1) = 10.0;
    JAC(1, 2) = r5;
    JAC(1, 3) = -r5;
    JAC(2, 1) = 2.0 * (x[1] - 2.0 * x[2]);
    JAC(2, 2) = -4.0 * (x[1] - 2.0 * x[2]);
    JAC(3, 0) = 2.0 * r10 * (x[0] - x[3]);
    JAC(3, 3) = -2.0 * r10 * (x[0] - x[3]);
}

// The first row carries a factor of 1e4 that the second lacks: at the start (0, 1) JAC(0, 0) is
// 1e4 while JAC(1, 0) is -1.
void powellBadlyScaled(int n, const double* x, double* f, double* J)
{
    f[0] = 1e4 * x[0] * x[1] - 1.0;
    f[1] = std::exp(-x[0]) + std::exp(-x[1]) - 1.0001;
    if (!J) return;
    JAC(0, 0) = 1e4 * x[1];
    JAC(0, 1) = 1e4 * x[0];
    JAC(1, 0) = -std::exp(-x[0]);
    JAC(1, 1) = -std::exp(-x[1]);
}

// At the root (1, 1, 1, 1) both t1 and t2 are 0 and so are the remaining terms. The constant
// diagonal entries merge two terms: 220.2 = 200 + 20.2 and 200.2 = 180 + 20.2. The matrix is not
// symmetric, so row and column must not be swapped.
void wood(int n, const double* x, double* f, double* J)
{
    double t1 = x[1] - x[0] * x[0];
    double t2 = x[3] - x[2] * x[2];
    f[0] = -200.0 * x[0] * t1 - (1.0 - x[0]);
    f[1] = 200.0 * t1 + 20.2 * (x[1] - 1.0) + 19.8 * (x[3] - 1.0);
    f[2] = -180.0 * x[2] * t2 - (1.0 - x[2]);
    f[3] = 180.0 * t2 + 20.2 * (x[3] - 1.0) + 19.8 * (x[1] - 1.0);
    if (!J) return;
    zeroJacobian(n, J);
    JAC(0, 0) = -200.0 * x[1] + 600.0 * x[0] * x[0] + 1.0;
    JAC(0, 1) = -200.0 * x[0];
    JAC(1, 0) = -400.0 * x[0];
    JAC(1, 1) = 220.2;
    JAC(1, 3) = 19.8;
    JAC(2, 2) = -180.0 * x[3] + 540.0 * x[2] * x[2] + 1.0;
    JAC(2, 3) = -180.0 * x[2];
    JAC(3, 1) = 19.8;
    JAC(3, 2) = -360.0 * x[2];
    JAC(3, 3) = 200.2;
}

void helicalValley(int n, const double* x, double* f, double* J)
{
    const double tpi = 8.0 * std::atan(1.0);
    // The angle is measured in turns. This value covers x[0] == 0, where the quotient below cannot
    // be formed; for negative x[0] half a turn is added because atan spans only a quarter turn
    // either way. The start (-1, 0, 0) gives theta = 0.5 and f[0] = -50. Across the negative x[1]
    // axis theta jumps from -0.25 to 0.75, a full turn.
    double theta = x[1] >= 0.0 ? 0.25 : -0.25;
    if (x[0] > 0.0) theta = std::atan(x[1] / x[0]) / tpi;
    if (x[0] < 0.0) theta = std::atan(x[1] / x[0]) / tpi + 0.5;
    double rr = x[0] * x[0] + x[1] * x[1];
    double r = std::sqrt(rr);
    f[0] = 10.0 * (x[2] - 10.0 * theta);
    f[1] = 10.0 * (r - 1.0);
    f[2] = x[2];
    if (!J) return;
    zeroJacobian(n, J);
    // These entries divide by r or its square, so x[0] and x[1] must not both be 0.
    JAC(0, 0) = 100.0 * x[1] / (tpi * rr);
    JAC(0, 1) = -100.0 * x[0] / (tpi * rr);
    JAC(0, 2) = 10.0;
    JAC(1, 0) = 10.0 * x[0] / r;
    JAC(1, 1) = 10.0 * x[1] / r;
    JAC(2, 2) = 1.0;
}

void brownAlmostLinear(int n, const double* x, double* f, double* J)
{
    double sum = 0.0, prod = 1.0;
    for (int j = 0; j < n; ++j) {
        sum += x[j];
        prod *= x[j];
    }
    // The first n - 1 equations are linear and the last is the product. With n = 10 and x all 0.5,
    // f[0] = 0.5 + 5 - 11 = -5.5.
    for (int i = 0; i < n - 1; ++i) f[i] = x[i] + sum - (n + 1);
    f[n - 1] = prod - 1.0;
    if (!J) return;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n - 1; ++i) JAC(i, j) = i == j ? 2.0 : 1.0;
        // The product is rebuilt without x[j] instead of dividing prod by x[j], which would fail
        // for x[j] = 0.
        double p = 1.0;
        for (int k = 0; k < n; ++k)
            if (k != j) p *= x[k];
        JAC(n - 1, j) = p;
    }
}

void discreteBoundary(int n, const double* x, double* f, double* J)
{
    double h = 1.0 / (n + 1);
    for (int i = 0; i < n; ++i) {
        double t = (i + 1) * h;
        double u = x[i] + t + 1.0;
        // The unknowns are interior grid points, and the neighbours beyond either end count as 0.
        double left = i > 0 ? x[i - 1] : 0.0;
        double right = i < n - 1 ? x[i + 1] : 0.0;
        f[i] = 2.0 * x[i] - left - right + h * h * u * u * u / 2.0;
    }
    if (!J) return;
    zeroJacobian(n, J);
    for (int i = 0; i < n; ++i) {
        double t = (i + 1) * h;
        double u = x[i] + t + 1.0;
        JAC(i, i) = 2.0 + 1.5 * h * h * u * u;
        if (i > 0) JAC(i, i - 1) = -1.0;
        if (i < n - 1) JAC(i, i + 1) = -1.0;
    }
}

void discreteIntegral(int n, const double* x, double* f, double* J)
{
    double h = 1.0 / (n + 1);
    for (int i = 0; i < n; ++i) {
        double ti = (i + 1) * h;
        double s1 = 0.0, s2 = 0.0;
        for (int j = 0; j < n; ++j) {
            double tj = (j + 1) * h;
            double u = x[j] + tj + 1.0;
            // The kernel changes form at the diagonal, so the sum is split there. For n = 1 and x
            // = -0.25, h and t are 0.5, u is 1.25, s1 is 0.9765625 and f[0] is about -0.1279.
            if (j <= i)
                s1 += tj * u * u * u;
            else
                s2 += (1.0 - tj) * u * u * u;
        }
        f[i] = x[i] + h * ((1.0 - ti) * s1 + ti * s2) / 2.0;
    }
    if (!J) return;
    for (int i = 0; i < n; ++i) {
        double ti = (i + 1) * h;
        for (int j = 0; j < n; ++j) {
            double tj = (j + 1) * h;
            double u = x[j] + tj + 1.0;
            // Must split at the same j as s1 and s2 above. The factor 1.5 comes from
            // differentiating u cubed and halving.
            double d = j <= i ? (1.0 - ti) * tj : ti * (1.0 - tj);
            JAC(i, j) = 1.5 * h * d * u * u + (i == j ? 1.0 : 0.0);
        }
    }
}

void trigonometric(int n, const double* x, double* f, double* J)
{
    double sum = 0.0;
    // One cosine sum enters all the equations, which makes the Jacobian dense: column j has
    // sin(x[j]) in each row, plus an extra term on the diagonal.
    for (int j = 0; j < n; ++j) sum += std::cos(x[j]);
    for (int i = 0; i < n; ++i)
        f[i] = n - sum + (i + 1) * (1.0 - std::cos(x[i])) - std::sin(x[i]);
    if (!J) return;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            JAC(i, j) = std::sin(x[j]) +
                        (i == j ? (i + 1) * std::sin(x[i]) - std::cos(x[i]) : 0.0);
}

void variablyDimensioned(int n, const double* x, double* f, double* J)
{
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += (j + 1) * (x[j] - 1.0);
    // This is s + 2 s^3, whose derivative 1 + 6 s^2 appears in the Jacobian. For n = 10 the start
    // point gives s = -38.5.
    double t = s * (1.0 + 2.0 * s * s);
    for (int i = 0; i < n; ++i) f[i] = x[i] - 1.0 + (i + 1) * t;
    if (!J) return;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            JAC(i, j) = (i + 1) * (j + 1) * (1.0 + 6.0 * s * s) + (i == j ? 1.0 : 0.0);
}

void broydenTridiagonal(int n, const double* x, double* f, double* J)
{
    for (int i = 0; i < n; ++i) {
        double left = i > 0 ? x[i - 1] : 0.0;
        double right = i < n - 1 ? x[i + 1] : 0.0;
        // With x all -1 the first residual is -2, the interior ones -1 and the last -3, because
        // the ends lack a neighbour.
        f[i] = (3.0 - 2.0 * x[i]) * x[i] - left - 2.0 * right + 1.0;
    }
    if (!J) return;
    zeroJacobian(n, J);
    for (int i = 0; i < n; ++i) {
        JAC(i, i) = 3.0 - 4.0 * x[i];
        if (i > 0) JAC(i, i - 1) = -1.0;
        if (i < n - 1) JAC(i, i + 1) = -2.0;
    }
}

void broydenBanded(int n, const double* x, double* f, double* J)
{
    for (int i = 0; i < n; ++i) {
        // The band reaches five columns below the diagonal and one above, clipped to the matrix.
        // For n = 10, row 7 uses columns 2 to 8 and row 9 uses 4 to 9. The Jacobian loop must use
        // the same limits.
        int lo = i - 5 > 0 ? i - 5 : 0;
        int hi = i + 1 < n - 1 ? i + 1 : n - 1;
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            if (j != i) sum += x[j] * (1.0 + x[j]);
        f[i] = x[i] * (2.0 + 5.0 * x[i] * x[i]) + 1.0 - sum;
    }
    if (!J) return;
    zeroJacobian(n, J);
    for (int i = 0; i < n; ++i) {
        int lo = i - 5 > 0 ? i - 5 : 0;
        int hi = i + 1 < n - 1 ? i + 1 : n - 1;
        for (int j = lo; j <= hi; ++j) JAC(i, j) = j == i ? 2.0 + 15.0 * x[i] * x[i] : -(1.0 + 2.0 * x[j]);
    }
}

void fill(int n, double* x, double v)
{
    for (int j = 0; j < n; ++j) x[j] = v;
}

void startRosenbrock(int, double* x)
{
    x[0] = -1.2;
    x[1] = 1.0;
}
void startPowellSingular(int, double* x)
{
    x[0] = 3.0;
    x[1] = -1.0;
    x[2] = 0.0;
    x[3] = 1.0;
}
void startBadlyScaled(int, double* x)
{
    x[0] = 0.0;
    x[1] = 1.0;
}
void startWood(int, double* x)
{
    x[0] = -3.0;
    x[1] = -1.0;
    x[2] = -3.0;
    x[3] = -1.0;
}
void startHelical(int, double* x)
{
    x[0] = -1.0;
    x[1] = 0.0;
    x[2] = 0.0;
}
void startHalf(int n, double* x) { fill(n, x, 0.5); }
void startDiscrete(int n, double* x)
{
    double h = 1.0 / (n + 1);
    for (int j = 0; j < n; ++j) {
        double t = (j + 1) * h;
        // Negative inside the interval and 0 at both ends, matching the zero neighbours; for n = 1
        // it is -0.25.
        x[j] = t * (t - 1.0);
    }
}
void startTrig(int n, double* x) { fill(n, x, 1.0 / n); }
void startVariably(int n, double* x)
{
    for (int j = 0; j < n; ++j) x[j] = 1.0 - static_cast<double>(j + 1) / n;
}
void startMinusOne(int n, double* x) { fill(n, x, -1.0); }

}  // namespace

const std::vector<TestProblem>& minpackProblems()
{
    // Built on the first call and kept, so the returned reference stays valid. Number 10 occurs
    // twice, with sizes 1 and 10, so a number alone need not identify one entry.
    static const std::vector<TestProblem> problems = {
        {1, "Rosenbrock", 2, rosenbrock, startRosenbrock, true},
        {2, "Powell singular", 4, powellSingular, startPowellSingular, false},
        {3, "Powell badly scaled", 2, powellBadlyScaled, startBadlyScaled, false},
        {4, "Wood", 4, wood, startWood, false},
        {5, "Helical valley", 3, helicalValley, startHelical, true},
        {8, "Brown almost-linear", 10, brownAlmostLinear, startHalf, false},
        {9, "Discrete boundary value", 10, discreteBoundary, startDiscrete, true},
        {10, "Discrete integral equation", 1, discreteIntegral, startDiscrete, true},
        {10, "Discrete integral equation", 10, discreteIntegral, startDiscrete, true},
        {11, "Trigonometric", 10, trigonometric, startTrig, false},
        {12, "Variably dimensioned", 10, variablyDimensioned, startVariably, true},
        {13, "Broyden tridiagonal", 10, broydenTridiagonal, startMinusOne, true},
        {14, "Broyden banded", 10, broydenBanded, startMinusOne, true},
    };
    return problems;
}

ScriptedSolve runScriptedSolve(ProblemFunction* eval, int n, const double* x0, int type,
                               double tol1, double tol2, int startCode, int logFlags,
                               const double* nominal, int callLimit)
{
    ScriptedSolve out;
    out.x.assign(x0, x0 + n);
    out.f.assign(n, 0.0);
    std::vector<double> J(static_cast<std::size_t>(n) * n, 0.0);
    out.work.assign(nlSolverWorkLength(n), 0.0);
    out.iwork.assign(nlSolverIntStateLength, 0);
    int residualCounts[1] = {0};
    int jacobianCounts[1] = {0};
    // Codes run downward, so the first code of a range is its upper bound and the last its lower
    // bound.
    bool withJacobian = startCode <= nlStartWithJacobian && startCode >= nlStartBoundedLast;
    // For a start code outside this range nothing is evaluated here, and f holds zeros until the
    // solver asks.
    if (startCode <= nlStartWithResidual && startCode >= nlRestartFromFactorsAlt)
        eval(n, out.x.data(), out.f.data(), withJacobian ? J.data() : nullptr);
    int request = startCode;
    for (;;) {
        // The solve runs as system 1 with a capacity of 1, matching the one-element counter
        // arrays.
        nlSolveSystem(&request, type, n, out.x.data(), out.f.data(), J.data(), tol1, tol2,
                      &out.info, out.work.data(), static_cast<int>(out.work.size()),
                      out.iwork.data(), logFlags, 1, 0.0, residualCounts, jacobianCounts, 1,
                      nullptr, nominal, &out.ierr);
        ++out.calls;
        // Tested before evaluating, so f stays as the solver left it. The error flag matters as
        // well as the request, because an unusable type on a start code leaves the request
        // nonzero.
        if (request == 0 || out.ierr || out.calls >= callLimit) break;
        // J is passed only when the Jacobian was asked for; otherwise the array keeps its contents
        // for the solver.
        eval(n, out.x.data(), out.f.data(), request == nlEvalResidualJacobian ? J.data() : nullptr);
    }
    out.residualEvaluations = residualCounts[0];
    out.jacobianEvaluations = jacobianCounts[0];
    return out;
}
