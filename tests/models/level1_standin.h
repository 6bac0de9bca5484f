// A scripted stand-in for the network and exciter-limit equations, for
// exercising the model's frame, tap changers and bookkeeping without the
// network: it writes prescribed network values where the real equations would
// write their solution, and counts how often each level part runs.
#pragma once

#include "whole_slots.h"

namespace whole {

struct Level1Script {
    // Values the level-1 part writes.
    double Vload[3];   // Load1.V .. Load3.V
    // From stepTime on, the load voltages are VloadAfter.
    double stepTime;
    double VloadAfter[3];
    double Vgen[2];
    double Vhigh[3];
    double Efd[2];
    // Unknown i of NetworkSystem := unknownBase[i] + unknownSlope * currentTime.
    double unknownBase[NumUnknowns];
    double unknownSlope;
    double derivatives[NumStates];  // written by level 2
    int failureCode;       // left in solverFailure by the level-1 part
    int capacityFailure;   // end the evaluation at once
    int trapModelError;    // raise a model error in the level-1 part
    // Counts of the parts run.
    int level1Runs;
    int outputRuns;
    int level2Runs;
    int level3Runs;
};

extern Level1Script level1Script;

// Back to the base case: Vload 1.0 (no step), Vgen 1.03, Vhigh 1.0, Efd
// 1.55, unknowns 0, no failure, counts 0.
void resetLevel1Script();

}  // namespace whole
