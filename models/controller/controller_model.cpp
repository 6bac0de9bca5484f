// The controller block's equations, model memory and binding.
//
// Everything here runs between the event driver's setjmp and a possible
// errorTrap, so the code keeps to plain data: no objects with destructors, no
// allocation. Boolean discrete variables hold 0.0 or 1.0; Boolean expressions
// are evaluated left to right with short-circuit, so a relation is evaluated
// (and its crossing pair refreshed) only where its expression reaches it.
#include "controller_model.h"

#include "common/binding.h"
#include "common/level_gate.h"
#include "common/model_call.h"
#include "common/model_sizes.h"
#include "common/start_values.h"
#include "common/when_clause.h"
#include "core/block_state.h"
#include "modellib/temp_pools.h"
#include "tables/table_lifecycle.h"

namespace controller {

// A row's position is its relation number, so the rows must stay in step with the Rel numbers; row
// 0 is empty because relations count from 1. The second text is left side minus right side, the
// same difference the sites pass as their value. Rows 5 to 13 hold three delay relations for each
// tap changer in turn, while rows 14 to 16 and the dead-band rows follow separately.
constinit const RelationText relationTexts[NumRelations + 1] = {
    {"", "", 0},
    {"tEfd[1] > Efmax[1]", "(tEfd[1])-(Efmax[1])", 0},
    {"Vgen[1] > GenVref[1]", "(Vgen[1])-(GenVref[1])", 0},
    {"tEfd[2] > Efmax[2]", "(tEfd[2])-(Efmax[2])", 0},
    {"Vgen[2] > GenVref[2]", "(Vgen[2])-(GenVref[2])", 0},
    {"time-pre(TapCon.timer[1]) < TapCon.Delay[1]",
     "(time-pre(TapCon.timer[1]))-(TapCon.Delay[1])", 1},
    {"time-TapCon.timer[1] > TapCon.Delay[1]", "(time-TapCon.timer[1])-(TapCon.Delay[1])", 0},
    {"time-TapCon.timer[1] < TapCon.Delay[1]+TapCon.MechDelay[1]",
     "(time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1])", 1},
    {"time-pre(TapCon.timer[2]) < TapCon.Delay[2]",
     "(time-pre(TapCon.timer[2]))-(TapCon.Delay[2])", 1},
    {"time-TapCon.timer[2] > TapCon.Delay[2]", "(time-TapCon.timer[2])-(TapCon.Delay[2])", 0},
    {"time-TapCon.timer[2] < TapCon.Delay[2]+TapCon.MechDelay[2]",
     "(time-TapCon.timer[2])-(TapCon.Delay[2]+TapCon.MechDelay[2])", 1},
    {"time-pre(TapCon.timer[3]) < TapCon.Delay[3]",
     "(time-pre(TapCon.timer[3]))-(TapCon.Delay[3])", 1},
    {"time-TapCon.timer[3] > TapCon.Delay[3]", "(time-TapCon.timer[3])-(TapCon.Delay[3])", 0},
    {"time-TapCon.timer[3] < TapCon.Delay[3]+TapCon.MechDelay[3]",
     "(time-TapCon.timer[3])-(TapCon.Delay[3]+TapCon.MechDelay[3])", 1},
    {"time-TapCon.timer[1] > TapCon.Delay[1]+TapCon.MechDelay[1]",
     "(time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1])", 0},
    {"time-TapCon.timer[2] > TapCon.Delay[2]+TapCon.MechDelay[2]",
     "(time-TapCon.timer[2])-(TapCon.Delay[2]+TapCon.MechDelay[2])", 0},
    {"time-TapCon.timer[3] > TapCon.Delay[3]+TapCon.MechDelay[3]",
     "(time-TapCon.timer[3])-(TapCon.Delay[3]+TapCon.MechDelay[3])", 0},
    {"Vload[1]-TapVref[1] > 0.5*TapCon.DB[1]", "(Vload[1]-TapVref[1])-(0.5*TapCon.DB[1])", 0},
    {"Vload[1]-TapVref[1] < (-0.5)*TapCon.DB[1]", "(Vload[1]-TapVref[1])-((-0.5)*TapCon.DB[1])",
     1},
    {"Vload[2]-TapVref[2] > 0.5*TapCon.DB[2]", "(Vload[2]-TapVref[2])-(0.5*TapCon.DB[2])", 0},
    {"Vload[2]-TapVref[2] < (-0.5)*TapCon.DB[2]", "(Vload[2]-TapVref[2])-((-0.5)*TapCon.DB[2])",
     1},
    {"Vload[3]-TapVref[3] > 0.5*TapCon.DB[3]", "(Vload[3]-TapVref[3])-(0.5*TapCon.DB[3])", 0},
    {"Vload[3]-TapVref[3] < (-0.5)*TapCon.DB[3]", "(Vload[3]-TapVref[3])-((-0.5)*TapCon.DB[3])",
     1},
};

// The row order is the commit order and must match the Pre indices: Pre::timer(2) is 10, and row
// 10, counted from 0, is TapCon.timer[2]. The flag is true where the slot lies in the outputs and
// false where it lies in the auxiliaries. The last field is the parameter with the start value;
// the dead-band flags have none and carry -1.
constinit const DiscreteVariable discreteVariables[NumDiscrete] = {
    {"TapCon.action[1]", false, W::action(1), P::action0(1)},
    {"TapCon.action[2]", false, W::action(2), P::action0(2)},
    {"TapCon.action[3]", false, W::action(3), P::action0(3)},
    {"TapCon.idle[1]", false, W::idle(1), P::idle0(1)},
    {"TapCon.idle[2]", false, W::idle(2), P::idle0(2)},
    {"TapCon.idle[3]", false, W::idle(3), P::idle0(3)},
    {"TapCon.pos[1]", false, W::pos(1), P::pos0(1)},
    {"TapCon.pos[2]", false, W::pos(2), P::pos0(2)},
    {"TapCon.pos[3]", false, W::pos(3), P::pos0(3)},
    {"TapCon.timer[1]", false, W::timer(1), P::timer0(1)},
    {"TapCon.timer[2]", false, W::timer(2), P::timer0(2)},
    {"TapCon.timer[3]", false, W::timer(3), P::timer0(3)},
    {"TapCon.toohigh[1]", false, W::toohigh(1), -1},
    {"TapCon.toohigh[2]", false, W::toohigh(2), -1},
    {"TapCon.toohigh[3]", false, W::toohigh(3), -1},
    {"TapCon.toolow[1]", false, W::toolow(1), -1},
    {"TapCon.toolow[2]", false, W::toolow(2), -1},
    {"TapCon.toolow[3]", false, W::toolow(3), -1},
    {"TapCon.wait[1]", false, W::wait(1), P::wait0(1)},
    {"TapCon.wait[2]", false, W::wait(2), P::wait0(2)},
    {"TapCon.wait[3]", false, W::wait(3), P::wait0(3)},
    {"up_limit[1]", true, Y::up_limit(1), P::up_limit0(1)},
    {"up_limit[2]", true, Y::up_limit(2), P::up_limit0(2)},
};

// Indexed by Pre. The limiters and the tap changers take their decisions from these values, not
// from the slots they are writing.
constinit double preValues[NumDiscrete] = {};
constinit double initialDiscreteStore[InitialStoreSpare + NumDiscrete] = {};
constinit int whenArmed[NumWhenClauses] = {};
constinit int whenArmedNext[NumWhenClauses] = {};
constinit int relationResult[NumRelations + 1] = {};
constinit int relationMark[NumRelations + 1] = {};
constinit double relationOffset[NumRelations + 1] = {};
constinit double relationEpsilon[NumRelations + 1] = {};
constinit double relationCrossing[NumRelations + 1] = {};
constinit double crossingHistory[4][2 * NumRelations + 1] = {};
// The controller has no start-value history vectors; the driver and the
// reset still keep these two times.
constinit double historyTime0 = common::HistoryNoEntry;
constinit double historyTime1 = common::HistoryNoEntry;
// The decision of the section last reached: nonzero runs it. Each section sets it anew before its
// test.
constinit int sectionGate = 0;

namespace {

using common::ModelCall;

constexpr common::ModelSizeSet sizes = {NumStates,      NumUnknowns,   NumInputs,   NumOutputs,
                                        NumAuxiliaries, NumParameters, NumRelations};
// Constant only in its addresses and count: relationSite and resetRelations change the arrays
// behind these pointers. Entry 0 of the per-relation arrays exists so that a relation number can
// index them directly.
constexpr common::RelationStore relations = {
    relationTexts,    relationResult, relationMark,          relationOffset, relationEpsilon,
    relationCrossing, NumRelations,
    {crossingHistory[0], crossingHistory[1], crossingHistory[2], crossingHistory[3]}};
constinit const common::WhenFlags when = {whenArmed, whenArmedNext, NumWhenClauses};
constinit const common::DiscreteSet discrete = {discreteVariables, NumDiscrete, preValues,
                                                initialDiscreteStore,
                                                InitialStoreSpare + NumDiscrete};
// Shares preValues with the discrete set above, so the tap changers and the limiters see the same
// pre values.
constinit const common::TapChangerMemory tapMemory = {&relations, &when, preValues};

// Tap changer k's slots and numbers.
constexpr common::TapChangerSite tapSite(int k)
{
    // The values are matched to the members of TapChangerSite by position alone. Since all of them
    // are int, two exchanged entries would still compile and silently mix up slots, relations or
    // parameters.
    return {k,
            W::wait(k),
            W::timer(k),
            W::action(k),
            W::pos(k),
            W::idle(k),
            W::toohigh(k),
            W::toolow(k),
            Rel::waitDelay(k),
            Rel::actionDelay(k),
            Rel::actionMechDelay(k),
            Rel::idleMechDelay(k),
            Rel::toohigh(k),
            Rel::toolow(k),
            When::timerClause(k),
            When::positionClause(k),
            P::Delay(k),
            P::MechDelay(k),
            P::DB(k)};
}
// Entry 0 is an empty filler, so that tap changers 1 to 3 index the table by their own number.
constexpr common::TapChangerSite tapSites[4] = {{}, tapSite(1), tapSite(2), tapSite(3)};

inline bool isTrue(double v) { return v != 0.0; }
inline double boolValue(bool b) { return b ? 1.0 : 0.0; }

bool relationSite(const ModelCall& c, int i, double value)
{
    return common::relationSite(relations, c.crossings, i, value);
}

// Asks whether a level is to run in this evaluation and keeps the answer in sectionGate as well.
// The section that opens then records its own level in levelDone.
bool gateOpen(int level, const int* demandLevel, const int* levelDone)
{
    sectionGate = common::levelGate(level, demandLevel, levelDone);
    return sectionGate != 0;
}

// up_limit[m]: while its pre value is 0 the field voltage against its ceiling
// decides, otherwise the generator voltage against its set point releases it.
//
// The field voltage is a lagged state: while the limiter holds, it settles on
// the ceiling from above, so at the instant of a release it still lies at or
// just above the ceiling. Engaging again on that alone would undo every
// release in the next pass and the event iteration would never settle. So
// the limiter engages only while the generator voltage is not above its set
// point (the release condition does not hold); that relation is reached only
// when the field voltage is over the ceiling.
void limiter(const ModelCall& c, int m)
{
    // With Efmax 1.78 and GenVref 1.03, a field voltage of 1.80 at a generator voltage of 1.02
    // engages the limiter. From then on the field voltage no longer counts, and the limit holds
    // until the generator voltage passes 1.03.
    const double* p = c.parameters;
    double& upLimit = c.outputs[Y::up_limit(m)];
    if (!isTrue(preValues[Pre::up_limit(m)]))
        upLimit = boolValue(
            relationSite(c, Rel::fieldCeiling(m), c.states[X::tEfd(m)] - p[P::Efmax(m)]) &&
            !relationSite(c, Rel::voltageAboveSet(m), c.inputs[U::Vgen(m)] - p[P::GenVref(m)]));
    else
        upLimit = boolValue(
            !relationSite(c, Rel::voltageAboveSet(m), c.inputs[U::Vgen(m)] - p[P::GenVref(m)]));
    // The output follows the state whether or not the limiter is engaged; the limit acts only
    // through the exciter command of level 2.
    c.outputs[Y::tEfd(m)] = c.states[X::tEfd(m)];
}

}  // namespace

// One evaluation of the block. An initial call first sets constants and start values; every call
// then updates the memory with phase 0, runs the levels that are demanded and updates the memory
// again with phase 1. Level 2 needs the limiter outputs of level 1, whereas level 1 sees the
// dead-band flags of level 3 only through their pre values, which is why level 3 can come last.
// The return value is 0 even after a run-time error, which is reported in errorCode.
int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode)
{
    const ModelCall c = {demandLevel, levelDone,   time,        states,
                         inputs,      parameters,  derivatives, outputs,
                         auxiliaries, crossings,   errorCode};
    double* const w = auxiliaries;
    double* const y = outputs;
    const double* const p = parameters;

    // Constants section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        w[W::one] = 1.0;
        // These slots only show the limits: the position clause tests against TapPositionLimit
        // itself, so changing a slot would not change the range of a move.
        for (int k = 1; k <= 3; ++k) w[W::tapMax(k)] = common::TapPositionLimit;
        for (int k = 1; k <= 3; ++k) w[W::tapMin(k)] = -common::TapPositionLimit;
    }

    // Start-value section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        // The dead-band flags are left out here, as they have no start parameter; level 3 works
        // them out from the inputs.
        for (int k = 1; k <= 3; ++k) w[W::idle(k)] = p[P::idle0(k)];
        for (int k = 1; k <= 3; ++k) w[W::wait(k)] = p[P::wait0(k)];
        for (int k = 1; k <= 3; ++k) w[W::action(k)] = p[P::action0(k)];
        for (int k = 1; k <= 3; ++k) w[W::pos(k)] = p[P::pos0(k)];
        for (int k = 1; k <= 3; ++k) w[W::timer(k)] = p[P::timer0(k)];
        // Replaces the zero that fillModelDefaults gives the states, so the lag starts from the
        // field voltage Efd0.
        states[X::tEfd(1)] = p[P::Efd0(1)];
        states[X::tEfd(2)] = p[P::Efd0(2)];
        // Level 2 reads up_limit from the outputs, so these slots need a value even before level 1
        // has run.
        y[Y::tEfd(1)] = p[P::Efd0(1)];
        y[Y::tEfd(2)] = p[P::Efd0(2)];
        y[Y::up_limit(1)] = p[P::up_limit0(1)];
        y[Y::up_limit(2)] = p[P::up_limit0(2)];
    }

    sectionGate = 1;
    // Has to come before the levels: in an event call it resets the working when-flags to the
    // committed ones, so that an uncommitted firing of an earlier pass does not carry over.
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 0, initialCall,
                      eventPhase);

    // Initial discrete section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        common::loadInitialStore(discrete, p, outputs, auxiliaries);
        // Set again after the memory update and before the nested one below, so that the states
        // stand at Efd0 whatever came in between.
        states[X::tEfd(1)] = p[P::Efd0(1)];
        states[X::tEfd(2)] = p[P::Efd0(2)];
        common::restoreInitialStore(discrete, outputs, auxiliaries);
        // The nested update is to run as an ordinary one, so the global flag is cleared to agree
        // with the 0 passed as its initial argument. It must be set back afterwards, because level
        // 1 still relies on it: whenClause arms its clauses on an initial call, and the timer
        // clause is held back during one.
        initialCall = 0;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1, 0,
                          eventPhase);
        initialCall = 1;
    }

    // Level 1: limiters, tap changers, idle logic and the discrete outputs.
    if (gateOpen(1, demandLevel, levelDone)) {
        *levelDone = 1;
        // The limiters only read states, inputs and pre values, so their order relative to the tap
        // changers does not matter for the result.
        limiter(c, 1);
        limiter(c, 2);
        // The position is copied to its output right after the move, so the output shows a step in
        // the same pass in which the position clause fires.
        for (int k = 1; k <= 3; ++k) {
            common::tapChangerMoves(tapMemory, tapSites[k], c);
            y[Y::pos(k)] = w[W::pos(k)];
        }
        for (int k = 1; k <= 3; ++k) y[Y::timer(k)] = w[W::timer(k)];
        // Runs after the moves because tapChangerIdle reads the timer slot, which the timer clause
        // may just have restarted.
        for (int k = 1; k <= 3; ++k) {
            common::tapChangerIdle(tapMemory, tapSites[k], c);
            y[Y::idle(k)] = w[W::idle(k)];
        }
        for (int k = 1; k <= 3; ++k) y[Y::wait(k)] = w[W::wait(k)];
        for (int k = 1; k <= 3; ++k) y[Y::action(k)] = w[W::action(k)];
    }

    // Level 2: exciter command and the lag of the field voltage.
    if (gateOpen(2, demandLevel, levelDone)) {
        *levelDone = 2;
        for (int m = 1; m <= 2; ++m) {
            // With the limiter engaged the command is the ceiling. Otherwise it is proportional to
            // the voltage error around Efd0: a generator voltage equal to GenVref gives exactly
            // Efd0, and a lower one raises the command.
            const double command =
                isTrue(y[Y::up_limit(m)])
                    ? p[P::Efmax(m)]
                    : (p[P::GenVref(m)] - inputs[U::Vgen(m)]) * ExciterGain + p[P::Efd0(m)];
            // A first-order lag: the derivative is zero once the state equals the command. A state
            // of 1.80 under a command of 1.78 falls towards the ceiling from above, which is the
            // case the limiter's engaging rule is built around.
            derivatives[X::tEfd(m)] = (command - states[X::tEfd(m)]) * LagRate;
        }
    }

    // Level 3: the dead band and the copies.
    if (gateOpen(3, demandLevel, levelDone)) {
        *levelDone = 3;
        // A load voltage of 0.98 against a set point of 1.0 gives a deviation of -0.02, which is
        // below -0.015 for a dead band of 0.03 and sets toolow. The tap changer acts on it only
        // when a later evaluation finds it in the pre values.
        for (int k = 1; k <= 3; ++k)
            common::tapChangerDeadBand(tapMemory, tapSites[k], c,
                                       inputs[U::Vload(k)] - inputs[U::TapVref(k)]);
        // Taken after level 1, so the copy includes a step made in this evaluation.
        for (int k = 1; k <= 3; ++k) w[W::posCopy(k)] = w[W::pos(k)];
    }

    sectionGate = 1;
    // Must follow all the levels: in an event call this commits the when-flags, so a clause that
    // fired above is disarmed for the next pass. Unlike the nested update, it passes on the real
    // initialCall.
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 1, initialCall,
                      eventPhase);
    tempPoolsReset();
    // Written only when there is an error, so a code already placed in errorCode is not
    // overwritten with ErrorNone.
    if (runtimeErrorCode != ErrorNone) *errorCode = runtimeErrorCode;
    return 0;
}

// Takes the long argument list of the evaluation but works only on the parameters, outputs and
// auxiliaries. The phase matters to the when-flags alone: commitDiscrete is not given it and is
// called the same way before and after the equations. Outside an event call the when-flags stay
// untouched.
void updateModelMemory(double* /*time*/, double* /*states*/, double* /*spare5*/,
                       double* /*inputs*/, double* parameters, double* /*spare8*/,
                       double* /*spare9*/, double* /*derivatives*/, double* outputs,
                       double* auxiliaries, double* /*crossings*/, double* /*userArea*/,
                       double* /*spare15*/, double* /*spare16*/, int phase, int initial, int event)
{
    common::commitDiscrete(discrete, parameters, outputs, auxiliaries, initial, event);
    if (event) common::commitWhenFlags(when, phase);
}

void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2)
{
    common::writeModelSizes(sizes, numStates, numUnknowns, numInputs, numOutputs, numAuxiliaries,
                            numParameters, numRelations, reserved1, reserved2);
}

// Fills in the parameters and states a model starts with before the caller changes any. The
// parameters are read again on each evaluation, but the start values among them take effect
// through the initial sections.
void fillModelDefaults(double* states, double* parameters, void* /*unused*/)
{
    double* const p = parameters;
    p[P::Efd0(1)] = 1.55;
    p[P::Efd0(2)] = 1.55;
    p[P::Efmax(1)] = 1.78;
    p[P::Efmax(2)] = 1.78;
    p[P::spare(1)] = 30.0;
    p[P::spare(2)] = 0.03;
    p[P::spare(3)] = 0.03;
    p[P::spare(4)] = 0.03;
    p[P::up_limit0(1)] = 0.0;
    p[P::up_limit0(2)] = 0.0;
    p[P::GenVref(1)] = 1.03;
    p[P::GenVref(2)] = 1.03;
    for (int k = 1; k <= 3; ++k) p[P::idle0(k)] = 0.0;
    // With idle0 at 0 and timer0 at 0 the tap changers begin in the middle of a wait that counts
    // from time 0. If the voltage stays outside the dead band, action starts after 30 and the
    // first step comes at 31; if it is inside, the changer falls back to idle.
    for (int k = 1; k <= 3; ++k) p[P::wait0(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) p[P::action0(k)] = 0.0;
    // Whole numbers, because a move adds or subtracts exactly 1: from -1 the first step leads to 0
    // or -2.
    p[P::pos0(1)] = -1.0;
    p[P::pos0(2)] = 3.0;
    p[P::pos0(3)] = 3.0;
    for (int k = 1; k <= 3; ++k) p[P::timer0(k)] = 0.0;
    for (int k = 1; k <= 3; ++k) p[P::Delay(k)] = 30.0;
    for (int k = 1; k <= 3; ++k) p[P::MechDelay(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) p[P::DB(k)] = 0.03;
    // Placeholders until the initial call, which sets both states to Efd0.
    states[X::tEfd(1)] = 0.0;
    states[X::tEfd(2)] = 0.0;
}

// Returns the model memory to its state before a first call. Cleared when-flags leave the clauses
// disarmed, so after a reset an initial call is needed to arm those it reaches.
void resetModelMemory()
{
    common::resetDiscrete(discrete);
    common::resetWhenFlags(when);
    common::resetRelations(relations);
    // No sample triggers, no history vectors, no equation temporaries.
    historyTime0 = common::HistoryNoEntry;
    historyTime1 = common::HistoryNoEntry;
    delayFreeAll();
}

namespace {

// Answers from the same size set as getModelSizes, so a changed size reaches both.
void getDriverSizes(DriverSizes* s) { *s = common::sizesForDriver(sizes); }

}  // namespace

}  // namespace controller

// The exported entry for the defaults. It lies outside the namespace and only forwards; the
// binding below holds this function rather than the namespaced one.
PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    controller::fillModelDefaults(states, parameters, unused);
}

// Being constinit, the binding is complete before any code runs, and it depends on no
// initialisation order between source files. It hands out the addresses of the live pre values and
// history times, so these must keep static storage.
constinit const ModelBinding kxModelBinding =
    common::bindModel({controller::getModelSizes, controller::getDriverSizes,
                       controller::evaluateModel, controller::resetModelMemory, getModelDefaults},
                      controller::relations, controller::NumDiscrete, controller::preValues,
                      &controller::historyTime0, &controller::historyTime1, 0, nullptr,
                      nullptr);
