// The plant model's entry and the companion routines of the block protocol:
// sizes, defaults, model memory and its reset, the start-value history, and
// the binding through which the run-time reaches them.
#include "plant_model.h"

#include <cmath>

#include "core/block_state.h"
#include "modellib/guarded_math.h"
#include "block/model_binding.h"
#include "tables/table_lifecycle.h"

namespace plant {

constinit StartValueHistory history = {-1e33, -1e33, {}, {}};
constinit NetworkStorage network = {};
constinit double equationTemps[kEquationTemps] = {};
constinit double initialDiscreteStore[kInitialDiscreteStore] = {};
constinit int sectionGate = 0;

namespace {

// Relation state and crossing histories, sized for no relations: one element each.
constexpr int kRelationSlots = NumRelations + 1;
constexpr int kCrossingSlots = 2 * NumRelations + 1;
constinit int relationResult[kRelationSlots] = {};
constinit int relationMark[kRelationSlots] = {};
constinit double relationOffset[kRelationSlots] = {};
constinit double relationEpsilon[kRelationSlots] = {};
constinit double relationCrossing[kRelationSlots] = {};
constinit double crossingHistory[4][kCrossingSlots] = {};

bool levelGateOpen(int level, const int* demandLevel, const int* levelDone)
{
    return (*demandLevel >= level && *levelDone < level) || parameterPhase || eventPhase ||
           *demandLevel == DemandCrossings;
}

}  // namespace

double* unknownSlot(const PlantCall& call, int k)
{
    const UnknownSlot& u = kUnknownSlots[k];
    return u.inOutputs ? &call.outputs[u.slot] : &call.auxiliaries[u.slot];
}

void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2)
{
    *numStates = NumStates;
    *numUnknowns = NumUnknowns;
    *numInputs = NumInputs;
    *numOutputs = NumOutputs;
    *numAuxiliaries = NumAuxiliaries;
    *numParameters = NumParameters;
    *numRelations = NumRelations;
    *reserved1 = 0;
    *reserved2 = 0;
}

void getModelSizesForDriver(DriverSizes* sizes)
{
    *sizes = DriverSizes{NumStates,     NumUnknowns,  NumInputs,    NumOutputs, NumAuxiliaries,
                         NumParameters, NumRelations, NumRelations, 0,          0};
}

void fillModelDefaults(double* states, double* parameters, void*)
{
    for (int i = 0; i < NumParameters; ++i) parameters[i] = kDefaultParameters[i];
    for (int i = 0; i < NumStates; ++i) states[i] = 0.0;
}

void resetModelMemory()
{
    for (double& v : initialDiscreteStore) v = 0.0;
    for (int k = 0; k < NumUnknowns; ++k) history.histX0[k] = history.histX1[k] = 0.0;
    for (double& v : equationTemps) v = 0.0;
    for (auto& h : crossingHistory)
        for (double& v : h) v = 0.0;
    for (int i = 0; i < kRelationSlots; ++i) {
        relationResult[i] = relationMark[i] = 0;
        relationOffset[i] = relationEpsilon[i] = relationCrossing[i] = 0.0;
    }
    history.histT0 = history.histT1 = -1e33;
    delayFreeAll();
}

void updateModelMemory(double* time, double*, double*, double*, double*, double*, double*,
                       double*, double* outputs, double* auxiliaries, double*, double*, double*,
                       double*, int phase, int initial, int event)
{
    bool store = initial || (event && phase == 1) || (phase == 1 && extrapolateStartValues == 0);
    if (!store) return;
    if (event && extrapolateStartValues && *time > history.histT1) {
        history.histT0 = history.histT1;
        for (int k = 0; k < NumUnknowns; ++k) history.histX0[k] = history.histX1[k];
    }
    history.histT1 = *time;
    const PlantCall call{nullptr, nullptr, nullptr, outputs, auxiliaries};
    for (int k = 0; k < NumUnknowns; ++k) history.histX1[k] = *unknownSlot(call, k);
}

int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode)
{
    const double* P = parameters;
    const double* U = inputs;
    double* Y = outputs;
    double* W = auxiliaries;

    // Constants.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        W[W_T1One] = W[W_T2One] = W[W_T3One] = 1.0;
        W[W_Two1] = W[W_Two2] = W[W_Two3] = 2.0;
        for (int slot : kBusRecordZeros) W[slot] = 0.0;
    }

    // Parameter section.
    sectionGate = parameterPhase != 0;
    if (sectionGate) {
        W[W_T1R] = P[P_T1_Imp_R];
        W[W_T1X] = P[P_T1_Imp_X];
        W[W_T2R] = P[P_T2_Imp_R];
        W[W_T2X] = P[P_T2_Imp_X];
        W[W_T3R] = P[P_T3_Imp_R];
        W[W_T3X] = P[P_T3_Imp_X];
        W[W_B11va] = std::cos(P[P_Asrc]) * P[P_Vsrc] - 1;
        W[W_B11vb] = std::sin(P[P_Asrc]) * P[P_Vsrc];
        Y[Y_B11va] = W[W_B11va];
        Y[Y_B11vb] = W[W_B11vb];
        Y[Y_G2Pg] = P[P_G2_Pm0];
        Y[Y_G3Pg] = P[P_G3_Pm0];
        W[W_B11Magnitude] =
            safeSqrt((1 + W[W_B11va]) * (1 + W[W_B11va]) + W[W_B11vb] * W[W_B11vb]);
        W[W_B11Angle] = std::atan2(W[W_B11vb], W[W_B11va] + 1);
    }

    // Start values.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        W[W_T1n] = W[W_T2n] = W[W_T3n] = 1.0;
        states[X_Load1_xp] = P[P_Load1_xp0];
        states[X_Load2_xp] = P[P_Load2_xp0];
        states[X_Load3_xp] = P[P_Load3_xp0];
    }

    sectionGate = 1;
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 0, initialCall,
                      eventPhase);

    // Start values once more, and their commit.
    sectionGate = initialCall == 1;
    if (sectionGate) {
        *levelDone = 0;
        states[X_Load1_xp] = P[P_Load1_xp0];
        states[X_Load2_xp] = P[P_Load2_xp0];
        states[X_Load3_xp] = P[P_Load3_xp0];
        initialCall = 0;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1,
                          initialCall, eventPhase);
        initialCall = 1;
    }

    // Level 1: the transformer ratios from the tap positions; the network
    // follows in evaluateEquations.
    sectionGate = levelGateOpen(1, demandLevel, levelDone);
    if (sectionGate) {
        *levelDone = 1;
        W[W_T3n] = P[P_T3_Tr_step] * U[U_TapPos3] + 1;
        W[W_T2n] = P[P_T2_Tr_step] * U[U_TapPos2] + 1;
        W[W_T1n] = P[P_T1_Tr_step] * U[U_TapPos1] + 1;
    }

    evaluateEquations(demandLevel, levelDone, time, states, spare5, inputs, parameters, spare8,
                      spare9, derivatives, outputs, auxiliaries, crossings, userArea, spare15,
                      spare16, errorCode);

    if (runtimeErrorCode != 0) *errorCode = runtimeErrorCode;
    return 0;
}

// Second half of the level gates, used by evaluateEquations.
bool levelGate(int level, const int* demandLevel, const int* levelDone)
{
    return levelGateOpen(level, demandLevel, levelDone);
}

}  // namespace plant

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    plant::fillModelDefaults(states, parameters, unused);
}

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = plant::getModelSizes,
    .getModelSizesForDriver = plant::getModelSizesForDriver,
    .evaluateModel = plant::evaluateModel,
    .resetModelMemory = plant::resetModelMemory,
    .getModelDefaults = getModelDefaults,
    .relationCapacity = plant::NumRelations,
    .relationResult = plant::relationResult,
    .relationMark = plant::relationMark,
    .relationOffset = plant::relationOffset,
    .relationEpsilon = plant::relationEpsilon,
    .relationCrossing = plant::relationCrossing,
    .currentCrossings = plant::crossingHistory[0],
    .previousCrossings = plant::crossingHistory[1],
    .secondPreviousCrossings = plant::crossingHistory[2],
    .thirdPreviousCrossings = plant::crossingHistory[3],
    .numDiscrete = 0,
    .preValues = nullptr,
    .historyTime0 = &plant::history.histT0,
    .historyTime1 = &plant::history.histT1,
    .systemCapacity = plant::kSystemCapacity,
    .nlResidualCounts = plant::network.residualCounts,
    .nlJacobianCounts = plant::network.jacobianCounts,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
