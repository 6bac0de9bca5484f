// The solve of a model's network system: start values from the history, the
// nonlinear solver in reverse communication, and the model's own error
// handler around each evaluation, so that a model error in an evaluation
// becomes a failed evaluation for the solver instead of ending the call.
#pragma once

#include "common/model_call.h"
#include "common/start_values.h"
#include "solvers/nonlinear_solver.h"

namespace common {

inline constexpr int NetworkSystemNumber = 1;
// The models carry one nonlinear system (QNLmax).
inline constexpr int NetworkSystemCapacity = 1;
static_assert(NetworkSystemNumber <= NetworkSystemCapacity,
              "the network system needs a counter slot");
inline constexpr int NetworkJacobianEntries = NetworkUnknownCount * NetworkUnknownCount;
inline constexpr int NetworkSolverWorkLength = nlSolverWorkLength(NetworkUnknownCount);
inline constexpr int NetworkSolverIntStateLength = 20;
static_assert(NetworkSolverWorkLength == 317);
static_assert(NetworkSolverIntStateLength >= nlSolverIntStateLength);

// The caller-owned state of the solver. Static storage of the model: what the
// solve reads after a trapped evaluation lives here.
struct NetworkSystem {
    double x[NetworkUnknownCount];
    double f[NetworkUnknownCount];
    double jacobian[NetworkJacobianEntries];  // column-major: residual i, unknown j at i + 18 j
    NlRequest request;
    int info;
    NlSolverWork work[NetworkSolverWorkLength];
    NlSolverIntState intState[NetworkSolverIntStateLength];
    int residualCounts[NetworkSystemCapacity];
    int jacobianCounts[NetworkSystemCapacity];
    int freshStartUsed;
    int solverEnded;
};

// A tie line's two current unknowns, zero while its input opens it.
struct TieUnknowns {
    int faultedInput;
    int re;
    int im;
};

// What differs between the models' solves.
struct NetworkSolveSetup {
    const NetworkUnknown* unknowns;  // NetworkUnknownCount entries, solver order
    StartValueHistory* history;
    // Residuals into f and, when jacobian is not null, the Jacobian, from the
    // unknowns as they stand in their slots.
    void (*evaluate)(const ModelCall& call, double* f, double* jacobian);
    // Null: a failed solve leaves at once, its code in *call.errorCode.
    // Otherwise the code moves to *failureCode, the error code is cleared and
    // the slots take the last point with one more evaluation; a trapped
    // evaluation after the end or after a fresh start then ends the solve.
    int* failureCode;
    // Open ties whose currents the end of a solve takes exactly 0 (the
    // solver's last step leaves them at rounding level).
    const TieUnknowns* openTies;
    int openTieCount;
};

enum NetworkSolveOutcome : int {
    NetworkSolved = 0,  // the slots hold the solution
    NetworkFailed = 1,  // see NetworkSolveSetup::failureCode
};

// True when a request code asks for the Jacobian with the residuals.
inline bool requestWantsJacobian(int request)
{
    return request == nlEvalResidualJacobian ||
           (request > nlRestartFromFactors && request <= nlStartWithJacobian);
}

// A tie line is open when exactly 2 - faulted is zero.
inline double tieDivisor(double faulted) { return 2.0 - faulted; }

// One solve of the network on the vectors of the current call.
int solveNetwork(NetworkSystem& system, const NetworkSolveSetup& setup, const ModelCall& call);

}  // namespace common
