// A scripted model for unit tests of the block and driver. Its sizes are set
// by the test; every pass is recorded, and an optional script acts in each
// pass (raise discreteChanged, request a restart, trap an error, ...).
//
// The script runs between the driver's setjmp and a possible errorTrap, so
// scripts keep to plain data.
#pragma once

#include "core/block_types.h"

struct FakeArgs {
    int* demandLevel;
    int* levelDone;
    double* time;
    double* states;
    double* inputs;
    double* parameters;
    double* derivatives;
    double* outputs;
    double* auxiliaries;
    double* crossings;
    double* userArea;
    int* errorCode;
    int callPass;  // pass number within the driver call, from 1
};

struct FakePass {
    int demand;
    int levelDoneOnEntry;
    int errorCodeOnEntry;
    double time;
    double currentTime;
    int initialCall;
    int parameterPhase;
    int eventPhase;
    int eventPassCounter;
    int discreteChangedOnEntry;
    int reevaluateOnEntry;
    int runtimeErrorOnEntry;
    int maxEventIterations;
    double eventEpsilon;
    double nonlinearTolerance;
    int logFlags;
    int marks[8];      // evaluated marks of relations 1..8 on entry
    double crossing0;  // crossings[0] on entry (when there are relations)
    double preValue0;
    double historyTime0;
    double historyTime1;
    const double* states;
    const double* inputs;
    const double* parameters;
    const double* derivatives;
    const double* outputs;
    const double* auxiliaries;
    const double* crossings;
    const double* userArea;
};

enum { kFakeMaxPasses = 512, kFakeRelationCapacity = 8, kFakeLogCapacity = 4096 };

struct FakeModel {
    ModelSizes sizes;
    int numCrossingRelations;
    void (*script)(FakeArgs* args);
    FakePass passes[kFakeMaxPasses];
    int passCount;
    int resetCount;
    char log[kFakeLogCapacity];  // "reset;", "sizes;", "pass d<demand>;" in call order
    int relationResult[kFakeRelationCapacity + 1];
    int relationMark[kFakeRelationCapacity + 1];
    double preValues[4];
    double historyTime0;
    double historyTime1;
    int residualCounts[2];
    int jacobianCounts[2];
};

extern FakeModel fakeModel;

// Clears the record and sets the sizes (states, inputs, outputs, auxiliaries,
// parameters, relations); no script.
void fakeModelReset(int numStates, int numInputs, int numOutputs, int numAuxiliaries,
                    int numParameters, int numRelations);
