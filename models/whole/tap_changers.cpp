// Tap-changer controllers TapCon[1..3].
//
// Boolean discrete variables hold 0.0 or 1.0. The Boolean expressions are
// evaluated left to right with short-circuit, so a relation is evaluated (and
// its crossing pair refreshed) only where its expression reaches it.
#include "tap_changers.h"

#include "core/block_state.h"
#include "whole_memory.h"
#include "whole_relations.h"

namespace whole {

namespace {

inline bool isTrue(double v) { return v != 0.0; }
inline double boolValue(bool b) { return b ? 1.0 : 0.0; }

}  // namespace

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

void tapChanger(const WholeCall& call, int k)
{
    double* const w = call.auxiliaries;
    const double* const p = call.parameters;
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
    bool wait = preIdle && (preToohigh || preToolow);
    if (!wait)
        wait = preWait && (preToolow || preToohigh) &&
               relationSite(call.crossings, Rel::waitDelay(k), (time - preTimer) - delay);
    w[W::wait(k)] = boolValue(wait);

    // timerClause
    if (whenClause(When::timerClause(k), wait && !preWait && !initialCall)) w[W::timer(k)] = time;

    // action[k], reading the timer after the clause
    const double timer = w[W::timer(k)];
    bool action = preWait && relationSite(call.crossings, Rel::actionDelay(k), (time - timer) - delay);
    if (!action)
        action = preAction && relationSite(call.crossings, Rel::actionMechDelay(k),
                                           (time - timer) - (delay + mechDelay));
    w[W::action(k)] = boolValue(action);

    // positionClause
    if (whenClause(When::positionClause(k), preAction && !action)) {
        double pos;
        if (preToolow && prePos < 10)
            pos = prePos + 1;
        else if (preToohigh && prePos > -10)
            pos = prePos - 1;
        else
            pos = prePos;
        w[W::pos(k)] = pos;
    }

    // Transformer ratio.
    w[W::Tr_n(k)] = p[P::Tr_step(k)] * w[W::pos(k)] + 1;
}

void writeControllerOutputs(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    double* const y = call.outputs;
    const double* const p = call.parameters;
    for (int k = 1; k <= 3; ++k) y[Y::pos(k)] = w[W::pos(k)];
    for (int k = 1; k <= 3; ++k) y[Y::timer(k)] = w[W::timer(k)];

    // idle[k], k = 1, 2, 3, each copied to its output at once.
    const double time = currentTime;
    for (int k = 1; k <= 3; ++k) {
        const bool preIdle = isTrue(preValues[Pre::idle(k)]);
        const bool preWait = isTrue(preValues[Pre::wait(k)]);
        const bool preAction = isTrue(preValues[Pre::action(k)]);
        const bool preToohigh = isTrue(preValues[Pre::toohigh(k)]);
        const bool preToolow = isTrue(preValues[Pre::toolow(k)]);
        bool idle = (preIdle || preWait) && !preToohigh && !preToolow;
        if (!idle)
            idle = preAction &&
                   relationSite(call.crossings, Rel::idleMechDelay(k),
                                (time - w[W::timer(k)]) -
                                    (p[P::Delay(k)] + p[P::MechDelay(k)]));
        w[W::idle(k)] = boolValue(idle);
        y[Y::idle(k)] = w[W::idle(k)];
    }

    for (int k = 1; k <= 3; ++k) y[Y::wait(k)] = w[W::wait(k)];
    for (int k = 1; k <= 3; ++k) y[Y::action(k)] = w[W::action(k)];
    y[Y::up_limit(1)] = w[W::up_limit1];
    y[Y::up_limit(2)] = w[W::up_limit2];
}

void tapChangerLevelThree(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    const double* const p = call.parameters;
    const double* const u = call.inputs;
    for (int k = 3; k >= 1; --k) {
        const double deviation = w[W::Vload(k)] - u[U::TapVref(k)];
        w[W::toohigh(k)] =
            boolValue(relationSite(call.crossings, Rel::toohigh(k), deviation - 0.5 * p[P::DB(k)]));
        w[W::toolow(k)] = boolValue(
            relationSite(call.crossings, Rel::toolow(k), deviation - (-0.5) * p[P::DB(k)]));
    }
    for (int k = 1; k <= 3; ++k) {
        w[W::posCopy2(k)] = w[W::pos(k)];
        w[W::posCopy(k)] = w[W::pos(k)];
    }
    for (int k = 1; k <= 3; ++k) w[W::timerCopy(k)] = w[W::timer(k)];
    for (int k = 1; k <= 3; ++k) w[W::idleCopy(k)] = w[W::idle(k)];
    for (int k = 1; k <= 3; ++k) w[W::waitCopy(k)] = w[W::wait(k)];
    for (int k = 1; k <= 3; ++k) w[W::actionCopy(k)] = w[W::action(k)];
}

}  // namespace whole
