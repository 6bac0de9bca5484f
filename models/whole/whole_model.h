// Entries of the whole power-system model and the routines of its frame.
#pragma once

#include "common/discrete_store.h"
#include "core/block_types.h"
#include "whole_slots.h"

namespace whole {

// The per-pass entry (the model's ModelFunction).
int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states,
                  double* spare5, double* inputs, double* parameters, double* spare8,
                  double* spare9, double* derivatives, double* outputs, double* auxiliaries,
                  double* crossings, double* userArea, double* spare15, double* spare16,
                  int* errorCode);

// The rest of the equations; called at the end of every evaluateModel pass.
void evaluateEquations(int* demandLevel, int* levelDone, double* time, double* states,
                       double* spare5, double* inputs, double* parameters, double* spare8,
                       double* spare9, double* derivatives, double* outputs,
                       double* auxiliaries, double* crossings, double* userArea,
                       double* spare15, double* spare16, int* errorCode);

void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2);
void getModelSizesForDriver(DriverSizes* sizes);
void fillModelDefaults(double* states, double* parameters, void* unused);

// Clears the model memory (every initialisation).
void resetModelMemory();

// Discrete commit, start-value history and when-clause flags. phase is 0
// before and 1 after the equations of a pass.
void updateModelMemory(double* time, double* states, double* spare5, double* inputs,
                       double* parameters, double* spare8, double* spare9, double* derivatives,
                       double* outputs, double* auxiliaries, double* crossings,
                       double* userArea, double* spare15, double* spare16, int phase,
                       int initial, int event);

// The discrete variables in commit order.
using common::DiscreteVariable;
extern const DiscreteVariable discreteVariables[NumDiscrete];

}  // namespace whole
