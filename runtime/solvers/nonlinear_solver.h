// Nonlinear equation solver (Powell hybrid method), driven in reverse
// communication by model code.
//
// The caller owns every piece of a solve's state: x, f, the Jacobian array, a
// double work array (NlSolverWork) and an int state array (NlSolverIntState).
// Each call returns a request code; the caller evaluates what the code asks at
// the current x and calls again with the same code (plus nlEvalFailedOffset
// when its evaluation failed), until the code comes back as nlDone.
#pragma once

// The request, Jacobian-type and outcome codes, the work sizes and the machine
// constants.
#include "nl_constants.h"

// nlSolveSystem
//
//   Purpose. The entry every model calls to solve an algebraic loop, a
//   system f(x) = 0 of n equations in n unknowns. It prints the start lines
//   and the iterate trace the log flags ask for, counts the evaluations of
//   the system, runs one step of the solver (QrvNL, which maps the type and
//   the tolerances onto nlHybridCore) and, once the solve has ended, prints
//   the success or failure report and raises the error flag on failure. It
//   never calls the model: each call returns a request, the caller evaluates
//   what it names at the current x and calls again with the same code.
//
//   The caller's side of a solve, in order: fill x with the start values;
//   evaluate at x what the start code says is given (f, and fjac for
//   nlStartWithJacobian); set request to that start code; then call, and
//   while request comes back positive evaluate what it asks (adding
//   nlEvalFailedOffset to request when the evaluation fails, x left as it
//   was) and call again. The solve has ended when request comes
//   back 0 (nlDone), or, with an improper type, still holding the start code;
//   either way info holds the outcome and ierr tells a failure.
//
//   Parameters, in order. Input parameters are read and not changed; output
//   parameters are set on return; the others are both.
//
//   request is an integer variable (NlRequest). On input a start code or the
//     code of the previous return, answered (or that code plus
//     nlEvalFailedOffset). Start codes: nlStartFresh (nothing evaluated yet);
//     nlStartWithResidual (f holds f(x)); nlStartWithJacobian (f and fjac at
//     x); -12 to -19, as nlStartWithJacobian with at most (-code - 11) steps
//     for type nlJacobianSupplied, the last one not evaluated;
//     nlRestartFromFactors and nlRestartFromFactorsAlt (f at x; fjac, work and
//     iwork as the previous solve of this system left them, whose factors are
//     used again); -21 to -29, that restart with at most (-code - 20) steps.
//     Any other code starts the solve again from x: one <= 0 as nlStartFresh
//     does, a positive one keeping the row scales and the singular-point
//     escape of the solve it interrupts.
//     On output: nlEvalResidual (f at x), nlEvalResidualJacobian (f and fjac
//     at x), nlEvalDifferencePoint (f at a difference point of a numeric
//     Jacobian), nlEvalTrialPoint or, in a bounded solve, 11 to 19 (f at the
//     trial point of a step), nlEvalLineSearchPoint (f at a point of the
//     diagnostic line search), nlEvalBackoffPoint (f at a point of the
//     singular-point escape), or nlDone.
//   type is an integer input variable (NlJacobianType), fixed for the solve:
//     nlJacobianSupplied, every Jacobian from the caller; nlJacobianNumeric,
//     every Jacobian by finite differences; nlJacobianFirstSupplied, the first
//     Jacobian of each solve from fjac as the caller left it, the others by
//     finite differences. Any other value ends the call with info
//     nlInfoImproperInput and request as it was (a solve under way ends with
//     nlDone). The call limit is nlCallLimit(type, n).
//   n is a positive integer input variable, the number of equations and
//     unknowns; n <= 0 ends the solve with nlInfoImproperInput.
//   x is an array of length n: the start point before the first call, the
//     point at which to evaluate on each return, the final estimate at the
//     end. The solver writes it; the caller never changes it during a solve.
//   f is an array of length n: the caller leaves the residual at x in it; at
//     the end it holds the residual at the final x (after a bounded solve the
//     row-scaled residual of the point before its last step).
//   fjac is an n by n array, by columns (leading dimension n): the caller
//     leaves fjac(i, j) = df_i/dx_j in it for nlEvalResidualJacobian and the
//     start codes that supply a Jacobian; between calls it holds the solver's
//     orthogonal factor.
//   tol1 and tol2 are input variables, scaled by the square root of n:
//     tolA = tol1·sqrt(n), or sqrt(epsmch) when that is 0 or negative (a NaN
//     tol1 is improper input), and tolB = tol2·sqrt(n), at most tolA (tolA
//     also for a NaN tol2). The solve converges when the scaled
//     step and the scaled residual are both at most tolB; an end for lack of
//     progress counts as convergence when both are at most tolA. The failure
//     report for nlInfoNoImprovement prints tol1 as given.
//   info is an integer output variable, the outcome once the solve has ended:
//     nlInfoImproperInput  improper type, n, tol1, work length or nominal
//                          value;
//     nlInfoConverged      converged (also the end of a bounded solve, with
//                          x at its last step, unevaluated);
//     nlInfoCallLimit      the residual evaluations reached the call limit;
//     nlInfoNoImprovement  the step bound fell to the machine precision;
//     nlInfoNotProgressing too many slow steps, or a failed evaluation of the
//                          start point or of a difference point.
//     During a solve it holds the core's nlInfoIterating, except while the
//     diagnostic line search of LogSolverTrace runs: then it holds the
//     outcome already.
//   work is an array (NlSolverWork) of lwork elements, at least
//     nlSolverWorkLength(n): the saved values, scales, step vectors and the
//     triangular factor of the solve.
//   lwork is an integer input variable, the length of work; a shorter length
//     ends the solve with nlInfoImproperInput.
//   iwork is an integer array (NlSolverIntState) of at least
//     nlSolverIntStateLength elements: the counters and flags of the solve;
//     iwork[0] and iwork[1] count the residual evaluations and the supplied
//     Jacobians of this solve.
//   logFlags is an integer input variable, the block's log flags:
//     LogSolverSummary prints the start lines (a blank line, the system
//     number, the time) on every start code, and the success report;
//     LogSolverIterates prints, on entry of every call except with
//     nlEvalDifferencePoint and nlEvalLineSearchPoint, x (with names), then
//     unless the request is nlStartFresh "Residual:" and f, and a blank
//     line; LogSolverTrace makes a failed solve tabulate the residual
//     along its last step (requests nlEvalLineSearchPoint) before it ends;
//     LogQuiet silences the failure report unless LogSolverSummary is set.
//   systemNumber is an integer input variable, the system's number from 1,
//     printed in the start lines and the reports, and the index (from 1) of
//     its counters.
//   time is an input variable, the model time printed in the start lines and
//     the failure report.
//   nlResidualCounts and nlJacobianCounts are the model's integer arrays of
//     systemCapacity elements. Element systemNumber - 1 grows by one for every
//     call with a positive request (failure codes included), and with
//     nlEvalResidualJacobian the Jacobian count too; by one for every start
//     code from -30 to -10, and the Jacobian count for -19 to -11. They are
//     never reset here; the reports print them.
//   systemCapacity is an integer input variable, the length of the counter
//     arrays. A systemNumber outside 1 to systemCapacity counts nothing and
//     the reports leave the counts out.
//   names is an input array of n texts naming the unknowns, or null: the
//     reports and the iterate trace print "name = value" lines (a name cut to
//     70 characters) instead of a braced list.
//   nominal is an input array of n positive nominal magnitudes of the
//     unknowns, or null for all 1: they set the variable scales and the
//     difference steps. A value that is not positive ends the solve with
//     nlInfoImproperInput.
//   ierr is an integer variable: set to 1 when a solve ends with info other
//     than nlInfoConverged, never cleared here (the caller clears it).
//
//   Reports. When a solve ends with info other than nlInfoConverged the
//   failure report (nlReportFailure) is printed, unless logFlags has LogQuiet
//   without LogSolverSummary; when it converges with LogSolverSummary set,
//   the success report (nlReportSuccess).
//
//   What the caller owns. Everything a solve keeps: x, f, fjac, work, iwork,
//   the counters, names and nominal, all kept unchanged between the calls of
//   a solve (and, for the restart codes, between solves) except where a
//   request asks for f or fjac. The solver holds nothing of a solve in
//   statics and allocates nothing, so one solver serves any number of
//   systems, one call at a time.
//
//   Subprograms required. QrvNL, nlReportSuccess, nlReportFailure,
//   printNamedVector.
void nlSolveSystem(int* request, int type, int n, double* x, double* f, double* fjac, double tol1,
                   double tol2, int* info, double* work, int lwork, int* iwork, int logFlags,
                   int systemNumber, double time, int* nlResidualCounts, int* nlJacobianCounts,
                   int systemCapacity, const char* const* names, const double* nominal, int* ierr);

// The solver driver: maps the Jacobian type, the call limit and the
// tolerances and runs the hybrid core once.
void QrvNL(int* request, int type, int n, double* x, double* f, double* fjac, double tol1,
           double tol2, int* info, double* work, int lwork, int* iwork, const double* nominal);

// QrvNL with every argument by address and no nominal values.
int nlSolveByRef(int* request, const int* type, const int* n, double* x, double* f, double* fjac,
                 const double* tol1, const double* tol2, int* info, double* work,
                 const int* lwork, int* iwork);

// Older entries, all arguments by address.
int nlSolveSystemBasic(int* request, const int* type, const int* n, double* x, double* f,
                       double* fjac, const double* tol, int* info, double* work,
                       const int* lwork, const int* logFlags, const int* systemNumber,
                       const double* time, int* nlResidualCounts, int* nlJacobianCounts,
                       const int* systemCapacity, int* ierr);
int nlSolveSystemNamed(int* request, const int* type, const int* n, double* x, double* f,
                       double* fjac, const double* tol1, const double* tol2, int* info,
                       double* work, const int* lwork, int* iwork, const int* logFlags,
                       const int* systemNumber, const double* time, int* nlResidualCounts,
                       int* nlJacobianCounts, const int* systemCapacity,
                       const char* const* names, int* ierr);
int nlSolveSystemUnnamed(int* request, const int* type, const int* n, double* x, double* f,
                         double* fjac, const double* tol1, const double* tol2, int* info,
                         double* work, const int* lwork, int* iwork, const int* logFlags,
                         const int* systemNumber, const double* time, int* nlResidualCounts,
                         int* nlJacobianCounts, const int* systemCapacity, int* ierr);
int nlSolveSystemOneTolerance(int* request, const int* type, const int* n, double* x, double* f,
                              double* fjac, const double* tol, int* info, double* work,
                              const int* lwork, int* iwork, const int* logFlags,
                              const int* systemNumber, const double* time,
                              int* nlResidualCounts, int* nlJacobianCounts,
                              const int* systemCapacity, int* ierr);

// Reports, all arguments by address.
void nlReportSuccess(const int* systemNumber, const int* n, const double* x, const double* f,
                     const int* nlResidualCounts, const int* nlJacobianCounts,
                     const int* systemCapacity, const char* const* names);
void nlReportFailure(const double* time, const int* systemNumber, const int* info, const int* n,
                     const int* type, const double* tol1, const double* x, const double* f,
                     const int* nlResidualCounts, const int* nlJacobianCounts,
                     const int* systemCapacity, const char* const* names);

// A vector as a braced list (names null) or one "name = value" line per
// element.
void printNamedVector(int n, const double* v, const char* const* names);
