// A model's binding to the run-time, made from its entries and memory.
#pragma once

#include "block/model_binding.h"
#include "common/network_solve.h"
#include "common/relation_site.h"

namespace common {

// The model's entry points.
struct ModelEntries {
    void (*getModelSizes)(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                          int* numAuxiliaries, int* numParameters, int* numRelations,
                          int* reserved1, int* reserved2);
    void (*getModelSizesForDriver)(DriverSizes* sizes);
    ModelFunction* evaluateModel;
    void (*resetModelMemory)();
    void (*getModelDefaults)(double* states, double* parameters, void* unused);
};

// The binding of a model without sample triggers: its entries, relations,
// discrete pre values (count 0 and null for none), start-value history times
// and the counters of its nonlinear systems (capacity 0 and null for none).
constexpr ModelBinding bindModel(const ModelEntries& e, const RelationStore& r, int numDiscrete,
                                 double* preValues, double* historyTime0, double* historyTime1,
                                 int systemCapacity, int* residualCounts, int* jacobianCounts)
{
    return ModelBinding{
        .getModelSizes = e.getModelSizes,
        .getModelSizesForDriver = e.getModelSizesForDriver,
        .evaluateModel = e.evaluateModel,
        .resetModelMemory = e.resetModelMemory,
        .getModelDefaults = e.getModelDefaults,
        .relationCapacity = r.count,
        .relationResult = r.result,
        .relationMark = r.mark,
        .relationOffset = r.offset,
        .relationEpsilon = r.epsilon,
        .relationCrossing = r.crossing,
        .currentCrossings = r.crossingHistory[0],
        .previousCrossings = r.crossingHistory[1],
        .secondPreviousCrossings = r.crossingHistory[2],
        .thirdPreviousCrossings = r.crossingHistory[3],
        .numDiscrete = numDiscrete,
        .preValues = preValues,
        .historyTime0 = historyTime0,
        .historyTime1 = historyTime1,
        .systemCapacity = systemCapacity,
        .nlResidualCounts = residualCounts,
        .nlJacobianCounts = jacobianCounts,
        .sampleCapacity = 0,
        .sampleCounts = nullptr,
    };
}

// The same for a model that carries the network system.
constexpr ModelBinding bindModel(const ModelEntries& e, const RelationStore& r, int numDiscrete,
                                 double* preValues, double* historyTime0, double* historyTime1,
                                 NetworkSystem& network)
{
    return bindModel(e, r, numDiscrete, preValues, historyTime0, historyTime1,
                     NetworkSystemCapacity, network.residualCounts, network.jacobianCounts);
}

}  // namespace common
