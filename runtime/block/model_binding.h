// How the run-time reaches the model it carries.
//
// Each build links exactly one model, which defines the constant-initialised
// descriptor kxModelBinding. The run-time never names a model's symbols
// directly: entry points, counts and the storage the model owns (relation
// state, crossing histories, discrete pre-values, start-value history times,
// solver counters) are all reached through it. Items a model does not have are
// null pointers with a count of 0, which is what an omitted field holds.
#pragma once

#include "core/block_types.h"

struct ModelBinding {
    // Entry points.
    void (*getModelSizes)(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                          int* numAuxiliaries, int* numParameters, int* numRelations,
                          int* reserved1, int* reserved2) = nullptr;
    void (*getModelSizesForDriver)(DriverSizes* sizes) = nullptr;
    ModelFunction* evaluateModel = nullptr;
    void (*resetModelMemory)() = nullptr;
    // Writes the default parameter vector and the states' default start values;
    // the third argument is not used. May be null.
    void (*getModelDefaults)(double* states, double* parameters, void* unused) = nullptr;

    // Relation state, arrays of relationCapacity + 1 entries indexed from 1.
    int relationCapacity = 0;
    int* relationResult = nullptr;
    int* relationMark = nullptr;
    double* relationOffset = nullptr;
    double* relationEpsilon = nullptr;
    double* relationCrossing = nullptr;

    // Crossing histories of the fixed-step anticipation, 2 * relationCapacity + 1
    // entries each.
    double* currentCrossings = nullptr;
    double* previousCrossings = nullptr;
    double* secondPreviousCrossings = nullptr;
    double* thirdPreviousCrossings = nullptr;

    // Discrete pre-values.
    int numDiscrete = 0;
    double* preValues = nullptr;

    // Times of the start-value history; kHistoryEmpty means no entry.
    double* historyTime0 = nullptr;
    double* historyTime1 = nullptr;

    // Evaluation counters of the nonlinear systems, systemCapacity entries each.
    int systemCapacity = 0;
    int* nlResidualCounts = nullptr;
    int* nlJacobianCounts = nullptr;

    // Sample memories of the sample triggers, sampleCapacity entries.
    int sampleCapacity = 0;
    double* sampleCounts = nullptr;
};

extern const ModelBinding kxModelBinding;

// Marks a symbol the block library exports (the gateway and the defaults).
#define PLOVIX_EXPORT extern "C" __attribute__((visibility("default")))
