// Scripted stand-in for the level parts of the network and limiter equations.
#include "level1_standin.h"

#include "core/block_state.h"
#include "core/console.h"
#include "whole_call.h"
#include "whole_memory.h"

namespace whole {

// Plays back values from one shared script in place of solving equations, and counts each part as
// it runs. solveLimiterSystem puts the scripted voltages into the auxiliaries, and
// writeNetworkOutputs and evaluateNetworkAuxiliaries copy them on from there, so it has to run
// first. Script changes therefore reach most outputs only at the next solve.
constinit Level1Script level1Script = {};

void resetLevel1Script()
{
    // Clears the counters, failure switches, unknowns and derivatives too; only the nonzero base
    // values need setting below.
    level1Script = Level1Script{};
    for (double& v : level1Script.Vload) v = 1.0;
    for (double& v : level1Script.Vgen) v = 1.03;
    for (double& v : level1Script.VloadAfter) v = 1.0;
    // Too late for any practical run time, so VloadAfter stays unused until a test lowers this.
    level1Script.stepTime = 1e300;
    for (double& v : level1Script.Vhigh) v = 1.0;
    for (double& v : level1Script.Efd) v = 1.55;
}

int solveLimiterSystem(const WholeCall& call)
{
    Level1Script& s = level1Script;
    double* const w = call.auxiliaries;
    ++s.level1Runs;
    solverFailure = 0;
    if (s.trapModelError) raiseModelError("Scripted model error in the network.");
    // Leaves before any auxiliary is written, so the values of the previous solve remain, with
    // solverFailure at 0.
    if (s.capacityFailure) return LevelOneEndEvaluation;
    // With base 2 and slope 0.5, an unknown is 4 at time 4.
    for (int i = 0; i < NumUnknowns; ++i)
        w[NetworkUnknownSlots[i]] = s.unknownBase[i] + s.unknownSlope * currentTime;
    const double* vload = currentTime >= s.stepTime ? s.VloadAfter : s.Vload;
    w[W::Load1_V] = vload[0];
    w[W::Load2_V] = vload[1];
    w[W::Load3_V] = vload[2];
    w[W::Vgen(1)] = s.Vgen[0];
    w[W::Vgen(2)] = s.Vgen[1];
    w[W::Efd(1)] = s.Efd[0];
    w[W::Efd(2)] = s.Efd[1];
    // Set after the values are written: a scripted failure still delivers them and returns
    // LevelOneDone.
    solverFailure = s.failureCode;
    return LevelOneDone;
}

void writeNetworkOutputs(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    double* const y = call.outputs;
    ++level1Script.outputRuns;
    w[W::Vload(1)] = w[W::Load1_V];
    w[W::Vload(2)] = w[W::Load2_V];
    w[W::Vload(3)] = w[W::Load3_V];
    for (int k = 1; k <= 3; ++k) y[Y::Vload(k)] = w[W::Vload(k)];
    y[Y::Vgen(1)] = w[W::Vgen(1)];
    y[Y::Vgen(2)] = w[W::Vgen(2)];
    for (int k = 1; k <= 3; ++k) {
        // Taken straight from the script, so a changed Vhigh shows without a new solve.
        w[W::Vhigh(k)] = level1Script.Vhigh[k - 1];
        y[Y::Vhigh(k)] = w[W::Vhigh(k)];
    }
    y[Y::Efd(1)] = w[W::Efd(1)];
    y[Y::Efd(2)] = w[W::Efd(2)];
}

void evaluateLoadDerivatives(const WholeCall& call)
{
    ++level1Script.level2Runs;
    for (int i = 0; i < NumStates; ++i) call.derivatives[i] = level1Script.derivatives[i];
}

void evaluateNetworkAuxiliaries(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    ++level1Script.level3Runs;
    w[W::L11ia_copy] = w[W::L11ia];
    w[W::B21_V] = w[W::Vgen(1)];
    w[W::B31_V] = w[W::Vgen(2)];
}

}  // namespace whole
