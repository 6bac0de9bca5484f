// A second, different model for tests that load two block libraries into one
// process: one state that counts the event calls since the last
// initialisation, and an output holding the initialisation count.
#include "core/block_state.h"
#include "block/model_binding.h"

namespace {

constinit double initialisations = 0.0;

void sizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
           int* numAuxiliaries, int* numParameters, int* numRelations, int* r1, int* r2)
{
    *numStates = 1;
    *numUnknowns = 0;
    *numInputs = 0;
    *numOutputs = 2;
    *numAuxiliaries = 0;
    *numParameters = 1;
    *numRelations = 0;
    *r1 = *r2 = 0;
}

void probeDriverSizes(DriverSizes* s) { *s = DriverSizes{1, 0, 0, 2, 0, 1, 0, 0, 0, 0}; }

void reset() { initialisations += 1.0; }

int evaluate(int* demandLevel, int*, double*, double* states, double*, double*, double* parameters,
             double*, double*, double* derivatives, double* outputs, double*, double*, double*,
             double*, double*, int*)
{
    if (initialCall) states[0] = parameters[0];
    if (*demandLevel == DemandEvent) states[0] += 1.0;
    derivatives[0] = 0.0;
    outputs[0] = states[0];
    outputs[1] = initialisations;
    return 0;
}

}  // namespace

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void*)
{
    states[0] = 0.0;
    parameters[0] = 100.0;
}

// No relations, discrete variables, start-value history or nonlinear systems:
// those items of the binding stay null.
constinit const ModelBinding kxModelBinding = {
    .getModelSizes = sizes,
    .getModelSizesForDriver = probeDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = reset,
    .getModelDefaults = getModelDefaults,
};
