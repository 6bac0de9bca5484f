// The whole power-system model: its entry, the frame of its equations and its
// binding to the run-time.
//
// Every frame from the event driver's setjmp down to a possible errorTrap is
// plain data: no object here has a non-trivial destructor.
#include "whole_model.h"

#include <cmath>

#include "common/binding.h"
#include "common/level_gate.h"
#include "common/model_sizes.h"
#include "common/network_frame.h"
#include "core/block_state.h"
#include "modellib/guarded_math.h"
#include "modellib/temp_pools.h"
#include "tap_changers.h"
#include "whole_call.h"
#include "whole_memory.h"
#include "whole_relations.h"

namespace whole {

namespace {

using common::levelGate;

// The one source of the sizes for both getModelSizes and getModelSizesForDriver, so the two cannot
// disagree. The order is positional.
constexpr common::ModelSizeSet sizes = {NumStates,      NumUnknowns,   NumInputs,   NumOutputs,
                                        NumAuxiliaries, NumParameters, NumRelations};

// Holds slot numbers, not addresses, so the shared frame routines can apply it to the vectors of
// whichever call is current. The impedance lists run in parallel: entry i of the parameter list
// belongs to entry i of the auxiliary list.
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
    {false, W::B11va_copy},
    {false, W::B11vb_copy},
    {false, W::G2Pg},
    {false, W::G3Pg},
    {false, W::B11_V},
    {false, W::B11_angle},
    {W::T1_Tr_n, W::T2_Tr_n, W::T3_Tr_n},
    {X::Load1_xp, X::Load2_xp, X::Load3_xp},
    {P::Load1_xp0, P::Load2_xp0, P::Load3_xp0}};

// Runs only on the initial call, so nothing later in a pass may overwrite these slots. The tap
// limits are symmetric about position 0.
void constantsSection(double* w)
{
    common::networkConstants(networkFrame, w);
    w[W::ControllerZero] = 0.0;
    for (int k = 1; k <= 3; ++k) w[W::tapMax(k)] = common::TapPositionLimit;
    for (int k = 1; k <= 3; ++k) w[W::tapMin(k)] = -common::TapPositionLimit;
}

void setStates(double* x, const double* p) { common::networkLoadStates(networkFrame, x, p); }

// The loop over 15 slots relies on idle, wait, action, pos and timer lying consecutively, in the
// same order, in both the auxiliaries and the parameters. Example: i = 9 copies parameter 102,
// pos0[1], into pos[1]. Reordering either slot list breaks it silently.
void startValueSection(double* w, double* x, const double* p)
{
    // The ratios start at one; tapChanger replaces them with values derived from pos when level 1
    // runs.
    common::networkRatiosAtOne(networkFrame, w);
    w[W::Efd(1)] = p[P::Efd0(1)];
    w[W::Efd(2)] = p[P::Efd0(2)];
    w[W::up_limit(1)] = p[P::up_limit0(1)];
    w[W::up_limit(2)] = p[P::up_limit0(2)];
    // idle, wait, action, pos and timer of the three tap changers.
    for (int i = 0; i < 15; ++i) w[W::idle(1) + i] = p[P::idle0(1) + i];
    setStates(x, p);
}

// Copies every discrete variable into the store, replaces those with a start
// parameter by it, and copies the store back.
void initialDiscreteSection(double* y, double* w, double* x, const double* p)
{
    common::loadInitialStore(discreteSet(), p, y, w);
    setStates(x, p);
    common::restoreInitialStore(discreteSet(), y, w);
}

}  // namespace

// One pass: constants, parameters and start values where their phase asks for them, the memory
// update before the equations, the initial discrete section, the tap changers, then
// evaluateEquations. The return value is always 0; failures are reported through errorCode.
int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states,
                  double* spare5, double* inputs, double* parameters, double* spare8,
                  double* spare9, double* derivatives, double* outputs, double* auxiliaries,
                  double* crossings, double* userArea, double* spare15, double* spare16,
                  int* errorCode)
{
    const WholeCall call = {demandLevel, levelDone,   time,        states,
                            inputs,      parameters,  derivatives, outputs,
                            auxiliaries, crossings,   errorCode};
    double* const w = auxiliaries;

    // sectionGate is reassigned before each section, so its value is good only until the next
    // assignment.
    sectionGate = initialCall != 0;
    if (sectionGate) {
        *levelDone = 0;
        constantsSection(w);
    }
    // Tested separately from the initial call, so a parameter change alone repeats this section
    // without resetting states or discrete variables to their start values.
    sectionGate = parameterPhase != 0;
    if (sectionGate) common::networkParameterSection(networkFrame, call);
    sectionGate = initialCall != 0;
    if (sectionGate) {
        *levelDone = 0;
        startValueSection(w, states, parameters);
    }

    sectionGate = 1;
    // Phase 0 runs on every pass, before any equation, whatever the demanded level.
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 0, initialCall,
                      eventPhase);

    sectionGate = initialCall != 0;
    if (sectionGate) {
        *levelDone = 0;
        initialDiscreteSection(outputs, w, states, parameters);
        // The flag is lowered around this update, and 0 is also passed as its initial argument, so
        // the start values are committed as an ordinary step. It must be raised again for the rest
        // of the pass, which still counts as initial.
        initialCall = 0;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1, 0,
                          eventPhase);
        initialCall = 1;
    }

    // This result must survive until evaluateEquations, which tests sectionGate for its own
    // level-1 part. Nothing between here and that call may assign it.
    sectionGate = levelGate(1, demandLevel, levelDone);
    if (sectionGate) {
        *levelDone = 1;
        // All three tap changers move before the network solve in evaluateEquations, so the solve
        // finds this pass's ratios in the auxiliaries.
        tapChanger(call, 3);
        tapChanger(call, 2);
        tapChanger(call, 1);
    }

    // Called even when level 1 is closed, because levels 2 and 3 have their own gates there.
    evaluateEquations(demandLevel, levelDone, time, states, spare5, inputs, parameters, spare8,
                      spare9, derivatives, outputs, auxiliaries, crossings, userArea, spare15,
                      spare16, errorCode);

    // A run-time error takes precedence over a code already stored, such as that of a failed
    // network solve.
    if (runtimeErrorCode != ErrorNone) *errorCode = runtimeErrorCode;
    return 0;
}

namespace {

// Steps 1 to 5 of evaluateEquations; returns early where the evaluation ends.
void evaluateEquationParts(const WholeCall& call, double* spare5, double* spare8,
                           double* spare9, double* userArea, double* spare15, double* spare16)
{
    // A pending re-evaluation or an earlier error skips all the levels and also the memory update
    // at the end.
    if (reevaluateRequest || *call.errorCode != 0) return;

    // Still the level-1 gate set by evaluateModel; it is not tested anew here.
    if (sectionGate) {
        // This outcome ends the evaluation without setting errorCode here, unlike a failed solve,
        // which passes its code on below.
        if (solveLimiterSystem(call) == LevelOneEndEvaluation) return;
        if (solverFailure != 0) {
            *call.errorCode = solverFailure;
            // Leaving here also skips the phase 1 memory update, so that update does not store the
            // failed point as a start value.
            return;
        }
        // Comes before the level 3 part, which needs the Vload slots it fills.
        writeNetworkOutputs(call);
        writeControllerOutputs(call);
    }

    // Overwrites the level-1 gate, so no level-1 work may be placed after this line.
    sectionGate = levelGate(2, call.demandLevel, call.levelDone);
    if (sectionGate) {
        *call.levelDone = 2;
        evaluateLoadDerivatives(call);
    }

    sectionGate = levelGate(3, call.demandLevel, call.levelDone);
    if (sectionGate) {
        *call.levelDone = 3;
        // Follows the load derivatives and the level-1 outputs; if level 1 was closed in this
        // pass, it uses the values left in the auxiliaries by the earlier evaluation.
        tapChangerLevelThree(call);
        evaluateNetworkAuxiliaries(call);
    }

    // Reached by every evaluation that did not end early, even with all gates closed. Phase 1 lets
    // the start-value history see the finished solution.
    updateModelMemory(call.time, call.states, spare5, call.inputs, call.parameters, spare8,
                      spare9, call.derivatives, call.outputs, call.auxiliaries, call.crossings,
                      userArea, spare15, spare16, 1, initialCall, eventPhase);
    tempPoolsReset();
}

}  // namespace

void evaluateEquations(int* demandLevel, int* levelDone, double* time, double* states,
                       double* spare5, double* inputs, double* parameters, double* spare8,
                       double* spare9, double* derivatives, double* outputs,
                       double* auxiliaries, double* crossings, double* userArea,
                       double* spare15, double* spare16, int* errorCode)
{
    const WholeCall call = {demandLevel, levelDone,   time,        states,
                            inputs,      parameters,  derivatives, outputs,
                            auxiliaries, crossings,   errorCode};
    // The parts live in their own function so that each early return still reaches the error check
    // below.
    evaluateEquationParts(call, spare5, spare8, spare9, userArea, spare15, spare16);
    if (runtimeErrorCode != ErrorNone) *errorCode = runtimeErrorCode;
}

void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2)
{
    common::writeModelSizes(sizes, numStates, numUnknowns, numInputs, numOutputs, numAuxiliaries,
                            numParameters, numRelations, reserved1, reserved2);
}

void getModelSizesForDriver(DriverSizes* driver) { *driver = common::sizesForDriver(sizes); }

}  // namespace whole

// Lies outside the namespace as the exported entry, and is also the defaults routine handed to the
// binding.
PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    whole::fillModelDefaults(states, parameters, unused);
}

// Built at compile time from addresses, so the run-time sees the live relation state, pre values
// and history times, not copies. The order of the routines is positional.
constinit const ModelBinding kxModelBinding = common::bindModel(
    {whole::getModelSizes, whole::getModelSizesForDriver, whole::evaluateModel,
     whole::resetModelMemory, getModelDefaults},
    whole::relations, whole::NumDiscrete, whole::preValues, &whole::startValueHistory.histT0,
    &whole::startValueHistory.histT1, whole::network);
