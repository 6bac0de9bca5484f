// The constants of the nonlinear solver that its callers, its driver and its
// hybrid core share: the machine constants, the codes exchanged in reverse
// communication (requests, Jacobian types, outcomes) and the sizes of the
// caller's work and state arrays.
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
