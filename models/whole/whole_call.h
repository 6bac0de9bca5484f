// The vectors of the current model call, as the equations of the whole model
// see them, and the level parts of the network and exciter-limit equations
// that evaluateEquations calls.
#pragma once

#include "common/model_call.h"

namespace whole {

using WholeCall = common::ModelCall;

// Outcome of the level-1 network part.
enum : int {
    LevelOneDone = 0,            // solved, or failed with solverFailure set
    LevelOneEndEvaluation = 1,   // capacity failure: end evaluateEquations at once
};

// Level 1: the fixed-point loop over NetworkSystem and LimiterSystem
// (network solve, relations 10-13, up_limit[1..2]). Leaves solverFailure
// nonzero when the evaluation must fail with that code.
int solveLimiterSystem(const WholeCall& call);

// Level 1, after a successful loop: Vload, Vgen, Vhigh, Efd into their
// auxiliaries and outputs Y[0]..Y[9].
void writeNetworkOutputs(const WholeCall& call);

// Level 2: the load-recovery derivatives dX[0..2].
void evaluateLoadDerivatives(const WholeCall& call);

// Level 3: the network auxiliaries (bus magnitudes and angles, Srcia, Srcib,
// L11ia copy, Psrc, Qsrc, TotalLoadP, TotalLoadQ, W[18], W[32]).
void evaluateNetworkAuxiliaries(const WholeCall& call);

}  // namespace whole
