/*
 * Moves discrete values between a model's vectors, their pre() values and a start-value store. The
 * commit compares each current value with its pre() value to tell whether an event pass changed
 * anything; it raises discreteChanged but does not clear it. The store must be loaded before it is
 * restored, since restoring copies whatever it holds, zeros after a reset.
 */
#include "discrete_store.h"

#include "core/block_state.h"
#include "modellib/guarded_math.h"

namespace common {

namespace {

double valueOf(const DiscreteVariable& d, const double* outputs, const double* auxiliaries)
{
    return d.inOutputs ? outputs[d.slot] : auxiliaries[d.slot];
}

}  // namespace

void commitDiscrete(const DiscreteSet& s, const double* parameters, const double* outputs,
                    const double* auxiliaries, int initial, int event)
{
    if (!initial && !event) return;
    for (int i = 0; i < s.count; ++i) {
        const DiscreteVariable& d = s.variables[i];
        // An initial call wins over an event call and raises no change.
        if (initial) {
            s.preValues[i] = d.startParameter >= 0 ? parameters[d.startParameter] : 0.0;
        } else {
            const double value = valueOf(d, outputs, auxiliaries);
            // A NaN is unequal even to itself, so it counts as a change in every event pass.
            if (!(s.preValues[i] == value)) {
                discreteChanged = 1;
                if (logFlags & LogEvents) printVariable(d.loggedName, value, currentTime);
            }
            s.preValues[i] = value;
        }
    }
}

void loadInitialStore(const DiscreteSet& s, const double* parameters, const double* outputs,
                      const double* auxiliaries)
{
    for (int i = 0; i < s.count; ++i)
        s.initialStore[i] = valueOf(s.variables[i], outputs, auxiliaries);
    // Variables without a start parameter keep the current value taken above, whereas the initial
    // commit gives their pre value 0.0.
    for (int i = 0; i < s.count; ++i)
        if (s.variables[i].startParameter >= 0)
            s.initialStore[i] = parameters[s.variables[i].startParameter];
}

void restoreInitialStore(const DiscreteSet& s, double* outputs, double* auxiliaries)
{
    for (int i = 0; i < s.count; ++i) {
        const DiscreteVariable& d = s.variables[i];
        (d.inOutputs ? outputs : auxiliaries)[d.slot] = s.initialStore[i];
    }
}

void resetDiscrete(const DiscreteSet& s)
{
    for (int i = 0; i < s.initialStoreLength; ++i) s.initialStore[i] = 0.0;
    for (int i = 0; i < s.count; ++i) s.preValues[i] = 0.0;
}

}  // namespace common
