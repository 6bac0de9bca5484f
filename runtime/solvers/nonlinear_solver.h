// Nonlinear equation solver (Powell hybrid method), driven in reverse
// communication by model code.
//
// The caller owns every piece of a solve's state: x, f, the Jacobian array, a
// double work array (NlSolverWork) and an int state array (NlSolverIntState).
// Each call returns a request code; the caller evaluates what the code asks at
// the current x and calls again with the same code (plus nlEvalFailedOffset
// when its evaluation failed), until the code comes back as nlDone.
#pragma once

// Machine constants, set by nlSolverInitConstants (and constant-initialised
// to the same values at load).
extern double epsmch;
extern double giant;

int nlSolverInitConstants();

// The request code exchanged in both directions (by address), the Jacobian
// type, and the element types of the caller's work array (NlSolverWork,
// nlSolverWorkLength(n) elements) and int state (NlSolverIntState,
// nlSolverIntStateLength elements).
typedef int NlRequest;
typedef int NlJacobianType;
typedef double NlSolverWork;
typedef int NlSolverIntState;

// NlRequest: codes the solver returns (the caller evaluates and calls again).
enum : int {
    nlDone = 0,
    nlEvalResidual = 1,
    nlEvalResidualJacobian = 2,
    nlEvalDifferencePoint = 3,
    nlEvalTrialPoint = 4,
    nlEvalLineSearchPoint = 5,
    nlEvalBoundedTrialFirst = 11,
    nlEvalBoundedTrialLast = 19,
    nlEvalBackoffPoint = 88,
    nlEvalFailedOffset = 100,
};

// NlRequest: start codes (the first call of a solve).
enum : int {
    nlStartFresh = -1,
    nlStartWithResidual = -10,
    nlStartWithJacobian = -11,
    nlStartBoundedLast = -19,      // -12 to -19: at most (-code - 11) steps
    nlRestartFromFactors = -20,    // also -30
    nlRestartBoundedLast = -29,    // -21 to -29: at most (-code - 20) steps
    nlRestartFromFactorsAlt = -30,
};

// NlJacobianType.
enum : int {
    nlJacobianSupplied = 1,
    nlJacobianNumeric = 2,
    nlJacobianFirstSupplied = 3,
};

// INFO: the outcome of a solve, to be read once the request is nlDone.
enum : int {
    nlInfoImproperInput = 0,   // wrong initialisation (type, n, nominal values, work length)
    nlInfoConverged = 1,       // also the end of a bounded start
    nlInfoCallLimit = 2,       // the residual evaluations reached the call limit
    nlInfoNoImprovement = 3,   // the step bound fell to the machine precision
    nlInfoNotProgressing = 4,  // slow progress, or a failed first evaluation
};

// The call limit of a solve: residual evaluations, difference points included.
inline constexpr int nlCallLimit(int type, int n)
{
    return (type == nlJacobianNumeric ? 200 : 100) * (n + 1);
}

// Sizes the caller must provide: the work array holds nlSolverWorkHead saved
// values, then seven vectors of n and the packed triangle of the QR factor.
inline constexpr int nlSolverWorkHead = 20;
inline constexpr int nlSolverWorkLength(int n)
{
    return nlSolverWorkHead + 7 * n + n * (n + 1) / 2;
}
inline constexpr int nlSolverIntStateLength = 19;

// The live entry of the models.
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
