// Dense linear systems A·x = b for generated models: LU with a condition
// estimate first, and when A is singular or too badly conditioned a QR
// factorisation with column pivoting that gives the minimum-norm solution and
// flags the variables that cannot be uniquely computed. The factors stay in
// the caller's work arrays, so further right-hand sides only back-substitute.
//
// Translated numeric code: every argument by address, matrices stored by
// columns with a leading dimension, integer outcome codes, and the messages
// printed line by line through the message-line printers.
#pragma once

// LinSysFlags.
inline constexpr int linSysForceQr = 1;      // skip the LU attempt
inline constexpr int linSysEquilibrate = 2;  // scale rows and columns before factorising

// LinSysState: kept by the caller between calls and set to 0 by the caller
// whenever A changes. Bits 0-1 say which factors the work arrays hold.
inline constexpr int linSysNoFactors = 0;
inline constexpr int linSysLuValid = 1;  // work: LU factors; iwork: their pivots
inline constexpr int linSysQrValid = 2;  // work: complete orthogonal factors; iwork: permutation, rank
inline constexpr int linSysFactorMask = 3;
inline constexpr int linSysRowsScaled = 0x100;
inline constexpr int linSysColumnsScaled = 0x200;

// INFO of the cores.
inline constexpr int linSysSolved = 0;
inline constexpr int linSysMinimumNorm = 1;  // rank-deficient but consistent: minimum-norm solution
inline constexpr int linSysFailed = 2;       // inconsistent, a non-finite solution, or refused arguments

// Work sizes: linSysSolve and linSysFactorSolve need linSysWorkLength(n)
// doubles and linSysIntWorkLength(n) ints.
inline constexpr long linSysWorkLength(int n) { return static_cast<long>(n) * (n + 6); }
inline constexpr long linSysIntWorkLength(int n) { return 2L * n + 1; }

// When set, the checks of linSysFactorSolve still print their lines but do
// not make the call fail.
extern int ignoreLinearSolveErrors;

// x holds b on entry and the solution on return; time is printed in the
// messages; the singular-system warning prints when warnSwitch is 1 and
// warnLevel at least 80; names holds n variable names or is null; ierr is
// set to 0, then to 1 on failure. Result 0. A leading dimension below n is an
// argument error: it prints its own line, and only that, and sets ierr to 1.
//
// The tolerance is fixed at the first call in the life of the library, 1e4
// times larger when the host's solver has a fixed step at that call.
int linSysSolve(const int* systemNumber, const int* flags, const double* A, const int* lda,
                const int* n, double* x, const double* time, const int* warnSwitch,
                const int* warnLevel, double* work, int* iwork, int* state,
                const char* const* names, int* ierr);
int linSysSolveNoNames(const int* systemNumber, const int* flags, const double* A,
                       const int* lda, const int* n, double* x, const double* time,
                       const int* warnSwitch, const int* warnLevel, double* work, int* iwork,
                       int* state, int* ierr);

// The core: solves with the factors *state names, or factorises A afresh as
// flags ask (LU kept when its reciprocal condition estimate exceeds tol, else
// the rank-revealing QR, its rank decided by tol) and records them in *state.
// undetermined is iwork from element n + 1 on (one flag per variable, set for
// those a rank-deficient solve cannot determine); info is one of the INFO
// codes above. A is not changed. It prints a line for every non-finite
// component of b; then, for a rank-deficient answer, for every residual
// component above tol (or NaN), and otherwise for every non-finite solution
// component (with its name when names is not null). Those of the answer fail
// the call (info 2) unless ignoreLinearSolveErrors is set. An order n <= 0
// returns at once with info 0; a leading dimension below n prints its own
// line and is refused with info 2.
int linSysFactorSolve(const int* flags, const double* A, const int* lda, const int* n, double* x,
                      const double* tol, int* iwork, double* work, int* undetermined, int* state,
                      int* info, const int* systemNumber, const char* const* names);

// Builds A and b of an affine residual res(x) = A·x - b from n + 1 residual
// evaluations in reverse communication and solves it: start with InvRev < 0,
// evaluate res at x whenever InvRev comes back nonzero, and call again, until
// it comes back 0 with the solution in x. work holds at least n + n(n + 4)
// doubles, iwork at least 2n + 1 ints.
int QRVLIN(int* InvRev, const int* n, double* x, const double* res, double* A, const int* lda,
           double* work, int* iwork, const double* time, const int* warnSwitch,
           const int* warnLevel, const int* systemNumber, int* ierr);

// The older driver and core, without factor cache (they factorise on every
// call; the QR path overwrites A). work holds at least n(n + 4) doubles;
// undetermined is iwork from element n on. The driver refuses a leading
// dimension below n as linSysSolve does, the core with info 2.
int linSysSolveMinNorm(const int* systemNumber, const int* flags, double* A, const int* lda,
                       const int* n, double* x, const double* time, const int* warnSwitch,
                       const int* warnLevel, double* work, int* iwork, int* ierr);
int linSysFactorSolveMinNorm(const int* flags, double* A, const int* lda, const int* n,
                             double* x, const double* tol, int* iwork, double* work,
                             int* undetermined, int* info);

// Clears A(1..n, 1..n) and b(1..n); a matrix larger than its storage is
// reported instead.
int linSysClear(double* A, const int* lda, const int* n, double* b, int* ierr);

// LINPACK's solve: LU with a condition estimate, in place; a singular A is
// reported and b left as it was.
int linSysSolveLinpack(double* A, const int* lda, const int* n, double* b, double* z, int* ipvt,
                       int* ierr);
