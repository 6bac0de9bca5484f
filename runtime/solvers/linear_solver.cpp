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

}  // namespace

int linSysFactorSolve(const int* flags, const double* A, const int* lda, const int* n, double* x,
                      const double* tol, int* iwork, double* work, int* undetermined, int* state,
                      int* info, const int* systemNumber, const char* const* names)
{
    const int nn = *n;
    const int ld = *lda;
    const double tolerance = *tol;
    const int sys = *systemNumber;
    *info = linSysSolved;
    if (nn <= 0) return 0;
    if (leadingDimensionRefused(ld, nn)) {
        *info = linSysFailed;
        return 0;
    }

    for (int i = 0; i < nn; ++i)
        if (notFinite(x[i])) reportComponent("Rhs", i + 1, sys, x[i]);

    const std::ptrdiff_t nsq = square(nn);
    double* f = work;                      // the factors, leading dimension n
    double* tau = work + nsq;              // QR: Householder scalars; LU: DGECON's 4n work
    double* tauTrapezoid = tau + nn;       // the trapezoid's scalars (DGEQPF's 3n work)
    double* estimateMin = tau + 2 * nn;    // later the permutation markers and scratch
    double* estimateMax = tau + 3 * nn;    // later the saved b of the residual check
    double* rowScale = tau + 4 * nn;
    double* columnScale = tau + 5 * nn;
    int* pivots = iwork;

    int kind = *state & linSysFactorMask;
    if (kind != linSysNoFactors && !cachedFactorsUsable(kind, nn, iwork, estimateMin))
        kind = linSysNoFactors;

    if (kind == linSysNoFactors) {
        copyMatrix(A, ld, nn, f);
        int scale = 0;
        bool failed = false;
        double rowcnd = 0.0, colcnd = 0.0, amax = 0.0;
        if (*flags & linSysEquilibrate) {
            int einfo = 0;
            dgeequ_(n, n, A, lda, rowScale, columnScale, &rowcnd, &colcnd, &amax, &einfo);
            if (einfo != 0) {
                failed = true;  // a zero row or column
            } else {
                char equed = 'N';
                dlaqge_(n, n, f, n, rowScale, columnScale, &rowcnd, &colcnd, &amax, &equed, 1);
                scale = equilibrationState(equed);
            }
        }
        if (!(*flags & linSysForceQr) && !failed) {
            double anorm = dlange_("1", n, n, f, n, tau, 1);
            int finfo = 0;
            dgetrf_(n, n, f, n, pivots, &finfo);
            if (finfo != 0) {
                failed = true;
            } else {
                double rcond = 0.0;
                int cinfo = 0;
                dgecon_("1", n, f, n, &anorm, &rcond, tau, undetermined, &cinfo, 1);
                // A NaN estimate is no evidence of a regular matrix.
                if (cinfo != 0 || !(rcond > tolerance)) failed = true;
            }
            // DGECON leaves its signs in the flags' place.
            for (int i = 0; i < nn; ++i) undetermined[i] = 0;
            if (!failed) kind = linSysLuValid;
        }
        if (kind == linSysNoFactors) {
            if (failed) {
                copyMatrix(A, ld, nn, f);
                if (scale != 0) {
                    char equed = 'N';
                    dlaqge_(n, n, f, n, rowScale, columnScale, &rowcnd, &colcnd, &amax, &equed,
                            1);
                }
            }
            for (int i = 0; i < nn; ++i) pivots[i] = 0;  // every column free
            int qinfo = 0;
            dgeqpf_(n, n, f, n, pivots, tau, tauTrapezoid, &qinfo);
            int rank = estimateRank(nn, f, nn, tolerance, estimateMin, estimateMax);
            if (rank > 0 && rank < nn) {
                int tinfo = 0;
                dtzrqf_(&rank, n, f, n, tauTrapezoid, &tinfo);
            }
            iwork[nn] = rank;
            kind = linSysQrValid;
        }
        *state = scale | kind;
    }

    // Solve.
    const int rank = kind == linSysQrValid ? iwork[nn] : nn;
    const bool checkResidual = kind == linSysQrValid && rank < nn;
    double* savedB = estimateMax;
    if (checkResidual) std::memcpy(savedB, x, sizeof(double) * static_cast<std::size_t>(nn));
    if (*state & linSysRowsScaled)
        for (int i = 0; i < nn; ++i) x[i] *= rowScale[i];

    if (kind == linSysLuValid) {
        int sinfo = 0;
        dgetrs_("N", n, &kOne, f, n, pivots, x, n, &sinfo, 1);
    } else {
        *info = linSysMinimumNorm;
        for (int i = 0; i < nn; ++i) undetermined[i] = 0;
        int oinfo = 0;
        dorm2r_("L", "T", n, &kOne, n, f, n, tau, x, n, estimateMin, &oinfo, 1, 1);
        if (rank >= nn) *info = linSysSolved;
        for (int i = rank; i < nn; ++i) {
            undetermined[i] = 1;
            x[i] = 0.0;
        }
        minimumNormAnswer(nn, rank, f, nn, tauTrapezoid, pivots, x, undetermined, estimateMin);
    }

    if (*state & linSysColumnsScaled)
        for (int i = 0; i < nn; ++i) x[i] *= columnScale[i];

    // Checks.
    if (checkResidual) {
        // r = b - A·x with the caller's A; a NaN residual fails as well.
        const double minusOne = -1.0, plusOne = 1.0;
        dgemv_("N", n, n, &minusOne, A, lda, x, &kOne, &plusOne, savedB, &kOne, 1);
        for (int i = 0; i < nn; ++i) {
            if (std::fabs(savedB[i]) <= tolerance) continue;
            reportComponent("Residual", i + 1, sys, savedB[i]);
            if (!ignoreLinearSolveErrors) *info = linSysFailed;
        }
    } else {
        for (int i = 0; i < nn; ++i) {
            if (!notFinite(x[i])) continue;
            if (names != nullptr) {
                char line[200];
                const char* name = names[i] != nullptr ? names[i] : "";
                std::snprintf(line, sizeof line, "In system %ld %.50s = %e",
                              static_cast<long>(sys), name, x[i]);
                printLine(line);
            } else {
                reportComponent("Solution", i + 1, sys, x[i]);
            }
            if (!ignoreLinearSolveErrors) *info = linSysFailed;
        }
    }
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
