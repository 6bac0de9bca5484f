// The plant model's entry and the companion routines of the block protocol:
// sizes, defaults, model memory and its reset, the start-value history, and
// the binding through which the run-time reaches them.
#include "plant_model.h"

#include <cmath>

#include "common/level_gate.h"
#include "common/model_sizes.h"
#include "common/network_frame.h"
#include "common/relation_site.h"
#include "core/block_state.h"
#include "modellib/guarded_math.h"
#include "common/binding.h"
#include "tables/table_lifecycle.h"

namespace plant {

// Holds the plant model's static memory and drives one model evaluation. On each call
// evaluateModel runs the start-up and parameter sections when their flags ask for them, passes the
// start-value history through updateModelMemory, computes the transformer ratios, and leaves the
// network solve and the later levels to evaluateEquations. The two share sectionGate and the
// caller's vectors, so the order of the sections matters. The binding at the end hands the entry
// points and the addresses of the static memory to the run-time.
constinit StartValueHistory history = common::EmptyHistory;
constinit common::NetworkSystem network = {};
// Scratch values of the equations, indexed by the T_ enumerators of the network code, which
// asserts that they fit this capacity.
constinit double equationTemps[NumEquationTemps] = {};
constinit double initialDiscreteStore[InitialStoreLength] = {};
// Outcome of the latest section test. It also carries the level 1 decision into evaluateEquations,
// which solves the network only if it is nonzero on entry.
constinit int sectionGate = 0;

namespace {

constexpr common::ModelSizeSet sizes = {NumStates,      NumUnknowns,   NumInputs,   NumOutputs,
                                        NumAuxiliaries, NumParameters, NumRelations};

// Relation state and crossing histories, sized for no relations: one element each.
constexpr int kRelationSlots = NumRelations + 1;
// The extra element keeps the arrays legal when NumRelations is 0: 2 * 0 + 1 gives one slot, where
// a zero-length array would not be standard C++.
constexpr int kCrossingSlots = 2 * NumRelations + 1;
constinit int relationResult[kRelationSlots] = {};
constinit int relationMark[kRelationSlots] = {};
constinit double relationOffset[kRelationSlots] = {};
constinit double relationEpsilon[kRelationSlots] = {};
constinit double relationCrossing[kRelationSlots] = {};
constinit double crossingHistory[4][kCrossingSlots] = {};
// Holds pointers to the arrays above, not copies, so the reset and the binding work on the same
// storage.
constexpr common::RelationStore relations = {
    nullptr,          relationResult, relationMark,          relationOffset, relationEpsilon,
    relationCrossing, NumRelations,
    {crossingHistory[0], crossingHistory[1], crossingHistory[2], crossingHistory[3]}};

using common::levelGate;

// Filled by position: triples run in the order of units 1, 2, 3, and impedances alternate R and X.
// In the flagged pairs, true goes with an output slot (Y) and false with an auxiliary (W).
constexpr common::NetworkFrameSlots networkFrame = {
    {W::T1_one, W::T2_one, W::T3_one},
    {W::two1, W::two2, W::two3},
    W::BusRecordZeros,
    24,
    {P::T1_Imp_R, P::T1_Imp_X, P::T2_Imp_R, P::T2_Imp_X, P::T3_Imp_R, P::T3_Imp_X},
    {W::T1_Imp_R, W::T1_Imp_X, W::T2_Imp_R, W::T2_Imp_X, W::T3_Imp_R, W::T3_Imp_X},
    P::Vsrc,
    P::Asrc,
    P::G2_Pm0,
    P::G3_Pm0,
    {false, W::B11va},
    {false, W::B11vb},
    {true, Y::B11va},
    {true, Y::B11vb},
    {true, Y::G2Pg},
    {true, Y::G3Pg},
    {false, W::B11_V},
    {false, W::B11_angle},
    {W::T1_Tr_n, W::T2_Tr_n, W::T3_Tr_n},
    {X::Load1_xp, X::Load2_xp, X::Load3_xp},
    {P::Load1_xp0, P::Load2_xp0, P::Load3_xp0}};

}  // namespace

// Returns a pointer into the caller's own vectors, so a value written through it is what the next
// evaluateNetwork reads for unknown k. It is valid only as long as those vectors are.
double* unknownSlot(const PlantCall& call, int k)
{
    return &common::slotValue(call, NetworkUnknowns[k].place);
}

void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2)
{
    common::writeModelSizes(sizes, numStates, numUnknowns, numInputs, numOutputs, numAuxiliaries,
                            numParameters, numRelations, reserved1, reserved2);
}

void getModelSizesForDriver(DriverSizes* driver) { *driver = common::sizesForDriver(sizes); }

// The caller must provide room for NumStates and NumParameters values. The zero states are
// provisional: the initial call passes the state vector to networkLoadStates together with the
// parameters.
void fillModelDefaults(double* states, double* parameters, void*)
{
    for (int i = 0; i < NumParameters; ++i) parameters[i] = DefaultParameters[i];
    for (int i = 0; i < NumStates; ++i) states[i] = 0.0;
}

// sectionGate needs no reset, because evaluateModel assigns it before each test.
void resetModelMemory()
{
    for (double& v : initialDiscreteStore) v = 0.0;
    common::resetHistory(history);
    for (double& v : equationTemps) v = 0.0;
    common::resetRelations(relations);
    delayFreeAll();
}

// Uses only the time, the outputs, the auxiliaries and the three flags. Phase 0 is passed before
// the network is solved, phase 1 to commit values.
void updateModelMemory(double* time, double*, double*, double*, double*, double*, double*,
                       double*, double* outputs, double* auxiliaries, double*, double*, double*,
                       double*, int phase, int initial, int event)
{
    common::storeStartValues(history, NetworkUnknowns, outputs, auxiliaries, *time, phase, initial,
                             event);
}

int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode)
{
    const PlantCall c = {demandLevel, levelDone,   time,        states,
                         inputs,      parameters,  derivatives, outputs,
                         auxiliaries, crossings,   errorCode};
    const double* p = parameters;
    const double* u = inputs;
    double* w = auxiliaries;

    // Constants.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        common::networkConstants(networkFrame, w);
    }

    // Parameter section.
    sectionGate = parameterPhase != 0;
    // Must precede evaluateEquations, whose network rows read the source bus voltage this section
    // sets.
    if (sectionGate) common::networkParameterSection(networkFrame, c);

    // Start values.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        common::networkRatiosAtOne(networkFrame, w);
        common::networkLoadStates(networkFrame, states, p);
    }

    sectionGate = 1;
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 0, initialCall,
                      eventPhase);

    // Start values once more, and their commit.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        common::networkLoadStates(networkFrame, states, p);
        // Cleared only for the commit below, which therefore sees phase 1 with initial 0; restored
        // afterwards because evaluateEquations still passes initialCall to its own commit.
        initialCall = 0;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1,
                          initialCall, eventPhase);
        initialCall = 1;
    }

    // Level 1: the transformer ratios from the tap positions; the network
    // follows in evaluateEquations.
    sectionGate = levelGate(1, demandLevel, levelDone);
    if (sectionGate) {
        *levelDone = 1;
        // Tap position 0 gives a ratio of 1; a step of 0.01 at position -2 gives 0.01 * -2 + 1 =
        // 0.98. The load sides read these slots, so they must be written before the network is
        // solved.
        w[W::T3_Tr_n] = p[P::T3_Tr_step] * u[U::TapPos(3)] + 1;
        w[W::T2_Tr_n] = p[P::T2_Tr_step] * u[U::TapPos(2)] + 1;
        w[W::T1_Tr_n] = p[P::T1_Tr_step] * u[U::TapPos(1)] + 1;
    }

    // sectionGate must still hold the level 1 result here. If the solve fails, levels 2 and 3 and
    // the final history commit are skipped.
    evaluateEquations(demandLevel, levelDone, time, states, spare5, inputs, parameters, spare8,
                      spare9, derivatives, outputs, auxiliaries, crossings, userArea, spare15,
                      spare16, errorCode);

    // Copied only when nonzero, so a code already in errorCode is not erased by a zero.
    if (runtimeErrorCode != 0) *errorCode = runtimeErrorCode;
    // The return value is 0 even after a failure; callers have to look at errorCode.
    return 0;
}

}  // namespace plant

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    plant::fillModelDefaults(states, parameters, unused);
}

constinit const ModelBinding kxModelBinding = common::bindModel(
    {plant::getModelSizes, plant::getModelSizesForDriver, plant::evaluateModel,
     plant::resetModelMemory, getModelDefaults},
    plant::relations, 0, nullptr, &plant::history.histT0, &plant::history.histT1, plant::network);
