// The Powell hybrid iteration behind QrvNL, its dogleg step and the
// reverse-communication finite-difference Jacobian. Its norms are the
// guarded ones of nl_norms.h.
#pragma once

#include "nl_constants.h"

// mode of nlHybridCore: where the Jacobians come from.
enum : int {
    nlModeSupplied = 1,  // from the caller (request nlEvalResidualJacobian)
    nlModeNumeric = 2,   // by finite differences (requests nlEvalDifferencePoint)
};

// INFO values of the core beside those of nl_constants.h.
enum : int {
    nlInfoStalled = 5,     // too many slow steps in a row, or a failed first evaluation;
                           // QrvNL hands it on as nlInfoNotProgressing
    nlInfoIterating = 10,  // a solve under way (never with request nlDone)
};

// nlHybridCore
//
//   Purpose. Finds a zero of n nonlinear functions in n variables by a
//   modification of the Powell hybrid method, as MINPACK's HYBRJ (mode 1) and
//   HYBRD (mode 2) do, in reverse communication: instead of calling the
//   functions, each call returns with a request code that names the
//   evaluation needed next; the caller performs it at the current x and calls
//   again with the same code (plus nlEvalFailedOffset when the evaluation
//   failed), until the code comes back as nlDone. Beside MINPACK: the residual
//   rows and the variables are scaled from the Jacobian and the nominal
//   values, a singular Jacobian starts an escape that moves one variable at a
//   time, the numeric Jacobian turns to central differences when progress is
//   slow, and every norm is guarded (a non-finite vector has the norm giant).
//
//   Parameters. Input parameters are read and not changed; output parameters
//   are set on return; the others are both. Every saved quantity of a solve
//   lives in the arrays named here, which the caller keeps unchanged between
//   the calls of a solve (and, for the restart codes, between solves).
//
//   request is an integer variable (NlRequest codes of nl_constants.h). On
//     input a start code (the first call of a solve: nlStartFresh, or one of
//     -30 to -10 when f, and for -19 to -11 fjac, hold the values at x) or the
//     code of the previous return, answered. On output the next request:
//     nlEvalResidual, nlEvalResidualJacobian, nlEvalDifferencePoint,
//     nlEvalTrialPoint or a bounded trial code, nlEvalLineSearchPoint,
//     nlEvalBackoffPoint, or nlDone when the solve has ended.
//   mode is an integer input variable: nlModeSupplied if the caller supplies
//     every Jacobian, nlModeNumeric if they are formed by finite differences.
//   n is a positive integer input variable set to the number of functions and
//     variables.
//   x is an array of length n. Before the first call it holds the start
//     point; on each return the point at which to evaluate; at the end the
//     final estimate. The caller never changes it.
//   f is an array of length n. The caller leaves the residual at x in it
//     (unscaled); at the end it holds the residual at the final x, unscaled,
//     except after a bounded start: the row-scaled residual of the point
//     before the last step.
//   fjac is an ldfjac by n array, by columns. The caller leaves the Jacobian
//     at x in it for nlEvalResidualJacobian (and for start codes -19 to -11);
//     between calls it holds the orthogonal factor Q of the current, updated,
//     row-scaled Jacobian.
//   ldfjac is a positive integer input variable not less than n, the leading
//     dimension of fjac.
//   tolA and tolB are nonnegative input variables. The solve converges when
//     the scaled step norm and the scaled residual norm are both at most tolB;
//     an end for lack of progress counts as convergence when both are at most
//     tolA.
//   maxfev is a positive integer input variable. The solve ends with INFO
//     nlInfoCallLimit when the residual evaluations (difference points
//     included) reach maxfev.
//   ml and mu are nonnegative integer input variables, the number of
//     subdiagonals and superdiagonals within the band of the Jacobian for
//     finite differences; ml + mu + 1 >= n makes it dense.
//   nominal is an input array of length n of positive nominal magnitudes of
//     the variables, or null for all 1.
//   diag is an output array of length n: the variable scales
//     1/(|x_j| + nominal_j), set whenever a new Jacobian is factored.
//   rowScale is an array of length n: the residual row scales
//     1/(1 + sum_j |J_ij| (|x_j| + nominal_j)), set at every new Jacobian;
//     the start codes set them to 1 except the restart codes, which keep them.
//   factor is a positive input variable, the first step bound.
//   info is an integer output variable. With request nlDone:
//     info = nlInfoImproperInput  mode, n, tolA, maxfev, ml, mu, factor,
//                                 ldfjac, lr or a nominal value is improper.
//     info = nlInfoConverged      the step and the residual are within tolB
//                                 (or tolA, above); also the end of a
//                                 bounded start, with x at its last step,
//                                 unevaluated.
//     info = nlInfoCallLimit      the residual evaluations reached maxfev.
//     info = nlInfoNoImprovement  the step bound fell to the machine
//                                 precision: no further improvement in x is
//                                 possible.
//     info = nlInfoNotProgressing too many slow steps since fresh Jacobians.
//     info = nlInfoStalled        too many slow steps in a row, or a failed
//                                 evaluation the solve cannot go on from (a
//                                 start point outside a singular-point
//                                 escape, a difference point).
//     With any other request info is nlInfoIterating, except during the
//     diagnostic line search (trace on), which keeps the end's value.
//   nfev and njev are integer output variables: the residual evaluations and
//     the Jacobians supplied by the caller in this solve (during the line
//     search nfev counts its probes).
//   r is an output array of length lr: the upper triangular factor R of the
//     current Jacobian, stored by rows.
//   lr is a positive integer input variable not less than n(n+1)/2.
//   qtf is an output array of length n: Q' times the row-scaled residual.
//   wa1, wa2, wa3 and wa4 are arrays of length n that carry the step, the
//     trial point, the point a trial came from and its residual between calls.
//   firstSupplied is an integer input variable. With mode nlModeNumeric and
//     firstSupplied 1, the first Jacobian of each solve is taken from fjac as
//     the caller left it.
//   work is the caller's whole NlSolverWork array (diag, qtf, wa1 to wa4,
//     rowScale and r are slices of it behind nlSolverWorkHead saved values);
//     iwork the whole NlSolverIntState array (nfev and njev are its first two
//     elements). The positions of the saved values are in nl_hybrid_core.cpp.
//
//   Traces. With LogSolverTrace set in logFlags, a solve that ends with INFO
//   other than nlInfoConverged first tabulates the residual along its last
//   step (requests nlEvalLineSearchPoint); with LogSolverIterates as well,
//   every stage prints what it found.
//
//   Subprograms required. MINPACK: QRFAC, QFORM, R1UPDT, R1MPYQ. Here:
//   nlDogleg, nlNumericJacobian, guardedNorm2.
void nlHybridCore(int* request, int mode, int n, double* x, double* f, double* fjac, int ldfjac,
                  double tolA, double tolB, int maxfev, int ml, int mu, const double* nominal,
                  double* diag, double* rowScale, double factor, int* info, int* nfev, int* njev,
                  double* r, int lr, double* qtf, double* wa1, double* wa2, double* wa3,
                  double* wa4, int firstSupplied, double* work, int* iwork);

// nlDogleg
//
//   Purpose. MINPACK's DOGLEG: given the upper triangular R (n by n, packed
//   by rows in r), the variable scales diag, qtb = Q'b and the bound delta,
//   finds the convex combination x of the Gauss-Newton and the scaled
//   gradient directions that minimises |A x - b| along the dogleg path within
//   |diag x| <= delta. A zero diagonal element of R is replaced by epsmch
//   times the largest magnitude in its column (epsmch when that is 0).
//
//   x is an output array of length n; wa1 and wa2 are work arrays of length n;
//   lr is not read (r holds n(n+1)/2 elements).
void nlDogleg(int n, const double* r, int lr, const double* diag, const double* qtb, double delta,
              double* x, double* wa1, double* wa2);

// nlNumericJacobian
//
//   Purpose. One step of a finite-difference Jacobian in reverse
//   communication. Each call with *state 1 reads the residual f at the
//   difference point it asked for; on return *state 1 asks for the residual
//   at the new x, 0 says that fjac is complete, x is the base point again and
//   f its residual. A call with *state not 1 begins a new Jacobian at x with
//   residual f.
//
//   Dense (ml + mu + 1 >= n): column j by moving x_j by
//   h = eps max(|x_j|, nominal_j) (max(|x_j|, 1) without nominal values), with
//   eps = sqrt(epsmch) forward, or with central set eps = 1e-6 and a second,
//   backward, point per column, the quotients averaged. Banded: MINPACK's
//   FDJAC1 grouping of every (ml + mu + 1)-th column, forward only.
//
//   wa1 holds the base residual and wa2 the moved values of a group between
//   calls; savedDoubles (3: the moved value, h, eps) and savedInts (2: the
//   column or group from 1, the phase) keep the position. With trace set, the
//   central quotients that disagree by more than 0.001 of their column's sum
//   are reported.
void nlNumericJacobian(int* state, int n, double* x, double* f, double* fjac, int ldfjac, int ml,
                       int mu, const double* nominal, double* wa1, double* wa2,
                       double* savedDoubles, int* savedInts, int central, int trace);
