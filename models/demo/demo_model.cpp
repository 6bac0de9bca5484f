// The demo model.
#include "demo_model.h"

#include "block_state.h"
#include "console.h"
#include "model_binding.h"

namespace {

using namespace demo;

constexpr int kRelationCapacity = 1;

constinit int relationResult[kRelationCapacity + 1] = {};
constinit int relationMark[kRelationCapacity + 1] = {};
constinit double relationOffset[kRelationCapacity + 1] = {};
constinit double relationEpsilon[kRelationCapacity + 1] = {};
constinit double relationCrossing[kRelationCapacity + 1] = {};
constinit double crossingHistory[4][2 * kRelationCapacity + 1] = {};
constinit double preValues[NumDiscrete] = {};
constinit double historyTime0 = -1e33;
constinit double historyTime1 = -1e33;

// Model memory.
constinit double toggle = 0.0;              // the discrete variable
constinit double lastEventTime = -1e300;    // time of the last event call

void getSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
              int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
              int* reserved2)
{
    *numStates = NumStates;
    *numUnknowns = 0;
    *numInputs = NumInputs;
    *numOutputs = NumOutputs;
    *numAuxiliaries = NumAuxiliaries;
    *numParameters = demo::NumParameters;
    *numRelations = NumRelations;
    *reserved1 = 0;
    *reserved2 = 0;
}

void getDriverSizes(DriverSizes* s)
{
    *s = DriverSizes{NumStates, 0, NumInputs, NumOutputs, NumAuxiliaries, demo::NumParameters,
                     NumRelations, NumRelations, 0, 0};
}

void resetMemory()
{
    toggle = 0.0;
    lastEventTime = -1e300;
    for (int i = 0; i <= kRelationCapacity; ++i) {
        relationResult[i] = relationMark[i] = 0;
        relationOffset[i] = relationEpsilon[i] = relationCrossing[i] = 0.0;
    }
    for (auto& history : crossingHistory)
        for (double& v : history) v = 0.0;
}

int evaluate(int* demandLevel, int* /*levelDone*/, double* time, double* states, double*,
             double* inputs, double* parameters, double*, double*, double* derivatives,
             double* outputs, double* auxiliaries, double*, double*, double*, double*,
             int* /*errorCode*/)
{
    const double t = *time;
    const int scenario = static_cast<int>(parameters[ParScenario]);
    const bool reached = t >= parameters[ParScenarioTime];

    if (initialCall) states[0] = parameters[ParStartValue];

    if (scenario == ScenarioError && reached && *demandLevel != DemandTerminal)
        raiseModelError("Demo model error: the scenario time was reached.");

    if (eventPhase) {
        bool firstAtOrAfter = reached && lastEventTime < parameters[ParScenarioTime];
        if (scenario == ScenarioRestart && firstAtOrAfter && !initialCall) requestRestart();
        if (scenario == ScenarioTerminate && firstAtOrAfter && !initialCall)
            terminateSimulation("Demo model: stop requested.");
        if (scenario == ScenarioNeverSettle && reached && !initialCall && *demandLevel == DemandEvent) {
            toggle = 1.0 - preValues[0];
            discreteChanged = 1;
        }
        preValues[0] = toggle;
    }

    derivatives[0] = parameters[ParRate];
    outputs[0] = states[0];
    outputs[1] = toggle;
    outputs[2] = parameters[ParGain] * inputs[0];
    auxiliaries[0] = t;

    if (eventPhase && *demandLevel != DemandInitial) lastEventTime = t;
    return 0;
}

void fillDefaults(double* states, double* parameters, void*)
{
    states[0] = 0.0;
    parameters[ParScenario] = ScenarioPlain;
    parameters[ParRate] = 1.0;
    parameters[ParScenarioTime] = 1e30;
    parameters[ParStartValue] = 0.5;
    parameters[ParGain] = 2.0;
    parameters[ParSpare] = 0.0;
}

}  // namespace

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    fillDefaults(states, parameters, unused);
}

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = getSizes,
    .getModelSizesForDriver = getDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = resetMemory,
    .getModelDefaults = getModelDefaults,
    .relationCapacity = kRelationCapacity,
    .relationResult = relationResult,
    .relationMark = relationMark,
    .relationOffset = relationOffset,
    .relationEpsilon = relationEpsilon,
    .relationCrossing = relationCrossing,
    .currentCrossings = crossingHistory[0],
    .previousCrossings = crossingHistory[1],
    .secondPreviousCrossings = crossingHistory[2],
    .thirdPreviousCrossings = crossingHistory[3],
    .numDiscrete = NumDiscrete,
    .preValues = preValues,
    .historyTime0 = &historyTime0,
    .historyTime1 = &historyTime1,
    .systemCapacity = 0,
    .nlResidualCounts = nullptr,
    .nlJacobianCounts = nullptr,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
