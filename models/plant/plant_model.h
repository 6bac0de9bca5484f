// The plant model: its entry, the companion routines of the block protocol,
// the model memory and the network system.
//
// Everything here runs between the event driver's setjmp and a possible
// errorTrap, or inside the model's own handler around the network
// evaluations: plain data only, no objects with destructors.
#pragma once

#include "core/block_types.h"
#include "common/model_call.h"
#include "common/network_solve.h"
#include "common/start_values.h"
#include "plant_slots.h"

namespace plant {

// Capacities of the model memory.
enum : int {
    NumEquationTemps = 451,
    InitialStoreLength = 10000,
};

// The vectors of one model call that the network reads and writes.
using PlantCall = common::ModelCall;

// Model memory: one instance per loaded library.
using common::StartValueHistory;
extern StartValueHistory history;
// The solver's state of the network system, with its evaluation counters.
extern common::NetworkSystem network;
extern double equationTemps[NumEquationTemps];
extern double initialDiscreteStore[InitialStoreLength];
extern int sectionGate;

// The block protocol.
int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode);
void evaluateEquations(int* demandLevel, int* levelDone, double* time, double* states,
                       double* spare5, double* inputs, double* parameters, double* spare8,
                       double* spare9, double* derivatives, double* outputs, double* auxiliaries,
                       double* crossings, double* userArea, double* spare15, double* spare16,
                       int* errorCode);
void updateModelMemory(double* time, double* states, double* spare5, double* inputs,
                       double* parameters, double* spare8, double* spare9, double* derivatives,
                       double* outputs, double* auxiliaries, double* crossings, double* userArea,
                       double* spare15, double* spare16, int phase, int initial, int event);
void resetModelMemory();
void fillModelDefaults(double* states, double* parameters, void* unused);
void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2);
void getModelSizesForDriver(DriverSizes* sizes);

// The network system: from the unknowns as they stand in their slots, every
// forward quantity into its slot and the residuals into residuals[0..17];
// when jacobian is not null also the Jacobian, column-major (entry (i, j) at
// i + 18 j), cleared first and then written at its 180 structural entries.
// Divisions and powers are guarded: a model error ends in errorTrap.
void evaluateNetwork(const PlantCall& call, double* residuals, double* jacobian);

// The value of unknown k as it stands in its slot, and its slot.
double* unknownSlot(const PlantCall& call, int k);

}  // namespace plant

// The exported entry through which a host can obtain the default parameter
// vector and the states' start values; the third argument is not used.
extern "C" __attribute__((visibility("default"))) void getModelDefaults(double* states,
                                                                         double* parameters,
                                                                         void* unused);
