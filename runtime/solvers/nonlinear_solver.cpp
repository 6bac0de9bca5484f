// The entries of the nonlinear solver: the model's entry with its start lines,
// iterate trace, evaluation counters and reports; the driver QrvNL; the
// by-address and older entries.
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/block_types.h"
#include "nl_hybrid_core.h"
#include "nonlinear_solver.h"

namespace {

// The first step bound, relative to the scaled variables.
constexpr double kFirstStepBound = 100.0;

inline void line(const char* text) { printMessageLine(text, static_cast<int>(std::strlen(text))); }

inline void lineReal(const char* text, double value)
{
    printMessageLineReal(text, &value, static_cast<int>(std::strlen(text)));
}

inline void lineInteger(const char* text, int value)
{
    printMessageLineInteger(text, &value, static_cast<int>(std::strlen(text)));
}

// The largest magnitude in f, 0 for n <= 0. A NaN sticks: once norm is NaN, a > norm is false for
// every later number, so the reports show NaN instead of a harmless-looking value.
double residueNorm(int n, const double* f)
{
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double a = std::fabs(f[i]);
        if (a > norm || std::isnan(a)) norm = a;
    }
    return norm;
}

// Guards every index systemNumber - 1 into the counter arrays. A number outside the range is no
// error: the solve runs on, uncounted.
inline bool countersHeld(int systemNumber, int systemCapacity)
{
    return systemNumber >= 1 && systemNumber <= systemCapacity;
}

// How an entry prints and counts.
struct EntryStyle {
    int startLinesFreshOnly;  // start lines for request -1 only (else for every request < 0)
    int traceSkipsProbes;     // the iterate trace skips code 5 as well as code 3
    int traceNamed;           // the iterate trace prints x with the names
    int traceResidual;        // the iterate trace prints the residual and a blank line
    int countStarts;          // start codes -30 to -10 count as evaluations
};

// The fields go by position. This style prints start lines for each negative code, leaves codes 3
// and 5 out of the trace, and adds the residual to it.
constexpr EntryStyle kLiveStyle{0, 1, 1, 1, 1};
constexpr EntryStyle kOlderStyle{1, 0, 1, 0, 0};
constexpr EntryStyle kBasicStyle{1, 0, 0, 0, 0};

// One call of a solve for the entries that print and count: it reports on the code the caller
// brings, runs one step through QrvNL, and writes the outcome only when no further evaluation is
// asked for. The style alone separates the entries' output; the numerical path is the same for
// all.
void solveAndReport(const EntryStyle& style, int* request, int type, int n, double* x, double* f,
                    double* fjac, double tol1, double tol2, int* info, double* work, int lwork,
                    int* iwork, int flags, int systemNumber, double time, int* residualCounts,
                    int* jacobianCounts, int systemCapacity, const char* const* names,
                    const double* nominal, int* ierr)
{
    // Taken before QrvNL overwrites *request, since the trace and the counters below describe the
    // evaluation just delivered, not the next one wanted.
    const int code = *request;
    const bool startLines = style.startLinesFreshOnly ? code == nlStartFresh : code < 0;
    if (startLines && (flags & LogSolverSummary)) {
        printLine(" ");
        lineInteger("Solving nonlinear system of equations number = ", systemNumber);
        lineReal("        iteratively at Time = ", time);
    }
    if ((flags & LogSolverIterates) && code != nlEvalDifferencePoint &&
        !(style.traceSkipsProbes && code == nlEvalLineSearchPoint)) {
        printNamedVector(n, x, style.traceNamed ? names : nullptr);
        if (style.traceResidual) {
            // On a fresh start f has not been evaluated yet, so only x is worth printing.
            if (code != nlStartFresh) {
                printLine("Residual:");
                printNamedVector(n, f, nullptr);
            }
            printLine(" ");
        }
    }
    if (countersHeld(systemNumber, systemCapacity)) {
        const int k = systemNumber - 1;
        // A positive code means the caller has just evaluated f, whether or not it succeeded. With
        // the failure offset added the code no longer equals nlEvalResidualJacobian, so a failed
        // Jacobian evaluation adds to the residual count only.
        if (code > 0) {
            ++residualCounts[k];
            if (code == nlEvalResidualJacobian) ++jacobianCounts[k];
        } else if (style.countStarts && code >= nlRestartFromFactorsAlt &&
                   code <= nlStartWithResidual) {
            ++residualCounts[k];
            if (code >= nlStartBoundedLast && code <= nlStartWithJacobian) ++jacobianCounts[k];
        }
    }

    QrvNL(request, type, n, x, f, fjac, tol1, tol2, info, work, lwork, iwork, nominal);
    // A positive request means the solve is still under way, and info is not yet to be judged. The
    // test is not for nlDone, because an improper type leaves a negative start code in place and
    // must still be reported as a failure.
    if (*request > 0) return;

    if (*info != nlInfoConverged) {
        // LogQuiet alone silences the report; with LogSolverSummary set as well it is printed. The
        // error flag below is raised in either case, and is never cleared here, so one failure
        // among several solves stays visible to the caller.
        if ((flags & LogSolverSummary) || !(flags & LogQuiet))
            nlReportFailure(&time, &systemNumber, info, &n, &type, &tol1, x, f, residualCounts,
                            jacobianCounts, &systemCapacity, names);
        *ierr = 1;
    } else if (flags & LogSolverSummary) {
        nlReportSuccess(&systemNumber, &n, x, f, residualCounts, jacobianCounts, &systemCapacity,
                        names);
    }
}

// The integer state for nlSolveSystemBasic, whose callers pass no iwork. It is shared by all
// solves through that entry and must last from call to call, so one solve has to end before
// another begins there.
constinit int basicIntState[nlSolverIntStateLength] = {};

// The lines with a system's accumulated evaluation counts: the residual line
// has a shorter text when no Jacobian was evaluated, and each line stands
// only when its count is positive.
struct CounterTexts {
    const char* residualsBesideJacobians;
    const char* residualsAlone;
    const char* jacobians;
};

constexpr CounterTexts successCounterTexts = {
    "            Acc. number of residue     calc.:",
    "            Acc. number of residue calculations:",
    "            Acc. number of symbolic Jacobian calc.:"};
constexpr CounterTexts failureCounterTexts = {
    "   Accumulated number of residue       calc.:",
    "   Accumulated number of residue calculations:",
    "   Accumulated number of symbolic Jacobian calc.:"};

// Prints the totals the model has gathered over all solves of this system, not those of the solve
// just ended. Nothing is printed for a system number without counters.
void printCounters(int systemNumber, int systemCapacity, const int* nlResidualCounts,
                   const int* nlJacobianCounts, const CounterTexts& texts)
{
    if (!countersHeld(systemNumber, systemCapacity)) return;
    const int residuals = nlResidualCounts[systemNumber - 1];
    const int jacobians = nlJacobianCounts[systemNumber - 1];
    // With 12 residuals and 3 Jacobians both lines appear, the first with the text that lines up
    // with the second; with 12 and 0 the single longer text stands alone.
    if (residuals > 0)
        lineInteger(jacobians > 0 ? texts.residualsBesideJacobians : texts.residualsAlone, residuals);
    if (jacobians > 0) lineInteger(texts.jacobians, jacobians);
}

}  // namespace

// Of the entries that print and count, the one that takes nominal values; the older ones pass null
// for them.
void nlSolveSystem(int* request, int type, int n, double* x, double* f, double* fjac, double tol1,
                   double tol2, int* info, double* work, int lwork, int* iwork, int logFlags,
                   int systemNumber, double time, int* nlResidualCounts, int* nlJacobianCounts,
                   int systemCapacity, const char* const* names, const double* nominal, int* ierr)
{
    solveAndReport(kLiveStyle, request, type, n, x, f, fjac, tol1, tol2, info, work, lwork, iwork,
                   logFlags, systemNumber, time, nlResidualCounts, nlJacobianCounts,
                   systemCapacity, names, nominal, ierr);
}

// Everything here is derived again from the arguments on each call, including the division of
// work, so type, n, the tolerances and the arrays must stay the same until the solve ends.
void QrvNL(int* request, int type, int n, double* x, double* f, double* fjac, double tol1,
           double tol2, int* info, double* work, int lwork, int* iwork, const double* nominal)
{
    int mode;
    int firstSupplied;
    switch (type) {
    case nlJacobianSupplied:
        mode = nlModeSupplied;
        firstSupplied = 0;
        break;
    case nlJacobianNumeric:
        mode = nlModeNumeric;
        firstSupplied = 0;
        break;
    // Runs in numeric mode like the case above; the flag only tells the core to take the first
    // Jacobian from fjac.
    case nlJacobianFirstSupplied:
        mode = nlModeNumeric;
        firstSupplied = 1;
        break;
    default:
        // A start code stays as it was (the caller sees INFO 0); a solve
        // under way cannot go on and ends.
        *info = nlInfoImproperInput;
        if (*request > 0) *request = nlDone;
        return;
    }
    // The work length is the fixed head, seven vectors of n and a packed triangle: for n = 10, 70
    // + 55 = 125 elements beyond the head. It is computed in 64 bits so that a large n cannot wrap
    // round to a small requirement and pass the test.
    if (n <= 0 || static_cast<long long>(lwork) < nlSolverWorkHead + 7LL * n +
                                                      static_cast<long long>(n) * (n + 1) / 2) {
        *info = nlInfoImproperInput;
        *request = nlDone;
        return;
    }
    const int maxfev = nlCallLimit(type, n);
    // The tolerances grow with the square root of n: tol1 = 1e-6 with n = 4 gives tolA = 2e-6.
    const double rootN = std::sqrt(static_cast<double>(n));
    double tolA = tol1 * rootN;
    // A NaN fails this comparison and goes on to the core unchanged; only zero and negative values
    // take the default.
    if (tolA <= 0.0) tolA = std::sqrt(epsmch);
    double tolB = tol2 * rootN;
    // Written as a negation so that a NaN tolB is replaced too. With tolA = 2e-6 a tolB of 1e-3 is
    // cut to 2e-6, so tolB is never the looser of the two.
    if (!(tolB <= tolA)) tolB = tolA;
    const int lr = n * (n + 1) / 2;
    // The vectors follow the head without gaps. For n = 3, counted from the end of the head, diag
    // starts at 0, qtf at 3, the four wa vectors at 6, 9, 12 and 15, rowScale at 18 and r at 21
    // with 6 elements. They carry the solve between calls, so a changed order would also break a
    // restart from saved work.
    double* diag = work + nlSolverWorkHead;
    double* qtf = diag + n;
    double* wa1 = qtf + n;
    double* wa2 = wa1 + n;
    double* wa3 = wa2 + n;
    double* wa4 = wa3 + n;
    double* rowScale = wa4 + n;
    double* r = rowScale + n;
    // The two evaluation counters are the first elements of iwork, which is also handed over whole
    // as the saved state; the head of work goes the same way beside the vectors cut from it.
    nlHybridCore(request, mode, n, x, f, fjac, n, tolA, tolB, maxfev, n - 1, n - 1, nominal, diag,
                 rowScale, kFirstStepBound, info, &iwork[0], &iwork[1], r, lr, qtf, wa1, wa2, wa3,
                 wa4, firstSupplied, work, iwork);
    // Callers know only one code for lack of progress. Left as it was, the stalled code would fall
    // to the default case of nlReportFailure and be printed as a wrong INFO.
    if (*info == nlInfoStalled) *info = nlInfoNotProgressing;
}

// Goes straight to QrvNL, so nothing is printed or counted and no error flag is raised. The return
// value is 0 even when the solve fails; the caller must look at info.
int nlSolveByRef(int* request, const int* type, const int* n, double* x, double* f, double* fjac,
                 const double* tol1, const double* tol2, int* info, double* work,
                 const int* lwork, int* iwork)
{
    QrvNL(request, *type, *n, x, f, fjac, *tol1, *tol2, info, work, *lwork, iwork, nullptr);
    return 0;
}

// The one tolerance serves as both tol1 and tol2, so tolB equals tolA. Without names the vectors
// print as braced lists.
int nlSolveSystemBasic(int* request, const int* type, const int* n, double* x, double* f,
                       double* fjac, const double* tol, int* info, double* work,
                       const int* lwork, const int* logFlags, const int* systemNumber,
                       const double* time, int* nlResidualCounts, int* nlJacobianCounts,
                       const int* systemCapacity, int* ierr)
{
    solveAndReport(kBasicStyle, request, *type, *n, x, f, fjac, *tol, *tol, info, work, *lwork,
                   basicIntState, *logFlags, *systemNumber, *time, nlResidualCounts,
                   nlJacobianCounts, *systemCapacity, nullptr, nullptr, ierr);
    return 0;
}

// Like nlSolveSystem but with kOlderStyle: start lines for a fresh start only, no residual in the
// trace, code 5 traced, and start codes not counted as evaluations.
int nlSolveSystemNamed(int* request, const int* type, const int* n, double* x, double* f,
                       double* fjac, const double* tol1, const double* tol2, int* info,
                       double* work, const int* lwork, int* iwork, const int* logFlags,
                       const int* systemNumber, const double* time, int* nlResidualCounts,
                       int* nlJacobianCounts, const int* systemCapacity,
                       const char* const* names, int* ierr)
{
    solveAndReport(kOlderStyle, request, *type, *n, x, f, fjac, *tol1, *tol2, info, work, *lwork,
                   iwork, *logFlags, *systemNumber, *time, nlResidualCounts, nlJacobianCounts,
                   *systemCapacity, names, nullptr, ierr);
    return 0;
}

// The null names turn the trace and the reports from "name = value" lines into braced lists; all
// else is as in nlSolveSystemNamed.
int nlSolveSystemUnnamed(int* request, const int* type, const int* n, double* x, double* f,
                         double* fjac, const double* tol1, const double* tol2, int* info,
                         double* work, const int* lwork, int* iwork, const int* logFlags,
                         const int* systemNumber, const double* time, int* nlResidualCounts,
                         int* nlJacobianCounts, const int* systemCapacity, int* ierr)
{
    return nlSolveSystemNamed(request, type, n, x, f, fjac, tol1, tol2, info, work, lwork, iwork,
                              logFlags, systemNumber, time, nlResidualCounts, nlJacobianCounts,
                              systemCapacity, nullptr, ierr);
}

int nlSolveSystemOneTolerance(int* request, const int* type, const int* n, double* x, double* f,
                              double* fjac, const double* tol, int* info, double* work,
                              const int* lwork, int* iwork, const int* logFlags,
                              const int* systemNumber, const double* time,
                              int* nlResidualCounts, int* nlJacobianCounts,
                              const int* systemCapacity, int* ierr)
{
    return nlSolveSystemUnnamed(request, type, n, x, f, fjac, tol, tol, info, work, lwork, iwork,
                                logFlags, systemNumber, time, nlResidualCounts, nlJacobianCounts,
                                systemCapacity, ierr);
}

// Reads only what it is given and changes nothing, so f must still hold the final residual when it
// is called.
void nlReportSuccess(const int* systemNumber, const int* n, const double* x, const double* f,
                     const int* nlResidualCounts, const int* nlJacobianCounts,
                     const int* systemCapacity, const char* const* names)
{
    lineReal("  Solution: Infinity-norm of residue = ", residueNorm(*n, f));
    printCounters(*systemNumber, *systemCapacity, nlResidualCounts, nlJacobianCounts, successCounterTexts);
    printNamedVector(*n, x, names);
    line("Residual:");
    // The names belong to the unknowns, not to the equations, so the residual goes out without
    // them.
    printNamedVector(*n, f, nullptr);
}

// Explains info in words, then prints the counts and the last x and f. It neither sets the error
// flag nor looks at the log flags; solveAndReport does both.
void nlReportFailure(const double* time, const int* systemNumber, const int* info, const int* n,
                     const int* type, const double* tol1, const double* x, const double* f,
                     const int* nlResidualCounts, const int* nlJacobianCounts,
                     const int* systemCapacity, const char* const* names)
{
    lineReal("SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME =", *time);
    lineInteger("   Nonlinear system of equations number = ", *systemNumber);
    lineReal("   Infinity-norm of residue = ", residueNorm(*n, f));
    switch (*info) {
    case nlInfoImproperInput:
        line("   Improper input parameters (wrong initialization)");
        break;
    case nlInfoCallLimit:
        line("   Number of calls to nonlinear solver QrvNL has reached or exceeded");
        // The limit is not stored with the solve but computed again, from the same type and n that
        // QrvNL used.
        lineInteger("   the maximum allowed number of function calls= ", nlCallLimit(*type, *n));
        break;
    case nlInfoNoImprovement:
        // The tolerance as the caller gave it, before the scaling by the square root of n, so that
        // it can be recognised in the model's settings.
        lineReal("   The tolerance of ", *tol1);
        line("   is too small. No further improvement");
        line("   in the approximate solution is possible.");
        break;
    case nlInfoNotProgressing:
        line("   Iteration is not making good progress.");
        break;
    // Reached by any outcome without a text of its own, nlInfoConverged included if a caller
    // reports it here.
    default:
        lineInteger("   Argument INFO = ", *info);
        line("   of solver QrvNL is wrong.");
        break;
    }
    printCounters(*systemNumber, *systemCapacity, nlResidualCounts, nlJacobianCounts, failureCounterTexts);
    line("   Last values of solution vector:");
    printNamedVector(*n, x, names);
    line("   Last values of residual vector:");
    printNamedVector(*n, f, nullptr);
    printLine(" ");
}

void printNamedVector(int n, const double* v, const char* const* names)
{
    // The failure report also runs when n itself was the improper input, so a negative n is turned
    // into an empty vector before its address is passed on.
    if (n < 0) n = 0;
    if (!names) {
        printMessageLineVector("", v, &n, 0);
        return;
    }
    for (int i = 0; i < n; ++i) {
        char text[80];
        // A null entry prints as an empty name, giving a line that begins with " = ".
        const char* name = names[i] ? names[i] : "";
        int length = 0;
        // At most 70 characters are taken, so with " = " and the terminator the text needs 74 of
        // the 80 bytes, however long the name is.
        while (length < 70 && name[length] != '\0') {
            text[length] = name[length];
            ++length;
        }
        // Four bytes bring the terminator along, but the length passed on leaves it out: "speed"
        // gives length 5 and a text of 8 characters.
        std::memcpy(text + length, " = ", 4);
        printMessageLineReal(text, &v[i], length + 3);
    }
}
