// The solve of NetworkSystem: the whole model's part of the shared solve.
#include "network_system.h"

#include "whole_memory.h"

namespace whole {

namespace {

void evaluate(const WholeCall& call, double* f, double* jacobian)
{
    evaluateNetwork(call.parameters, call.inputs, call.states, call.auxiliaries, f, jacobian);
}

// An open tie line carries no current: the end of a solve takes its two
// unknowns exactly 0.
constexpr common::TieUnknowns openTies[3] = {{U::faulted_Tie23, N_Tie23ia, N_Tie23ib},
                                             {U::faulted_Tie13, N_Tie13ia, N_Tie13ib},
                                             {U::faulted_Tie12, N_Tie12ia, N_Tie12ib}};

// The fixed-point loop keeps a failed solve's code in solverFailure and
// decides itself.
constinit const common::NetworkSolveSetup setup = {
    NetworkUnknowns, &startValueHistory, evaluate, &solverFailure, openTies, 3};

}  // namespace

void networkStartValues(double* w)
{
    double x[networkSize];
    common::historyStartValues(startValueHistory, x);
    for (int i = 0; i < networkSize; ++i) {
        w[NetworkUnknownSlots[i]] = x[i];
        network.x[i] = x[i];
    }
}

int solveNetworkSystem(const WholeCall& call)
{
    return common::solveNetwork(network, setup, call);
}

}  // namespace whole
