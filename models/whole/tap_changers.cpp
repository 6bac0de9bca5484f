// Tap-changer controllers TapCon[1..3] of the whole model: its slots and
// order around the shared tap-changer section.
#include "tap_changers.h"

#include "common/tap_changer.h"
#include "whole_memory.h"
#include "whole_relations.h"

namespace whole {

namespace {

// Tap changer k's slots and numbers.
constexpr common::TapChangerSite tapSite(int k)
{
    // The initialiser is positional: the order must follow the fields of common::TapChangerSite,
    // slots first, then relations, when-clauses and parameters.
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
// Entry 0 is an empty filler so that tap changer k = 1..3 indexes the table directly.
constexpr common::TapChangerSite tapSites[4] = {{}, tapSite(1), tapSite(2), tapSite(3)};

common::TapChangerMemory tapMemory() { return {&relations, &whenFlags(), preValues}; }

}  // namespace

void tapChanger(const WholeCall& call, int k)
{
    // Must come before the ratio, which is derived from pos: with a step of 0.02, pos 3 gives 1.06
    // and pos -1 gives 0.98.
    common::tapChangerMoves(tapMemory(), tapSites[k], call);
    // Transformer ratio.
    call.auxiliaries[W::Tr_n(k)] = call.parameters[P::Tr_step(k)] * call.auxiliaries[W::pos(k)] + 1;
}

// Runs only after a successful fixed-point loop; when the solve fails, these outputs keep their
// earlier values. pos, timer, wait and action were settled by tapChanger earlier in the pass,
// whereas idle is worked out here.
void writeControllerOutputs(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    double* const y = call.outputs;
    for (int k = 1; k <= 3; ++k) y[Y::pos(k)] = w[W::pos(k)];
    for (int k = 1; k <= 3; ++k) y[Y::timer(k)] = w[W::timer(k)];
    // idle[k], k = 1, 2, 3, each copied to its output at once.
    for (int k = 1; k <= 3; ++k) {
        // Must precede the copy below, or the output would show the idle value of an earlier
        // evaluation.
        common::tapChangerIdle(tapMemory(), tapSites[k], call);
        y[Y::idle(k)] = w[W::idle(k)];
    }
    for (int k = 1; k <= 3; ++k) y[Y::wait(k)] = w[W::wait(k)];
    for (int k = 1; k <= 3; ++k) y[Y::action(k)] = w[W::action(k)];
    y[Y::up_limit(1)] = w[W::up_limit(1)];
    y[Y::up_limit(2)] = w[W::up_limit(2)];
}

// Reads the Vload slots that writeNetworkOutputs fills at level 1, so it relies on that level
// having been done. The error passed on is positive when the load voltage lies above its
// reference: 1.05 against 1.0 gives 0.05.
void tapChangerLevelThree(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    const double* const u = call.inputs;
    for (int k = 3; k >= 1; --k)
        common::tapChangerDeadBand(tapMemory(), tapSites[k], call,
                                   w[W::Vload(k)] - u[U::TapVref(k)]);
    // The copies belong at level 3, after tapChanger and the idle logic, so that they show the
    // settled values. pos is the one value with two copies.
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
