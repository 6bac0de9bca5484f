// Model memory of the whole model: storage, reset and the discrete
// bookkeeping between evaluations.
#include "whole_memory.h"

#include "tables/table_lifecycle.h"
#include "whole_model.h"
#include "whole_relations.h"

namespace whole {

// Static storage of the model, with the routines that reset it and commit it between evaluations.
// Everything here is constant-initialised, so it is valid before any dynamic initialiser runs.
// evaluateModel and evaluateEquations drive it through updateModelMemory, while the shared
// routines reach the arrays through the descriptors returned by discreteSet and whenFlags.
constinit double preValues[NumDiscrete] = {};
constinit double initialDiscreteStore[InitialStoreSpare + NumDiscrete] = {};
constinit int whenArmed[NumWhenClauses] = {};
constinit int whenArmedNext[NumWhenClauses] = {};
constinit StartValueHistory startValueHistory = common::EmptyHistory;
constinit double equationTemps[NumEquationTemps] = {};
constinit int solverFailure = 0;
constinit int sectionGate = 0;

constinit int relationResult[NumRelations + 1] = {};
constinit int relationMark[NumRelations + 1] = {};
constinit double relationOffset[NumRelations + 1] = {};
constinit double relationEpsilon[NumRelations + 1] = {};
constinit double relationCrossing[NumRelations + 1] = {};
constinit double crossingHistory[4][2 * NumRelations + 1] = {};
constinit common::NetworkSystem network = {};

// The position in this table is the index into preValues, so an entry may move only together with
// the Pre positions. Groups of three make wait[1] entry 18 and up_limit[1] entry 21. The last
// field is the start parameter, with -1 for toohigh and toolow, which have none.
constinit const DiscreteVariable discreteVariables[NumDiscrete] = {
    {"Controller.TapCon.action[1]", false, W::action(1), P::action0(1)},
    {"Controller.TapCon.action[2]", false, W::action(2), P::action0(2)},
    {"Controller.TapCon.action[3]", false, W::action(3), P::action0(3)},
    {"Controller.TapCon.idle[1]", false, W::idle(1), P::idle0(1)},
    {"Controller.TapCon.idle[2]", false, W::idle(2), P::idle0(2)},
    {"Controller.TapCon.idle[3]", false, W::idle(3), P::idle0(3)},
    {"Controller.TapCon.pos[1]", false, W::pos(1), P::pos0(1)},
    {"Controller.TapCon.pos[2]", false, W::pos(2), P::pos0(2)},
    {"Controller.TapCon.pos[3]", false, W::pos(3), P::pos0(3)},
    {"Controller.TapCon.timer[1]", false, W::timer(1), P::timer0(1)},
    {"Controller.TapCon.timer[2]", false, W::timer(2), P::timer0(2)},
    {"Controller.TapCon.timer[3]", false, W::timer(3), P::timer0(3)},
    {"Controller.TapCon.toohigh[1]", false, W::toohigh(1), -1},
    {"Controller.TapCon.toohigh[2]", false, W::toohigh(2), -1},
    {"Controller.TapCon.toohigh[3]", false, W::toohigh(3), -1},
    {"Controller.TapCon.toolow[1]", false, W::toolow(1), -1},
    {"Controller.TapCon.toolow[2]", false, W::toolow(2), -1},
    {"Controller.TapCon.toolow[3]", false, W::toolow(3), -1},
    {"Controller.TapCon.wait[1]", false, W::wait(1), P::wait0(1)},
    {"Controller.TapCon.wait[2]", false, W::wait(2), P::wait0(2)},
    {"Controller.TapCon.wait[3]", false, W::wait(3), P::wait0(3)},
    {"Controller.up_limit[1]", false, W::up_limit(1), P::up_limit0(1)},
    {"Controller.up_limit[2]", false, W::up_limit(2), P::up_limit0(2)},
};

namespace {

// Ties the table to its storage by address. The last number is the full capacity of the store,
// spare part included, not the count of variables.
constinit const common::DiscreteSet discrete = {discreteVariables, NumDiscrete, preValues,
                                                initialDiscreteStore,
                                                InitialStoreSpare + NumDiscrete};
constinit const common::WhenFlags when = {whenArmed, whenArmedNext, NumWhenClauses};

}  // namespace

// The descriptor itself stays private to this file; callers such as initialDiscreteSection get a
// const reference to it.
const common::DiscreteSet& discreteSet() { return discrete; }
const common::WhenFlags& whenFlags() { return when; }

// Leaves sectionGate alone, because evaluateModel assigns it before each test.
void resetModelMemory()
{
    common::resetDiscrete(discrete);
    common::resetHistory(startValueHistory);
    common::resetWhenFlags(when);
    for (double& v : equationTemps) v = 0.0;
    common::resetRelations(relations);
    // The model has no sample triggers.
    delayFreeAll();
}

// The unnamed parameters keep the argument list parallel to that of the model entry. A normal pass
// calls this with phase 0 before the equations and phase 1 after them; an initial pass adds a
// phase 1 call after the initial discrete section.
void updateModelMemory(double* time, double* /*states*/, double* /*spare5*/, double* /*inputs*/,
                       double* parameters, double* /*spare8*/, double* /*spare9*/,
                       double* /*derivatives*/, double* outputs, double* auxiliaries,
                       double* /*crossings*/, double* /*userArea*/, double* /*spare15*/,
                       double* /*spare16*/, int phase, int initial, int event)
{
    // Gets no phase, so the calls before and after the equations are alike to it apart from the
    // values they find.
    common::commitDiscrete(discrete, parameters, outputs, auxiliaries, initial, event);
    // Takes the unknowns from the output and auxiliary slots, so in phase 1 the network solve must
    // already have written them.
    common::storeStartValues(startValueHistory, NetworkUnknowns, outputs, auxiliaries, *time,
                             phase, initial, event);
    // Outside events the working flags are not committed, so whenArmed keeps the state of the last
    // event.
    if (event) common::commitWhenFlags(when, phase);
}

}  // namespace whole
