// LimiterSystem: the exciter limits up_limit[1..2] and the network, solved
// together by a fixed-point loop around the network solve.
#pragma once

#include "whole_call.h"

namespace whole {

inline constexpr int limiterPassLimit = 13;
inline constexpr int limiterVariableCount = 89;

// Auxiliary slots of the network variables that a shortened step
// interpolates, in their order.
extern const int limiterVariableSlots[limiterVariableCount];

// Values of relations 10-13 at the start of a pass, and of the interpolated
// variables after the previous decision sweep. Not reset at initialisation:
// each evaluation writes them before it reads them.
extern double limiterSavedCrossings[4];
extern double limiterPrevious[limiterVariableCount];

// The network solve of each pass: solveNetworkSystem; tests put a scripted
// network in its place.
using LimiterNetworkSolve = int (*)(const WholeCall& call);
extern LimiterNetworkSolve limiterNetworkSolve;

// Counts of the last solveLimiterSystem call (for tests and benchmarks).
struct LimiterLoopStatistics {
    int passes;
    int networkSolves;
    int shortenedSteps;
};
extern LimiterLoopStatistics limiterLastLoop;

}  // namespace whole
