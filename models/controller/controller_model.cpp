// The controller block's equations, model memory and binding.
//
// Everything here runs between the event driver's setjmp and a possible
// errorTrap, so the code keeps to plain data: no objects with destructors, no
// allocation. Boolean discrete variables hold 0.0 or 1.0; Boolean expressions
// are evaluated left to right with short-circuit, so a relation is evaluated
// (and its crossing pair refreshed) only where its expression reaches it.
#include "controller_model.h"

#include "core/block_state.h"
#include "modellib/guarded_math.h"
#include "block/model_binding.h"
#include "block/relations.h"
#include "tables/table_lifecycle.h"
#include "modellib/temp_pools.h"

namespace controller {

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

constinit const DiscreteVariable discreteVariables[NumDiscrete] = {
    {"TapCon.action[1]", 0, W::action(1), P::action0(1)},
    {"TapCon.action[2]", 0, W::action(2), P::action0(2)},
    {"TapCon.action[3]", 0, W::action(3), P::action0(3)},
    {"TapCon.idle[1]", 0, W::idle(1), P::idle0(1)},
    {"TapCon.idle[2]", 0, W::idle(2), P::idle0(2)},
    {"TapCon.idle[3]", 0, W::idle(3), P::idle0(3)},
    {"TapCon.pos[1]", 0, W::pos(1), P::pos0(1)},
    {"TapCon.pos[2]", 0, W::pos(2), P::pos0(2)},
    {"TapCon.pos[3]", 0, W::pos(3), P::pos0(3)},
    {"TapCon.timer[1]", 0, W::timer(1), P::timer0(1)},
    {"TapCon.timer[2]", 0, W::timer(2), P::timer0(2)},
    {"TapCon.timer[3]", 0, W::timer(3), P::timer0(3)},
    {"TapCon.toohigh[1]", 0, W::toohigh(1), -1},
    {"TapCon.toohigh[2]", 0, W::toohigh(2), -1},
    {"TapCon.toohigh[3]", 0, W::toohigh(3), -1},
    {"TapCon.toolow[1]", 0, W::toolow(1), -1},
    {"TapCon.toolow[2]", 0, W::toolow(2), -1},
    {"TapCon.toolow[3]", 0, W::toolow(3), -1},
    {"TapCon.wait[1]", 0, W::wait(1), P::wait0(1)},
    {"TapCon.wait[2]", 0, W::wait(2), P::wait0(2)},
    {"TapCon.wait[3]", 0, W::wait(3), P::wait0(3)},
    {"up_limit[1]", 1, Y::up_limit(1), P::up_limit0(1)},
    {"up_limit[2]", 1, Y::up_limit(2), P::up_limit0(2)},
};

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
constinit double historyTime0 = -1e33;
constinit double historyTime1 = -1e33;
constinit int sectionGate = 0;

namespace {

inline bool isTrue(double v) { return v != 0.0; }
inline double boolValue(bool b) { return b ? 1.0 : 0.0; }

// The vectors of the current model call.
struct Call {
    double* states;
    const double* inputs;
    const double* parameters;
    double* derivatives;
    double* outputs;
    double* auxiliaries;
    double* crossings;
};

double& discreteValue(const Call& c, int i)
{
    const DiscreteVariable& d = discreteVariables[i];
    return d.inOutputs ? c.outputs[d.slot] : c.auxiliaries[d.slot];
}

// A relation site: the crossing value, the decision in event phases only, the
// crossing pair and the evaluated mark; the result is the relation's Boolean.
bool relationSite(const Call& c, int i, double value)
{
    relationCrossing[i] = value;
    if (eventPhase)
        evaluateRelation(relationTexts[i].expression, relationTexts[i].crossing, &relationResult[i],
                         &relationOffset[i], &relationEpsilon[i], eventEpsilon, value, initialCall,
                         logFlags, &discreteChanged, relationTexts[i].lessThan, 0, relationMark[i],
                         1e-4, eventPassCounter > 5);
    const double crossing = value - relationOffset[i];
    c.crossings[2 * i - 2] = crossing;
    c.crossings[2 * i - 1] = crossing;
    relationMark[i] = 1;
    return relationResult[i] != 0;
}

// When-clause i with condition c: true when its body is to run.
bool whenClause(int i, bool condition)
{
    if (initialCall) {
        whenArmed[i] = 1;
        whenArmedNext[i] = 1;
    }
    if (!condition) {
        if (whenArmed[i] == 0) {
            whenArmedNext[i] = 1;
            if (eventPhase) discreteChanged = 1;
        }
        return false;
    }
    if (whenArmed[i] && eventPhase) {
        discreteChanged = 1;
        whenArmedNext[i] = 0;
        return true;
    }
    return false;
}

bool gateOpen(int level, const int* demandLevel, const int* levelDone)
{
    sectionGate = (*demandLevel >= level && *levelDone < level) || parameterPhase || eventPhase ||
                  *demandLevel == DemandCrossings;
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
void limiter(const Call& c, int m)
{
    const double* p = c.parameters;
    double& upLimit = c.outputs[Y::up_limit(m)];
    if (!isTrue(preValues[Pre::up_limit(m)]))
        upLimit = boolValue(
            relationSite(c, Rel::fieldCeiling(m), c.states[X::tEfd(m)] - p[P::Efmax(m)]) &&
            !relationSite(c, Rel::voltageAboveSet(m), c.inputs[U::Vgen(m)] - p[P::GenVref(m)]));
    else
        upLimit = boolValue(
            !relationSite(c, Rel::voltageAboveSet(m), c.inputs[U::Vgen(m)] - p[P::GenVref(m)]));
    c.outputs[Y::tEfd(m)] = c.states[X::tEfd(m)];
}

void tapChanger(const Call& c, int k)
{
    double* const w = c.auxiliaries;
    const double* const p = c.parameters;
    const double time = currentTime;
    const double delay = p[P::Delay(k)];
    const double mechDelay = p[P::MechDelay(k)];

    const bool preIdle = isTrue(preValues[Pre::idle(k)]);
    const bool preWait = isTrue(preValues[Pre::wait(k)]);
    const bool preAction = isTrue(preValues[Pre::action(k)]);
    const bool preToohigh = isTrue(preValues[Pre::toohigh(k)]);
    const bool preToolow = isTrue(preValues[Pre::toolow(k)]);
    const double prePos = preValues[Pre::pos(k)];
    const double preTimer = preValues[Pre::timer(k)];

    // wait[k]
    const bool wait = (preIdle && (preToohigh || preToolow)) ||
                      (preWait && (preToolow || preToohigh) &&
                       relationSite(c, Rel::waitDelay(k), (time - preTimer) - delay));
    w[W::wait(k)] = boolValue(wait);

    // timerClause
    if (whenClause(When::timerClause(k), wait && !preWait && !initialCall)) w[W::timer(k)] = time;

    // action[k], reading the timer after the clause
    const double timer = w[W::timer(k)];
    const bool action =
        (preWait && relationSite(c, Rel::actionDelay(k), (time - timer) - delay)) ||
        (preAction &&
         relationSite(c, Rel::actionMechDelay(k), (time - timer) - (delay + mechDelay)));
    w[W::action(k)] = boolValue(action);

    // positionClause
    if (whenClause(When::positionClause(k), preAction && !action)) {
        double pos;
        if (preToolow && prePos < TapLimit)
            pos = prePos + 1;
        else if (preToohigh && prePos > -TapLimit)
            pos = prePos - 1;
        else
            pos = prePos;
        w[W::pos(k)] = pos;
    }

    c.outputs[Y::pos(k)] = w[W::pos(k)];
}

void idleLogic(const Call& c, int k)
{
    double* const w = c.auxiliaries;
    const double* const p = c.parameters;
    const bool preIdle = isTrue(preValues[Pre::idle(k)]);
    const bool preWait = isTrue(preValues[Pre::wait(k)]);
    const bool preAction = isTrue(preValues[Pre::action(k)]);
    const bool preToohigh = isTrue(preValues[Pre::toohigh(k)]);
    const bool preToolow = isTrue(preValues[Pre::toolow(k)]);
    const bool idle =
        ((preIdle || preWait) && !preToohigh && !preToolow) ||
        (preAction && relationSite(c, Rel::idleMechDelay(k),
                                   (currentTime - w[W::timer(k)]) -
                                       (p[P::Delay(k)] + p[P::MechDelay(k)])));
    w[W::idle(k)] = boolValue(idle);
    c.outputs[Y::idle(k)] = w[W::idle(k)];
}

void deadBand(const Call& c, int k)
{
    double* const w = c.auxiliaries;
    const double* const p = c.parameters;
    const double* const u = c.inputs;
    w[W::toohigh(k)] = boolValue(relationSite(
        c, Rel::toohigh(k), (u[U::Vload(k)] - u[U::TapVref(k)]) - 0.5 * p[P::DB(k)]));
    w[W::toolow(k)] = boolValue(relationSite(
        c, Rel::toolow(k), (u[U::Vload(k)] - u[U::TapVref(k)]) - (-0.5) * p[P::DB(k)]));
}

}  // namespace

int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode)
{
    const Call c{states, inputs, parameters, derivatives, outputs, auxiliaries, crossings};
    double* const w = auxiliaries;
    double* const y = outputs;
    const double* const p = parameters;

    // Constants section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        w[W::one] = 1.0;
        for (int k = 1; k <= 3; ++k) w[W::tapMax(k)] = 10.0;
        for (int k = 1; k <= 3; ++k) w[W::tapMin(k)] = -10.0;
    }

    // Start-value section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        for (int k = 1; k <= 3; ++k) w[W::idle(k)] = p[P::idle0(k)];
        for (int k = 1; k <= 3; ++k) w[W::wait(k)] = p[P::wait0(k)];
        for (int k = 1; k <= 3; ++k) w[W::action(k)] = p[P::action0(k)];
        for (int k = 1; k <= 3; ++k) w[W::pos(k)] = p[P::pos0(k)];
        for (int k = 1; k <= 3; ++k) w[W::timer(k)] = p[P::timer0(k)];
        states[X::tEfd(1)] = p[P::Efd0(1)];
        states[X::tEfd(2)] = p[P::Efd0(2)];
        y[Y::tEfd(1)] = p[P::Efd0(1)];
        y[Y::tEfd(2)] = p[P::Efd0(2)];
        y[Y::up_limit(1)] = p[P::up_limit0(1)];
        y[Y::up_limit(2)] = p[P::up_limit0(2)];
    }

    sectionGate = 1;
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 0, initialCall,
                      eventPhase);

    // Initial discrete section.
    sectionGate = initialCall;
    if (sectionGate) {
        *levelDone = 0;
        for (int i = 0; i < NumDiscrete; ++i) initialDiscreteStore[i] = discreteValue(c, i);
        for (int i = 0; i < NumDiscrete; ++i)
            if (discreteVariables[i].startParameter >= 0)
                initialDiscreteStore[i] = p[discreteVariables[i].startParameter];
        states[X::tEfd(1)] = p[P::Efd0(1)];
        states[X::tEfd(2)] = p[P::Efd0(2)];
        for (int i = 0; i < NumDiscrete; ++i) discreteValue(c, i) = initialDiscreteStore[i];
        initialCall = 0;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1, 0,
                          eventPhase);
        initialCall = 1;
    }

    // Level 1: limiters, tap changers, idle logic and the discrete outputs.
    if (gateOpen(1, demandLevel, levelDone)) {
        *levelDone = 1;
        limiter(c, 1);
        limiter(c, 2);
        for (int k = 1; k <= 3; ++k) tapChanger(c, k);
        for (int k = 1; k <= 3; ++k) y[Y::timer(k)] = w[W::timer(k)];
        for (int k = 1; k <= 3; ++k) idleLogic(c, k);
        for (int k = 1; k <= 3; ++k) y[Y::wait(k)] = w[W::wait(k)];
        for (int k = 1; k <= 3; ++k) y[Y::action(k)] = w[W::action(k)];
    }

    // Level 2: exciter command and the lag of the field voltage.
    if (gateOpen(2, demandLevel, levelDone)) {
        *levelDone = 2;
        for (int m = 1; m <= 2; ++m) {
            const double command =
                isTrue(y[Y::up_limit(m)])
                    ? p[P::Efmax(m)]
                    : (p[P::GenVref(m)] - inputs[U::Vgen(m)]) * ExciterGain + p[P::Efd0(m)];
            derivatives[X::tEfd(m)] = (command - states[X::tEfd(m)]) * LagRate;
        }
    }

    // Level 3: the dead band and the copies.
    if (gateOpen(3, demandLevel, levelDone)) {
        *levelDone = 3;
        for (int k = 1; k <= 3; ++k) deadBand(c, k);
        for (int k = 1; k <= 3; ++k) w[W::posCopy(k)] = w[W::pos(k)];
    }

    sectionGate = 1;
    updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                      outputs, auxiliaries, crossings, userArea, spare15, spare16, 1, initialCall,
                      eventPhase);
    tempPoolsReset();
    if (runtimeErrorCode != ErrorNone) *errorCode = runtimeErrorCode;
    return 0;
}

void updateModelMemory(double* /*time*/, double* /*states*/, double* /*spare5*/,
                       double* /*inputs*/, double* parameters, double* /*spare8*/,
                       double* /*spare9*/, double* /*derivatives*/, double* outputs,
                       double* auxiliaries, double* /*crossings*/, double* /*userArea*/,
                       double* /*spare15*/, double* /*spare16*/, int phase, int initial, int event)
{
    // Discrete commit.
    if (initial || event) {
        for (int i = 0; i < NumDiscrete; ++i) {
            const DiscreteVariable& d = discreteVariables[i];
            if (initial) {
                preValues[i] = d.startParameter >= 0 ? parameters[d.startParameter] : 0.0;
            } else {
                const double value = d.inOutputs ? outputs[d.slot] : auxiliaries[d.slot];
                if (!(preValues[i] == value)) {
                    discreteChanged = 1;
                    if (logFlags & LogEvents) printVariable(d.loggedName, value, currentTime);
                }
                preValues[i] = value;
            }
        }
    }

    // When-clause flags.
    if (event) {
        if (phase == 0)
            for (int i = 0; i < NumWhenClauses; ++i) whenArmedNext[i] = whenArmed[i];
        else
            for (int i = 0; i < NumWhenClauses; ++i) whenArmed[i] = whenArmedNext[i];
    }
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
    for (int k = 1; k <= 3; ++k) p[P::wait0(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) p[P::action0(k)] = 0.0;
    p[P::pos0(1)] = -1.0;
    p[P::pos0(2)] = 3.0;
    p[P::pos0(3)] = 3.0;
    for (int k = 1; k <= 3; ++k) p[P::timer0(k)] = 0.0;
    for (int k = 1; k <= 3; ++k) p[P::Delay(k)] = 30.0;
    for (int k = 1; k <= 3; ++k) p[P::MechDelay(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) p[P::DB(k)] = 0.03;
    states[X::tEfd(1)] = 0.0;
    states[X::tEfd(2)] = 0.0;
}

void resetModelMemory()
{
    for (double& v : initialDiscreteStore) v = 0.0;
    for (double& v : preValues) v = 0.0;
    for (int i = 0; i < NumWhenClauses; ++i) whenArmed[i] = whenArmedNext[i] = 0;
    for (auto& history : crossingHistory)
        for (double& v : history) v = 0.0;
    for (int i = 0; i <= NumRelations; ++i) {
        relationResult[i] = 0;
        relationMark[i] = 0;
        relationOffset[i] = 0.0;
        relationEpsilon[i] = 0.0;
        relationCrossing[i] = 0.0;
    }
    // No sample triggers, no history vectors, no equation temporaries.
    historyTime0 = -1e33;
    historyTime1 = -1e33;
    delayFreeAll();
}

namespace {

void getDriverSizes(DriverSizes* s)
{
    *s = DriverSizes{NumStates,     NumUnknowns,    NumInputs,    NumOutputs, NumAuxiliaries,
                     NumParameters, NumRelations,   NumRelations, 0,          0};
}

}  // namespace

}  // namespace controller

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    controller::fillModelDefaults(states, parameters, unused);
}

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = controller::getModelSizes,
    .getModelSizesForDriver = controller::getDriverSizes,
    .evaluateModel = controller::evaluateModel,
    .resetModelMemory = controller::resetModelMemory,
    .getModelDefaults = getModelDefaults,
    .relationCapacity = controller::NumRelations,
    .relationResult = controller::relationResult,
    .relationMark = controller::relationMark,
    .relationOffset = controller::relationOffset,
    .relationEpsilon = controller::relationEpsilon,
    .relationCrossing = controller::relationCrossing,
    .currentCrossings = controller::crossingHistory[0],
    .previousCrossings = controller::crossingHistory[1],
    .secondPreviousCrossings = controller::crossingHistory[2],
    .thirdPreviousCrossings = controller::crossingHistory[3],
    .numDiscrete = controller::NumDiscrete,
    .preValues = controller::preValues,
    .historyTime0 = &controller::historyTime0,
    .historyTime1 = &controller::historyTime1,
    .systemCapacity = 0,
    .nlResidualCounts = nullptr,
    .nlJacobianCounts = nullptr,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
