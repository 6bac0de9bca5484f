// The plant model: its entry, the companion routines of the block protocol,
// the model memory and the network system.
//
// Everything here runs between the event driver's setjmp and a possible
// errorTrap, or inside the model's own handler around the network
// evaluations: plain data only, no objects with destructors.
#pragma once

#include "core/block_types.h"
#include "solvers/nonlinear_solver.h"
#include "plant_slots.h"

namespace plant {

// Capacities of the model memory.
enum : int {
    kEquationTemps = 451,
    kInitialDiscreteStore = 10000,
    kJacobianEntries = NumUnknowns * NumUnknowns,
    kSolverWork = 317,     // 20 + 7n + n(n+1)/2 for n = 18
    kSolverIntState = 20,  // at least 19
    kSystemCapacity = 1,   // QNLmax
    kNetworkSystemNumber = 1,
};

// The vectors of one model call that the network reads and writes.
struct PlantCall {
    const double* states;
    const double* inputs;
    const double* parameters;
    double* outputs;
    double* auxiliaries;
};

// Model memory: one instance per loaded library.
struct StartValueHistory {
    double histT0;
    double histT1;
    double histX0[NumUnknowns];
    double histX1[NumUnknowns];
};

struct NetworkStorage {
    double x[NumUnknowns];
    double f[NumUnknowns];
    double jacobian[kJacobianEntries];  // column-major: residual i, unknown j at i + 18 j
    NlRequest request;
    NlJacobianType type;
    int systemNumber;
    int n;
    int info;
    NlSolverWork work[kSolverWork];
    NlSolverIntState iwork[kSolverIntState];
    int residualCounts[kSystemCapacity];
    int jacobianCounts[kSystemCapacity];
};

static_assert(kSolverWork >= nlSolverWorkLength(NumUnknowns));
static_assert(kSolverIntState >= nlSolverIntStateLength);

extern StartValueHistory history;
extern NetworkStorage network;
extern double equationTemps[kEquationTemps];
extern double initialDiscreteStore[kInitialDiscreteStore];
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

// Level gate k: open when the demand needs level k and this block call has not
// computed it, in parameter and event phases, and in crossing calls.
bool levelGate(int level, const int* demandLevel, const int* levelDone);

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
