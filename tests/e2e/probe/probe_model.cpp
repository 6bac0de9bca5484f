// A second, different model for tests that load two block libraries into one
// process: one state that counts the event calls since the last
// initialisation, and an output holding the initialisation count.
#include "block_state.h"
#include "model_binding.h"

namespace {

constinit int relationResult[1] = {};
constinit int relationMark[1] = {};
constinit double relationOffset[1] = {};
constinit double relationEpsilon[1] = {};
constinit double relationCrossing[1] = {};
constinit double history[4][1] = {};
constinit double historyTime0 = -1e33;
constinit double historyTime1 = -1e33;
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

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = sizes,
    .getModelSizesForDriver = probeDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = reset,
    .getModelDefaults = getModelDefaults,
    .relationCapacity = 0,
    .relationResult = relationResult,
    .relationMark = relationMark,
    .relationOffset = relationOffset,
    .relationEpsilon = relationEpsilon,
    .relationCrossing = relationCrossing,
    .currentCrossings = history[0],
    .previousCrossings = history[1],
    .secondPreviousCrossings = history[2],
    .thirdPreviousCrossings = history[3],
    .numDiscrete = 0,
    .preValues = nullptr,
    .historyTime0 = &historyTime0,
    .historyTime1 = &historyTime1,
    .systemCapacity = 0,
    .nlResidualCounts = nullptr,
    .nlJacobianCounts = nullptr,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
