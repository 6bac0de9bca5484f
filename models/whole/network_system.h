// NetworkSystem: one solve of the whole model's network by the nonlinear
// solver in reverse communication, with start values from the start-value
// history and the model's own error handler around each evaluation.
#pragma once

#include "network_equations.h"
#include "solvers/nonlinear_solver.h"
#include "whole_call.h"

namespace whole {

// Static storage of the system, one instance per loaded library.
inline constexpr int networkWorkLength = nlSolverWorkLength(networkSize);
inline constexpr int networkIntStateLength = 20;
static_assert(networkWorkLength == 317);
extern double networkX[networkSize];
extern double networkF[networkSize];
extern double networkJacobian[networkSize * networkSize];
extern int networkRequest;
extern double networkWork[networkWorkLength];
extern int networkIntState[networkIntStateLength];
extern int networkInfo;

// Outcomes of solveNetworkSystem.
enum : int {
    NetworkSolved = 0,           // the slots hold the solution
    NetworkFailed = 1,           // the slots hold the last point; solverFailure is set
    NetworkCapacityFailure = 2,  // the evaluation ends at once
};

// Writes the start values of the unknowns into their slots and networkX.
void networkStartValues(double* auxiliaries);

// One solve of NetworkSystem on the vectors of the current call.
int solveNetworkSystem(const WholeCall& call);

}  // namespace whole
