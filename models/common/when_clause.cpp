/*
 * Fires a clause once per rise of its condition, by moving its armed flag through a working copy
 * that commitWhenFlags makes effective.
 */
#include "when_clause.h"

#include "core/block_state.h"

namespace common {

bool whenClause(const WhenFlags& f, int i, bool condition)
{
    if (initialCall) {
        f.armed[i] = 1;
        f.armedNext[i] = 1;
    }
    if (!condition) {
        if (f.armed[i] == 0) {
            f.armedNext[i] = 1;
            if (eventPhase) discreteChanged = 1;
        }
        return false;
    }
    if (f.armed[i] && eventPhase) {
        discreteChanged = 1;
        // Only the working flag drops here, so the clause stays armed until the commit of phase 1.
        f.armedNext[i] = 0;
        return true;
    }
    return false;
}

void commitWhenFlags(const WhenFlags& f, int phase)
{
    if (phase == 0)
        for (int i = 0; i < f.count; ++i) f.armedNext[i] = f.armed[i];
    else
        for (int i = 0; i < f.count; ++i) f.armed[i] = f.armedNext[i];
}

void resetWhenFlags(const WhenFlags& f)
{
    for (int i = 0; i < f.count; ++i) f.armed[i] = f.armedNext[i] = 0;
}

}  // namespace common
