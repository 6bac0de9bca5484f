/*
 * Steps a tap changer from idle through waiting and action back to idle. The decisions read pre
 * values and write auxiliary slots, so a flag set by tapChangerDeadBand moves the changer only
 * once it has become a pre value. The timer slot started in tapChangerMoves also times the return
 * in tapChangerIdle.
 */
#include "tap_changer.h"

#include "core/block_state.h"

namespace common {

namespace {

inline bool isTrue(double v) { return v != 0.0; }
inline double boolValue(bool b) { return b ? 1.0 : 0.0; }

}  // namespace

void tapChangerMoves(const TapChangerMemory& m, const TapChangerSite& s, const ModelCall& call)
{
    double* const w = call.auxiliaries;
    const double* const p = call.parameters;
    const double* const pre = m.preValues;
    const int k = s.k;
    const double time = currentTime;
    const double delay = p[s.delay];
    const double mechDelay = p[s.mechDelay];

    const bool preIdle = isTrue(pre[Pre::idle(k)]);
    const bool preWait = isTrue(pre[Pre::wait(k)]);
    const bool preAction = isTrue(pre[Pre::action(k)]);
    const bool preToohigh = isTrue(pre[Pre::toohigh(k)]);
    const bool preToolow = isTrue(pre[Pre::toolow(k)]);
    const double prePos = pre[Pre::pos(k)];
    const double preTimer = pre[Pre::timer(k)];

    // Waiting begins from idle as soon as a dead-band flag is set, and lasts until the delay is
    // over or both flags clear. The pre timer is used because the clause below may still restart
    // the slot.
    const bool wait = (preIdle && (preToohigh || preToolow)) ||
                      (preWait && (preToolow || preToohigh) &&
                       relationSite(*m.relations, call.crossings, s.waitDelay,
                                    (time - preTimer) - delay));
    w[s.wait] = boolValue(wait);

    if (whenClause(*m.when, s.timerClause, wait && !preWait && !initialCall)) w[s.timer] = time;

    // With a delay of 30, a mechDelay of 1 and a timer of 100, action lasts from 130 to 131.
    const double timer = w[s.timer];
    const bool action =
        (preWait &&
         relationSite(*m.relations, call.crossings, s.actionDelay, (time - timer) - delay)) ||
        (preAction && relationSite(*m.relations, call.crossings, s.actionMechDelay,
                                   (time - timer) - (delay + mechDelay)));
    w[s.action] = boolValue(action);

    // Fires as action ends, so the position moves at most one step per action. It stays as it is
    // when neither flag is set, or when a position of 10 is asked to rise.
    if (whenClause(*m.when, s.positionClause, preAction && !action)) {
        double pos;
        if (preToolow && prePos < TapPositionLimit)
            pos = prePos + 1;
        else if (preToohigh && prePos > -TapPositionLimit)
            pos = prePos - 1;
        else
            pos = prePos;
        w[s.pos] = pos;
    }
}

void tapChangerIdle(const TapChangerMemory& m, const TapChangerSite& s, const ModelCall& call)
{
    double* const w = call.auxiliaries;
    const double* const p = call.parameters;
    const double* const pre = m.preValues;
    const int k = s.k;
    const bool preIdle = isTrue(pre[Pre::idle(k)]);
    const bool preWait = isTrue(pre[Pre::wait(k)]);
    const bool preAction = isTrue(pre[Pre::action(k)]);
    const bool preToohigh = isTrue(pre[Pre::toohigh(k)]);
    const bool preToolow = isTrue(pre[Pre::toolow(k)]);
    // A waiting changer gives up as soon as neither flag is set; one in action has to see out both
    // delays first.
    const bool idle =
        ((preIdle || preWait) && !preToohigh && !preToolow) ||
        (preAction &&
         relationSite(*m.relations, call.crossings, s.idleMechDelay,
                      (currentTime - w[s.timer]) - (p[s.delay] + p[s.mechDelay])));
    w[s.idle] = boolValue(idle);
}

void tapChangerDeadBand(const TapChangerMemory& m, const TapChangerSite& s, const ModelCall& call,
                        double deviation)
{
    double* const w = call.auxiliaries;
    const double db = call.parameters[s.deadBand];
    // A dead band of 0.03 puts the limits at 0.015 and -0.015, so a deviation of -0.02 gives the
    // crossing values -0.035 and -0.005.
    w[s.toohigh] = boolValue(
        relationSite(*m.relations, call.crossings, s.toohighRelation, deviation - 0.5 * db));
    w[s.toolow] = boolValue(
        relationSite(*m.relations, call.crossings, s.toolowRelation, deviation - (-0.5) * db));
}

}  // namespace common
