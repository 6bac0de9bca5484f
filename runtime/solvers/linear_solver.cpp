// Dense linear-system solver: LU with a condition estimate, the rank-revealing
// QR fallback with the minimum-norm answer, the older reverse-communication
// builder and LINPACK solve.
//
// The rank-revealing path is LAPACK's DGELSX taken apart (QR with column
// pivoting, incremental condition estimation, reduction of the trapezoid,
// back-substitution, the permutation undone by following its cycles), so
// that the factors can be kept for further right-hand sides and the
// undetermined variables flagged.
#include "linear_solver.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/block_state.h"
#include "core/console.h"
#include "lapack_routines.h"
#include "lu_routines.h"

constinit int ignoreLinearSolveErrors = 0;

namespace {

constexpr int kOne = 1;
constexpr double kLargest = 1.7976931348623157e308;
// 1e7 times the spacing of doubles at 1.
constexpr double kBaseTolerance = 2.220446049250313e-09;

// Each driver's tolerance, fixed at its first call.
constinit double solveTolerance = 0.0;
constinit int solveToleranceSet = 0;
constinit double minNormTolerance = 0.0;
constinit int minNormToleranceSet = 0;

// The message-line printers take blank-padded texts with their lengths.
template <std::size_t N>
void messageLine(const char (&text)[N])
{
    printMessageLine(text, static_cast<int>(N - 1));
}
template <std::size_t N>
void messageLineReal(const char (&text)[N], const double* value)
{
    printMessageLineReal(text, value, static_cast<int>(N - 1));
}
template <std::size_t N>
void messageLineInteger(const char (&text)[N], const int* value)
{
    printMessageLineInteger(text, value, static_cast<int>(N - 1));
}

// A formatted line through printLine (never a text as a format).
void reportComponent(const char* what, int component, int systemNumber, double value)
{
    char line[200];
    std::snprintf(line, sizeof line, "%s component %ld of system %ld is %e", what,
                  static_cast<long>(component), static_cast<long>(systemNumber), value);
    printLine(line);
}

// A leading dimension below the order is an argument error: nothing can be
// read or solved, so it gets its own line and none of the solve's reports.
bool leadingDimensionRefused(int lda, int n)
{
    if (n <= 0 || lda >= n) return false;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Leading dimension %ld is less than the order %ld of the linear system",
                  static_cast<long>(lda), static_cast<long>(n));
    printLine(line);
    return true;
}

inline bool notFinite(double v) { return std::isnan(v) || std::fabs(v) >= kLargest; }

inline std::ptrdiff_t square(int n) { return static_cast<std::ptrdiff_t>(n) * n; }

inline const double* column(const double* a, int lda, int j)
{
    return a + static_cast<std::ptrdiff_t>(j - 1) * lda;
}

void copyMatrix(const double* a, int lda, int n, double* to)
{
    for (int j = 1; j <= n; ++j)
        std::memcpy(to + static_cast<std::ptrdiff_t>(j - 1) * n, column(a, lda, j),
                    sizeof(double) * static_cast<std::size_t>(n));
}

// Numerical rank of the triangular factor R (leading dimension ldr) of a QR
// factorisation with column pivoting, by incremental condition estimation:
// it grows while the estimated largest singular value times tol stays at most
// the estimated smallest. xmin and xmax hold the estimate vectors. A zero
// R(1,1) (only for a matrix of zeros) is rank 0.
int estimateRank(int n, const double* r, int ldr, double tol, double* xmin, double* xmax)
{
    const int jobSmallest = 2;
    const int jobLargest = 1;
    xmin[0] = 1.0;
    xmax[0] = 1.0;
    double smax = std::fabs(r[0]);
    double smin = smax;
    if (smax == 0.0) return 0;
    int rank = 1;
    while (rank < n) {
        int i = rank + 1;
        const double* w = column(r, ldr, i);
        const double gamma = w[i - 1];
        double sminpr, s1, c1, smaxpr, s2, c2;
        dlaic1_(&jobSmallest, &rank, xmin, &smin, w, &gamma, &sminpr, &s1, &c1);
        dlaic1_(&jobLargest, &rank, xmax, &smax, w, &gamma, &smaxpr, &s2, &c2);
        if (!(smaxpr * tol <= sminpr)) break;
        for (int k = 0; k < rank; ++k) {
            xmin[k] *= s1;
            xmax[k] *= s2;
        }
        xmin[rank] = c1;
        xmax[rank] = c2;
        smin = sminpr;
        smax = smaxpr;
        ++rank;
    }
    return rank;
}

// The minimum-norm answer from the complete orthogonal factorisation, once b
// holds Q'b with its components beyond the rank cleared: solves with the
// triangle, applies the reflectors of the trapezoid reduction and undoes the
// column permutation by following its cycles, carrying each undetermined flag
// with its component so that it ends on the variable it concerns. scratch
// holds n doubles (the markers of the permutation).
void minimumNormAnswer(int n, int rank, const double* f, int ldf, const double* tauTrapezoid,
                       const int* jpvt, double* b, int* flag, double* scratch)
{
    if (rank <= 0) return;  // b is already 0 and every variable flagged
    const double alpha = 1.0;
    dtrsm_("L", "U", "N", "N", &rank, &kOne, &alpha, f, &ldf, b, &n, 1, 1, 1, 1);
    if (rank < n) {
        // Reflector i acts on component i and the components beyond the rank.
        int m = n - rank + 1;
        for (int i = 1; i <= rank; ++i)
            dlatzm_("L", &m, &kOne, column(f, ldf, rank + 1) + (i - 1), &ldf,
                    &tauTrapezoid[i - 1], &b[i - 1], &b[rank], &n, scratch, 1);
    }
    const double notDone = 1.0;
    const double done = -1.0;
    for (int i = 0; i < n; ++i) scratch[i] = notDone;
    for (int i = 1; i <= n; ++i) {
        if (scratch[i - 1] != notDone || jpvt[i - 1] == i) continue;
        int k = i;
        double t1 = b[k - 1];
        int f1 = flag[k - 1];
        double t2 = b[jpvt[k - 1] - 1];
        int f2 = flag[jpvt[k - 1] - 1];
        for (;;) {
            b[jpvt[k - 1] - 1] = t1;
            flag[jpvt[k - 1] - 1] = f1;
            scratch[k - 1] = done;
            t1 = t2;
            f1 = f2;
            k = jpvt[k - 1];
            t2 = b[jpvt[k - 1] - 1];
            f2 = flag[jpvt[k - 1] - 1];
            if (jpvt[k - 1] == i) break;
        }
        b[i - 1] = t1;
        flag[i - 1] = f1;
        scratch[k - 1] = done;
    }
}

// Factors a caller kept are used only if their pivots can be: LU pivots
// within 1..n, or a permutation of 1..n with a rank within 0..n. Anything
// else (a state word set without factors behind it) is factorised afresh.
bool cachedFactorsUsable(int kind, int n, const int* iwork, double* scratch)
{
    if (kind == linSysLuValid) {
        for (int i = 0; i < n; ++i)
            if (iwork[i] < 1 || iwork[i] > n) return false;
        return true;
    }
    if (kind != linSysQrValid) return false;
    if (iwork[n] < 0 || iwork[n] > n) return false;
    for (int i = 0; i < n; ++i) scratch[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        int p = iwork[i];
        if (p < 1 || p > n || scratch[p - 1] != 0.0) return false;
        scratch[p - 1] = 1.0;
    }
    return true;
}

int equilibrationState(char equed)
{
    switch (equed) {
    case 'B': return linSysRowsScaled | linSysColumnsScaled;
    case 'C': return linSysColumnsScaled;
    case 'R': return linSysRowsScaled;
    default: return 0;
    }
}

void printSingularWarning(const double* time, const int* systemNumber, int n, const double* x,
                          const int* flags, const char* const* names)
{
    messageLineReal("... System of equations is singular at Time = ", time);
    messageLineInteger("...    Linear system of equations number = ", systemNumber);
    if (names == nullptr) {
        messageLine("...    Variables X(i) which cannot be uniquely computed:");
        for (int i = 1; i <= n; ++i)
            if (flags[i - 1] != 0) messageLineInteger("...     ", &i);
    } else {
        printLine("... Variables which cannot be uniquely computed:");
        for (int i = 0; i < n; ++i) {
            if (flags[i] == 0) continue;
            char text[80];
            const char* name = names[i] != nullptr ? names[i] : "";
            int len = 0;
            while (len < 70 && name[len] != '\0') {
                text[len] = name[len];
                ++len;
            }
            std::memcpy(text + len, " = ", 3);
            len += 3;
            printMessageLineReal(text, &x[i], len);
        }
    }
    messageLine("... Simulation continues with minimum norm solution.");
}

void printFailure(const double* time, const int* systemNumber)
{
    messageLine(" ");
    messageLineReal("LINEAR SYSTEM OF EQUATIONS IS SINGULAR AT TIME = ", time);
    messageLineInteger("   linear system of equations number = ", systemNumber);
    messageLine(" ");
}

// ---- The stages of linSysFactorSolve ----
//
// One call reads its arrays through FactorSolveCall: the caller's A, the
// slices of work and iwork (layout in the comments of each member), the
// tolerance and the system number for the reports. The flow is
// linSysFactorSolve's body: report a non-finite right-hand side, factorise
// unless usable factors are kept (the equilibration, a scaled copy of A, LU
// with its condition estimate, else the rank-revealing QR of a fresh copy),
// solve with the factors in use, and check the answer.

struct FactorSolveCall {
    const int* n;  // by address, as LAPACK takes it
    int order;
    const double* A;
    const int* lda;
    double tolerance;
    int systemNumber;
    double* factors;       // work 1 to n²: the factors, leading dimension n
    double* tau;           // QR: Householder scalars; LU: DGECON's 4n work
    double* tauTrapezoid;  // the trapezoid's scalars (DGEQPF's 3n work)
    double* estimateMin;   // later the permutation markers and scratch
    double* estimateMax;   // later the saved b of the residual check
    double* rowScale;
    double* columnScale;
    int* pivots;        // iwork 0 to n-1
    int* rank;          // iwork n
    int* undetermined;  // the caller's flags (iwork from n + 1 for the drivers)
};

FactorSolveCall sliceArrays(const double* A, const int* lda, const int* n, double tolerance,
                            int systemNumber, int* iwork, double* work, int* undetermined)
{
    const int nn = *n;
    double* tau = work + square(nn);
    return FactorSolveCall{.n = n,
                           .order = nn,
                           .A = A,
                           .lda = lda,
                           .tolerance = tolerance,
                           .systemNumber = systemNumber,
                           .factors = work,
                           .tau = tau,
                           .tauTrapezoid = tau + nn,
                           .estimateMin = tau + 2 * nn,
                           .estimateMax = tau + 3 * nn,
                           .rowScale = tau + 4 * nn,
                           .columnScale = tau + 5 * nn,
                           .pivots = iwork,
                           .rank = iwork + nn,
                           .undetermined = undetermined};
}

// A non-finite right-hand side is reported; nothing else follows from it.
void reportNonFiniteRhs(const FactorSolveCall& c, const double* x)
{
    for (int i = 0; i < c.order; ++i)
        if (notFinite(x[i])) reportComponent("Rhs", i + 1, c.systemNumber, x[i]);
}

// The kind of factors the state word names, if the arrays can hold them.
int keptFactorKind(const FactorSolveCall& c, int state)
{
    int kind = state & linSysFactorMask;
    if (kind != linSysNoFactors && !cachedFactorsUsable(kind, c.order, c.pivots, c.estimateMin))
        kind = linSysNoFactors;
    return kind;
}

// Row and column scaling as DGEEQU chooses it for A; failed for a zero row or
// column (the copy is then left unscaled).
struct Equilibration {
    bool found = false;  // asked for and found: DLAQGE applies it to each copy
    bool failed = false;
    double rowcnd = 0.0, colcnd = 0.0, amax = 0.0;
};

Equilibration equilibration(const FactorSolveCall& c)
{
    Equilibration e;
    int einfo = 0;
    dgeequ_(c.n, c.n, c.A, c.lda, c.rowScale, c.columnScale, &e.rowcnd, &e.colcnd, &e.amax,
            &einfo);
    e.failed = einfo != 0;
    e.found = !e.failed;
    return e;
}

// A's copy in the factor array, scaled as e says; the scaling bits of the
// state word.
int scaledCopy(const FactorSolveCall& c, Equilibration e)
{
    copyMatrix(c.A, *c.lda, c.order, c.factors);
    if (!e.found) return 0;
    char equed = 'N';
    dlaqge_(c.n, c.n, c.factors, c.n, c.rowScale, c.columnScale, &e.rowcnd, &e.colcnd, &e.amax,
            &equed, 1);
    return equilibrationState(equed);
}

// LU of the (scaled) copy, kept only without a zero pivot and with a
// reciprocal condition estimate above the tolerance.
bool factorLu(const FactorSolveCall& c)
{
    bool failed = false;
    double anorm = dlange_("1", c.n, c.n, c.factors, c.n, c.tau, 1);
    int finfo = 0;
    dgetrf_(c.n, c.n, c.factors, c.n, c.pivots, &finfo);
    if (finfo != 0) {
        failed = true;
    } else {
        double rcond = 0.0;
        int cinfo = 0;
        dgecon_("1", c.n, c.factors, c.n, &anorm, &rcond, c.tau, c.undetermined, &cinfo, 1);
        // A NaN estimate is no evidence of a regular matrix.
        if (cinfo != 0 || !(rcond > c.tolerance)) failed = true;
    }
    // DGECON leaves its signs in the flags' place.
    for (int i = 0; i < c.order; ++i) c.undetermined[i] = 0;
    return !failed;
}

// QR with column pivoting of the (scaled) copy, its numerical rank, and the
// trapezoid of a deficient rank reduced to a triangle.
void factorRankRevealing(const FactorSolveCall& c)
{
    for (int i = 0; i < c.order; ++i) c.pivots[i] = 0;  // every column free
    int qinfo = 0;
    dgeqpf_(c.n, c.n, c.factors, c.n, c.pivots, c.tau, c.tauTrapezoid, &qinfo);
    int rank = estimateRank(c.order, c.factors, c.order, c.tolerance, c.estimateMin,
                            c.estimateMax);
    if (rank > 0 && rank < c.order) {
        int tinfo = 0;
        dtzrqf_(&rank, c.n, c.factors, c.n, c.tauTrapezoid, &tinfo);
    }
    *c.rank = rank;
}

// Factorises A as the flags ask: LU of the scaled copy when it is allowed and
// regular enough, else the rank-revealing QR of a fresh copy (the LU has
// overwritten the first). Returns the new state word.
int factorise(const FactorSolveCall& c, int flags)
{
    Equilibration e;
    if (flags & linSysEquilibrate) e = equilibration(c);
    const int scale = scaledCopy(c, e);
    if (!(flags & linSysForceQr) && !e.failed) {
        if (factorLu(c)) return scale | linSysLuValid;
        scaledCopy(c, e);
    }
    factorRankRevealing(c);
    return scale | linSysQrValid;
}

// Q'b, the components beyond the rank cleared and their variables flagged,
// and the minimum-norm answer; the INFO of the solve.
int solveMinimumNorm(const FactorSolveCall& c, int rank, double* x)
{
    int info = linSysMinimumNorm;
    for (int i = 0; i < c.order; ++i) c.undetermined[i] = 0;
    int oinfo = 0;
    dorm2r_("L", "T", c.n, &kOne, c.n, c.factors, c.n, c.tau, x, c.n, c.estimateMin, &oinfo, 1,
            1);
    if (rank >= c.order) info = linSysSolved;
    for (int i = rank; i < c.order; ++i) {
        c.undetermined[i] = 1;
        x[i] = 0.0;
    }
    minimumNormAnswer(c.order, rank, c.factors, c.order, c.tauTrapezoid, c.pivots, x,
                      c.undetermined, c.estimateMin);
    return info;
}

// x := A^-1 b with the factors the state word names, between its row and
// column scalings (b and x scaled as A was); the INFO of the solve.
int solveWithFactors(const FactorSolveCall& c, int state, int rank, double* x)
{
    int info = linSysSolved;
    if (state & linSysRowsScaled)
        for (int i = 0; i < c.order; ++i) x[i] *= c.rowScale[i];
    if ((state & linSysFactorMask) == linSysLuValid) {
        int sinfo = 0;
        dgetrs_("N", c.n, &kOne, c.factors, c.n, c.pivots, x, c.n, &sinfo, 1);
    } else {
        info = solveMinimumNorm(c, rank, x);
    }
    if (state & linSysColumnsScaled)
        for (int i = 0; i < c.order; ++i) x[i] *= c.columnScale[i];
    return info;
}

// r = b - A·x with the caller's A and the saved b: a component above the
// tolerance (or a NaN one) makes the system inconsistent.
int checkResidual(const FactorSolveCall& c, const double* x, double* savedB, int info)
{
    const double minusOne = -1.0, plusOne = 1.0;
    dgemv_("N", c.n, c.n, &minusOne, c.A, c.lda, x, &kOne, &plusOne, savedB, &kOne, 1);
    for (int i = 0; i < c.order; ++i) {
        if (std::fabs(savedB[i]) <= c.tolerance) continue;
        reportComponent("Residual", i + 1, c.systemNumber, savedB[i]);
        if (!ignoreLinearSolveErrors) info = linSysFailed;
    }
    return info;
}

// A solution component that is not finite fails the solve.
int checkSolutionFinite(const FactorSolveCall& c, const double* x, const char* const* names,
                        int info)
{
    for (int i = 0; i < c.order; ++i) {
        if (!notFinite(x[i])) continue;
        if (names != nullptr) {
            char line[200];
            const char* name = names[i] != nullptr ? names[i] : "";
            std::snprintf(line, sizeof line, "In system %ld %.50s = %e",
                          static_cast<long>(c.systemNumber), name, x[i]);
            printLine(line);
        } else {
            reportComponent("Solution", i + 1, c.systemNumber, x[i]);
        }
        if (!ignoreLinearSolveErrors) info = linSysFailed;
    }
    return info;
}

}  // namespace

int linSysFactorSolve(const int* flags, const double* A, const int* lda, const int* n, double* x,
                      const double* tol, int* iwork, double* work, int* undetermined, int* state,
                      int* info, const int* systemNumber, const char* const* names)
{
    const int nn = *n;
    *info = linSysSolved;
    if (nn <= 0) return 0;
    if (leadingDimensionRefused(*lda, nn)) {
        *info = linSysFailed;
        return 0;
    }
    const FactorSolveCall c =
        sliceArrays(A, lda, n, *tol, *systemNumber, iwork, work, undetermined);

    reportNonFiniteRhs(c, x);

    int kind = keptFactorKind(c, *state);
    if (kind == linSysNoFactors) {
        *state = factorise(c, *flags);
        kind = *state & linSysFactorMask;
    }

    // A rank-deficient answer is checked against b, which the solve replaces.
    const int rank = kind == linSysQrValid ? *c.rank : nn;
    const bool residualChecked = kind == linSysQrValid && rank < nn;
    double* savedB = c.estimateMax;
    if (residualChecked) std::memcpy(savedB, x, sizeof(double) * static_cast<std::size_t>(nn));
    *info = solveWithFactors(c, *state, rank, x);
    *info = residualChecked ? checkResidual(c, x, savedB, *info)
                            : checkSolutionFinite(c, x, names, *info);
    return 0;
}

int linSysSolve(const int* systemNumber, const int* flags, const double* A, const int* lda,
                const int* n, double* x, const double* time, const int* warnSwitch,
                const int* warnLevel, double* work, int* iwork, int* state,
                const char* const* names, int* ierr)
{
    *ierr = 0;
    if (!solveToleranceSet) {
        solveTolerance = kBaseTolerance;
        if (fixedStepSolverFlag) solveTolerance *= 10000.0;
        solveToleranceSet = 1;
    }
    if (leadingDimensionRefused(*lda, *n)) {
        *ierr = 1;
        return 0;
    }
    int info = 0;
    int* undetermined = *n > 0 ? iwork + *n + 1 : iwork;
    linSysFactorSolve(flags, A, lda, n, x, &solveTolerance, iwork, work, undetermined, state,
                      &info, systemNumber, names);
    if (info == linSysMinimumNorm && *warnSwitch == 1 && *warnLevel >= 80)
        printSingularWarning(time, systemNumber, *n, x, undetermined, names);
    if (info == linSysFailed) {
        printFailure(time, systemNumber);
        *ierr = 1;
    }
    return 0;
}

int linSysSolveNoNames(const int* systemNumber, const int* flags, const double* A,
                       const int* lda, const int* n, double* x, const double* time,
                       const int* warnSwitch, const int* warnLevel, double* work, int* iwork,
                       int* state, int* ierr)
{
    return linSysSolve(systemNumber, flags, A, lda, n, x, time, warnSwitch, warnLevel, work,
                       iwork, state, nullptr, ierr);
}

int linSysFactorSolveMinNorm(const int* flags, double* A, const int* lda, const int* n,
                             double* x, const double* tol, int* iwork, double* work,
                             int* undetermined, int* info)
{
    const int nn = *n;
    const int ld = *lda;
    const double tolerance = *tol;
    *info = linSysSolved;
    if (nn <= 0) return 0;
    if (leadingDimensionRefused(ld, nn)) {
        *info = linSysFailed;
        return 0;
    }
    for (int i = 0; i < nn; ++i) undetermined[i] = 0;

    if (*flags == 0) {
        double* f = work;
        copyMatrix(A, ld, nn, f);
        double anorm = dlange_("1", n, n, f, n, work + square(nn), 1);
        int finfo = 0;
        dgetrf_(n, n, f, n, iwork, &finfo);
        if (finfo == 0) {
            double rcond = 0.0;
            int cinfo = 0;
            dgecon_("1", n, f, n, &anorm, &rcond, work + square(nn), undetermined, &cinfo, 1);
            // DGECON leaves its signs in the flags' place.
            for (int i = 0; i < nn; ++i) undetermined[i] = 0;
            if (cinfo == 0 && rcond > tolerance) {
                int sinfo = 0;
                dgetrs_("N", n, &kOne, f, n, iwork, x, n, &sinfo, 1);
                return 0;
            }
        }
    } else if (*flags != 1) {
        return 0;
    }

    // QR with column pivoting of A itself.
    *info = linSysMinimumNorm;
    double* tau = work;
    double* tauTrapezoid = work + nn;  // also DGEQPF's 3n work and the first estimate vector
    double* estimateMin = work + nn;
    double* estimateMax = work + 2 * nn;  // later the permutation markers
    for (int i = 0; i < nn; ++i) iwork[i] = 0;
    int qinfo = 0;
    dgeqpf_(n, n, A, lda, iwork, tau, tauTrapezoid, &qinfo);
    int oinfo = 0;
    dorm2r_("L", "T", n, &kOne, n, A, lda, tau, x, n, estimateMin, &oinfo, 1, 1);
    int rank = estimateRank(nn, A, ld, tolerance, estimateMin, estimateMax);
    if (rank >= nn) *info = linSysSolved;
    for (int i = rank; i < nn; ++i) {
        // A Q'b component beyond the rank (or a NaN one) makes the system
        // inconsistent.
        if (!(std::fabs(x[i]) <= tolerance)) {
            *info = linSysFailed;
            return 0;
        }
        undetermined[i] = 1;
        x[i] = 0.0;
    }
    if (rank > 0 && rank < nn) {
        int tinfo = 0;
        dtzrqf_(&rank, n, A, lda, tauTrapezoid, &tinfo);
    }
    minimumNormAnswer(nn, rank, A, ld, tauTrapezoid, iwork, x, undetermined, estimateMax);
    return 0;
}

int linSysSolveMinNorm(const int* systemNumber, const int* flags, double* A, const int* lda,
                       const int* n, double* x, const double* time, const int* warnSwitch,
                       const int* warnLevel, double* work, int* iwork, int* ierr)
{
    *ierr = 0;
    if (!minNormToleranceSet) {
        minNormTolerance = kBaseTolerance;
        minNormToleranceSet = 1;
    }
    if (leadingDimensionRefused(*lda, *n)) {
        *ierr = 1;
        return 0;
    }
    int info = 0;
    int* undetermined = *n > 0 ? iwork + *n : iwork;
    linSysFactorSolveMinNorm(flags, A, lda, n, x, &minNormTolerance, iwork, work, undetermined,
                             &info);
    if (info == linSysMinimumNorm && *warnSwitch == 1 && *warnLevel >= 80)
        printSingularWarning(time, systemNumber, *n, x, undetermined, nullptr);
    if (info == linSysFailed) {
        printFailure(time, systemNumber);
        *ierr = 1;
    }
    return 0;
}

int QRVLIN(int* InvRev, const int* n, double* x, const double* res, double* A, const int* lda,
           double* work, int* iwork, const double* time, const int* warnSwitch,
           const int* warnLevel, const int* systemNumber, int* ierr)
{
    const int nn = *n;
    const int code = *InvRev;
    if (nn <= 0) {
        *InvRev = 0;  // nothing to build
        return 0;
    }
    if (leadingDimensionRefused(*lda, nn)) {
        *ierr = 1;
        *InvRev = 0;
        return 0;
    }
    auto unitVector = [&](int j) {
        for (int i = 0; i < nn; ++i) x[i] = 0.0;
        x[j - 1] = 1.0;
    };
    if (code < 0) {
        for (int i = 0; i < nn; ++i) x[i] = 0.0;
        *InvRev = 1;
        return 0;
    }
    if (code == 1) {
        // res(0) = -b.
        for (int i = 0; i < nn; ++i) work[i] = -res[i];
        iwork[0] = 1;
        unitVector(1);
        *InvRev = 3;
        return 0;
    }
    // The column counter must name a column still to be filled.
    if (code == 3 && iwork[0] >= 1 && iwork[0] <= nn) {
        int j = iwork[0];
        double* aj = A + static_cast<std::ptrdiff_t>(j - 1) * *lda;
        for (int i = 0; i < nn; ++i) aj[i] = res[i] + work[i];
        iwork[0] = ++j;
        if (j <= nn) {
            unitVector(j);
            return 0;
        }
        const int noFlags = 0;
        linSysSolveMinNorm(systemNumber, &noFlags, A, lda, n, work, time, warnSwitch, warnLevel,
                           work + nn, iwork + 1, ierr);
        for (int i = 0; i < nn; ++i) x[i] = work[i];
        *InvRev = 0;
        return 0;
    }
    messageLineInteger("... Wrong input argument of QRVLIN, InvRev = ", &code);
    *ierr = 1;
    *InvRev = 0;
    return 0;
}

int linSysClear(double* A, const int* lda, const int* n, double* b, int* ierr)
{
    const int nn = *n;
    if (nn > *lda) {
        messageLine("--- Too large matrix. MaxMat in kxmodel needs to be increased.");
        *ierr = 1;
        return 0;
    }
    for (int j = 0; j < nn; ++j) {
        double* aj = A + static_cast<std::ptrdiff_t>(j) * *lda;
        for (int i = 0; i < nn; ++i) aj[i] = 0.0;
    }
    for (int i = 0; i < nn; ++i) b[i] = 0.0;
    *ierr = 0;
    return 0;
}

int linSysSolveLinpack(double* A, const int* lda, const int* n, double* b, double* z, int* ipvt,
                       int* ierr)
{
    const int nn = *n;
    *ierr = 0;
    if (nn <= 0) return 0;
    if (leadingDimensionRefused(*lda, nn)) {
        *ierr = 1;
        return 0;
    }
    double rcond = 0.0;
    luFactorCondition(A, lda, n, ipvt, &rcond, z);
    // An exact zero on U's diagonal is singular whatever the estimate says:
    // the solve would divide by it.
    bool singular = !(1.0 + 0.01 * rcond > 1.0);
    for (int k = 0; k < nn && !singular; ++k)
        if (A[static_cast<std::ptrdiff_t>(k) * *lda + k] == 0.0) singular = true;
    if (singular) {
        double condition = rcond != 0.0 ? 1.0 / rcond : HUGE_VAL;
        messageLine("--- Error in Quorva model:");
        messageLine("---    System of equations is singular.");
        messageLineReal("---   Condition number = ", &condition);
        *ierr = 1;
        return 0;
    }
    const int job = 0;
    luSolve(A, lda, n, ipvt, b, &job);
    return 0;
}
