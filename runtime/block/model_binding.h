// How the run-time reaches the model it carries.
//
// Each build links exactly one model, which defines the constant-initialised
// descriptor kxModelBinding. The run-time never names a model's symbols
// directly: entry points, counts and the storage the model owns (relation
// state, crossing histories, discrete pre-values, start-value history times,
// solver counters) are all reached through it. Items a model does not have are
// null pointers with a count of 0.
#pragma once

#include "block_types.h"

struct ModelBinding {
    // Entry points.
    void (*getModelSizes)(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                          int* numAuxiliaries, int* numParameters, int* numRelations,
                          int* reserved1, int* reserved2);
    void (*getModelSizesForDriver)(DriverSizes* sizes);
    ModelFunction* evaluateModel;
    void (*resetModelMemory)();
    // Writes the default parameter vector and the states' default start values;
    // the third argument is not used. May be null.
    void (*getModelDefaults)(double* states, double* parameters, void* unused);

    // Relation state, arrays of relationCapacity + 1 entries indexed from 1.
    int relationCapacity;
    int* relationResult;
    int* relationMark;
    double* relationOffset;
    double* relationEpsilon;
    double* relationCrossing;

    // Crossing histories of the fixed-step anticipation, 2 * relationCapacity + 1
    // entries each.
    double* currentCrossings;
    double* previousCrossings;
    double* secondPreviousCrossings;
    double* thirdPreviousCrossings;

    // Discrete pre-values.
    int numDiscrete;
    double* preValues;

    // Times of the start-value history; -1e33 means no entry.
    double* historyTime0;
    double* historyTime1;

    // Evaluation counters of the nonlinear systems, systemCapacity entries each.
    int systemCapacity;
    int* nlResidualCounts;
    int* nlJacobianCounts;

    // Sample memories of the sample triggers, sampleCapacity entries.
    int sampleCapacity;
    double* sampleCounts;
};

extern const ModelBinding kxModelBinding;

// Marks a symbol the block library exports (the gateway and the defaults).
#define PLOVIX_EXPORT extern "C" __attribute__((visibility("default")))
