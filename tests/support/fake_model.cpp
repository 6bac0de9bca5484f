#include "fake_model.h"

#include <cstdio>
#include <cstring>

#include "core/block_state.h"
#include "block/model_binding.h"
#include "tables/table_lifecycle.h"

FakeModel fakeModel;

namespace {

double currentCrossings[2 * kFakeRelationCapacity + 1];
double previousCrossings[2 * kFakeRelationCapacity + 1];
double secondPreviousCrossings[2 * kFakeRelationCapacity + 1];
double thirdPreviousCrossings[2 * kFakeRelationCapacity + 1];
double relationOffset[kFakeRelationCapacity + 1];
double relationEpsilon[kFakeRelationCapacity + 1];
double relationCrossing[kFakeRelationCapacity + 1];

void appendLog(const char* entry)
{
    std::size_t used = std::strlen(fakeModel.log);
    std::snprintf(fakeModel.log + used, sizeof fakeModel.log - used, "%s", entry);
}

void sizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs, int* numAuxiliaries,
           int* numParameters, int* numRelations, int* reserved1, int* reserved2)
{
    const ModelSizes& s = fakeModel.sizes;
    *numStates = s.numStates;
    *numUnknowns = s.numUnknowns;
    *numInputs = s.numInputs;
    *numOutputs = s.numOutputs;
    *numAuxiliaries = s.numAuxiliaries;
    *numParameters = s.numParameters;
    *numRelations = s.numRelations;
    *reserved1 = 0;
    *reserved2 = 0;
}

void driverSizesOf(DriverSizes* d)
{
    const ModelSizes& s = fakeModel.sizes;
    *d = DriverSizes{s.numStates,      s.numUnknowns,  s.numInputs,
                     s.numOutputs,     s.numAuxiliaries, s.numParameters,
                     fakeModel.numCrossingRelations, s.numRelations, 0, 0};
    appendLog("sizes;");
}

// Like every model's memory reset, it frees the delays.
void reset()
{
    ++fakeModel.resetCount;
    appendLog("reset;");
    delayFreeAll();
}

int evaluate(int* demandLevel, int* levelDone, double* time, double* states, double*,
             double* inputs, double* parameters, double*, double*, double* derivatives,
             double* outputs, double* auxiliaries, double* crossings, double* userArea, double*,
             double*, int* errorCode)
{
    char entry[32];
    std::snprintf(entry, sizeof entry, "pass d%d;", *demandLevel);
    appendLog(entry);
    if (fakeModel.passCount < kFakeMaxPasses) {
        FakePass& p = fakeModel.passes[fakeModel.passCount++];
        p = FakePass{};
        p.demand = *demandLevel;
        p.levelDoneOnEntry = *levelDone;
        p.errorCodeOnEntry = *errorCode;
        p.time = *time;
        p.currentTime = currentTime;
        p.initialCall = initialCall;
        p.parameterPhase = parameterPhase;
        p.eventPhase = eventPhase;
        p.eventPassCounter = eventPassCounter;
        p.discreteChangedOnEntry = discreteChanged;
        p.reevaluateOnEntry = reevaluateRequest;
        p.runtimeErrorOnEntry = runtimeErrorCode;
        p.maxEventIterations = maxEventIterations;
        p.eventEpsilon = eventEpsilon;
        p.nonlinearTolerance = nonlinearTolerance;
        p.logFlags = logFlags;
        for (int i = 0; i < kFakeRelationCapacity; ++i) p.marks[i] = fakeModel.relationMark[i + 1];
        p.crossing0 = fakeModel.sizes.numRelations > 0 ? crossings[0] : 0.0;
        p.preValue0 = fakeModel.preValues[0];
        p.historyTime0 = fakeModel.historyTime0;
        p.historyTime1 = fakeModel.historyTime1;
        p.states = states;
        p.inputs = inputs;
        p.parameters = parameters;
        p.derivatives = derivatives;
        p.outputs = outputs;
        p.auxiliaries = auxiliaries;
        p.crossings = crossings;
        p.userArea = userArea;
    }
    if (fakeModel.script) {
        FakeArgs args{demandLevel, levelDone, time,      states,   inputs,
                      parameters,  derivatives, outputs, auxiliaries, crossings,
                      userArea,    errorCode,   eventPassCounter};
        fakeModel.script(&args);
    }
    return 0;
}

}  // namespace

void fakeModelReset(int numStates, int numInputs, int numOutputs, int numAuxiliaries,
                    int numParameters, int numRelations)
{
    std::memset(&fakeModel, 0, sizeof fakeModel);
    fakeModel.sizes = ModelSizes{numStates,     0, numInputs, numOutputs, numAuxiliaries,
                                 numParameters, numRelations, 0, 0};
    fakeModel.numCrossingRelations = numRelations;
}

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = sizes,
    .getModelSizesForDriver = driverSizesOf,
    .evaluateModel = evaluate,
    .resetModelMemory = reset,
    .getModelDefaults = nullptr,
    .relationCapacity = kFakeRelationCapacity,
    .relationResult = fakeModel.relationResult,
    .relationMark = fakeModel.relationMark,
    .relationOffset = relationOffset,
    .relationEpsilon = relationEpsilon,
    .relationCrossing = relationCrossing,
    .currentCrossings = currentCrossings,
    .previousCrossings = previousCrossings,
    .secondPreviousCrossings = secondPreviousCrossings,
    .thirdPreviousCrossings = thirdPreviousCrossings,
    .numDiscrete = 4,
    .preValues = fakeModel.preValues,
    .historyTime0 = &fakeModel.historyTime0,
    .historyTime1 = &fakeModel.historyTime1,
    .systemCapacity = 2,
    .nlResidualCounts = fakeModel.residualCounts,
    .nlJacobianCounts = fakeModel.jacobianCounts,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
