// Model memory of the whole model: storage, reset and the discrete
// bookkeeping between evaluations.
#include "whole_memory.h"

#include "core/block_state.h"
#include "modellib/guarded_math.h"
#include "tables/table_lifecycle.h"
#include "whole_model.h"

namespace whole {

constinit double preValues[NumDiscrete] = {};
constinit double initialDiscreteStore[InitialStoreSpare + NumDiscrete] = {};
constinit int whenArmed[NumWhenClauses] = {};
constinit int whenArmedNext[NumWhenClauses] = {};
constinit StartValueHistory startValueHistory = {-1e33, {}, -1e33, {}};
constinit double equationTemps[NumEquationTemps] = {};
constinit int solverFailure = 0;
constinit int sectionGate = 0;

constinit int relationResult[NumRelations + 1] = {};
constinit int relationMark[NumRelations + 1] = {};
constinit double relationOffset[NumRelations + 1] = {};
constinit double relationEpsilon[NumRelations + 1] = {};
constinit double relationCrossing[NumRelations + 1] = {};
constinit double crossingHistory[4][2 * NumRelations + 1] = {};
constinit int nlResidualCounts[QNLmax] = {};
constinit int nlJacobianCounts[QNLmax] = {};

constinit const DiscreteVariable discreteVariables[NumDiscrete] = {
    {"Controller.TapCon.action[1]", W::action(1), P::action0(1)},
    {"Controller.TapCon.action[2]", W::action(2), P::action0(2)},
    {"Controller.TapCon.action[3]", W::action(3), P::action0(3)},
    {"Controller.TapCon.idle[1]", W::idle(1), P::idle0(1)},
    {"Controller.TapCon.idle[2]", W::idle(2), P::idle0(2)},
    {"Controller.TapCon.idle[3]", W::idle(3), P::idle0(3)},
    {"Controller.TapCon.pos[1]", W::pos(1), P::pos0(1)},
    {"Controller.TapCon.pos[2]", W::pos(2), P::pos0(2)},
    {"Controller.TapCon.pos[3]", W::pos(3), P::pos0(3)},
    {"Controller.TapCon.timer[1]", W::timer(1), P::timer0(1)},
    {"Controller.TapCon.timer[2]", W::timer(2), P::timer0(2)},
    {"Controller.TapCon.timer[3]", W::timer(3), P::timer0(3)},
    {"Controller.TapCon.toohigh[1]", W::toohigh(1), -1},
    {"Controller.TapCon.toohigh[2]", W::toohigh(2), -1},
    {"Controller.TapCon.toohigh[3]", W::toohigh(3), -1},
    {"Controller.TapCon.toolow[1]", W::toolow(1), -1},
    {"Controller.TapCon.toolow[2]", W::toolow(2), -1},
    {"Controller.TapCon.toolow[3]", W::toolow(3), -1},
    {"Controller.TapCon.wait[1]", W::wait(1), P::wait0(1)},
    {"Controller.TapCon.wait[2]", W::wait(2), P::wait0(2)},
    {"Controller.TapCon.wait[3]", W::wait(3), P::wait0(3)},
    {"Controller.up_limit[1]", W::up_limit1, P::up_limit0_1},
    {"Controller.up_limit[2]", W::up_limit2, P::up_limit0_2},
};

void resetModelMemory()
{
    for (double& v : initialDiscreteStore) v = 0.0;
    for (double& v : preValues) v = 0.0;
    for (int i = 0; i < NumUnknowns; ++i) {
        startValueHistory.histX0[i] = 0.0;
        startValueHistory.histX1[i] = 0.0;
    }
    for (int i = 0; i < NumWhenClauses; ++i) whenArmed[i] = whenArmedNext[i] = 0;
    for (double& v : equationTemps) v = 0.0;
    for (auto& history : crossingHistory)
        for (double& v : history) v = 0.0;
    for (int i = 0; i <= NumRelations; ++i) {
        relationResult[i] = 0;
        relationMark[i] = 0;
        relationOffset[i] = 0.0;
        relationEpsilon[i] = 0.0;
        relationCrossing[i] = 0.0;
    }
    // The model has no sample triggers.
    startValueHistory.histT0 = -1e33;
    startValueHistory.histT1 = -1e33;
    delayFreeAll();
}

void updateModelMemory(double* time, double* /*states*/, double* /*spare5*/, double* /*inputs*/,
                       double* parameters, double* /*spare8*/, double* /*spare9*/,
                       double* /*derivatives*/, double* /*outputs*/, double* auxiliaries,
                       double* /*crossings*/, double* /*userArea*/, double* /*spare15*/,
                       double* /*spare16*/, int phase, int initial, int event)
{
    // Discrete commit.
    if (initial || event) {
        for (int i = 0; i < NumDiscrete; ++i) {
            const DiscreteVariable& d = discreteVariables[i];
            if (initial) {
                preValues[i] = d.startParameter >= 0 ? parameters[d.startParameter] : 0.0;
            } else {
                const double value = auxiliaries[d.slot];
                if (!(preValues[i] == value)) {
                    discreteChanged = 1;
                    if (logFlags & LogEvents) printVariable(d.loggedName, value, currentTime);
                }
                preValues[i] = value;
            }
        }
    }

    // Start-value history of NetworkSystem.
    if (initial || (event && phase == 1) || (phase == 1 && !extrapolateStartValues)) {
        StartValueHistory& h = startValueHistory;
        if (event && extrapolateStartValues && *time > h.histT1) {
            h.histT0 = h.histT1;
            for (int i = 0; i < NumUnknowns; ++i) h.histX0[i] = h.histX1[i];
        }
        h.histT1 = *time;
        for (int i = 0; i < NumUnknowns; ++i) h.histX1[i] = auxiliaries[NetworkUnknownSlots[i]];
    }

    // When-clause flags.
    if (event) {
        if (phase == 0)
            for (int i = 0; i < NumWhenClauses; ++i) whenArmedNext[i] = whenArmed[i];
        else
            for (int i = 0; i < NumWhenClauses; ++i) whenArmed[i] = whenArmedNext[i];
    }
}

}  // namespace whole
