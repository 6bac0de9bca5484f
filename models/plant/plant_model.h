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

// The network system. Both read the unknowns from their slots and write every
// forward quantity into its slot; the Jacobian also needs the forward
// quantities and temporaries of a residual evaluation at the same unknowns.
void evaluateNetworkResiduals(const PlantCall& call, double* residuals);
void evaluateNetworkJacobian(const PlantCall& call, double* jacobian);

// The value of unknown k as it stands in its slot, and its slot.
double* unknownSlot(const PlantCall& call, int k);

}  // namespace plant

// The exported entry through which a host can obtain the default parameter
// vector and the states' start values; the third argument is not used.
extern "C" __attribute__((visibility("default"))) void getModelDefaults(double* states,
                                                                         double* parameters,
                                                                         void* unused);
