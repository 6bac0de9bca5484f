// NetworkSystem: one solve of the whole model's network by the nonlinear
// solver in reverse communication, with start values from the start-value
// history and the model's own error handler around each evaluation.
#pragma once

#include "common/network_solve.h"
#include "network_equations.h"
#include "whole_call.h"

namespace whole {

// Outcomes of solveNetworkSystem.
enum : int {
    NetworkSolved = common::NetworkSolved,  // the slots hold the solution
    NetworkFailed = common::NetworkFailed,  // the slots hold the last point; solverFailure is set
    // The evaluation ends at once. The solve itself cannot return it (the
    // model carries one system, within the counters' capacity); a network
    // put in its place (limiterNetworkSolve) may.
    NetworkCapacityFailure = 2,
};

// Writes the start values of the unknowns into their slots and network.x.
void networkStartValues(double* auxiliaries);

// One solve of NetworkSystem on the vectors of the current call.
int solveNetworkSystem(const WholeCall& call);

}  // namespace whole
