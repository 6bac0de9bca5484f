// The gate of an equation level.
#pragma once

#include "core/block_state.h"
#include "core/block_types.h"

namespace common {

// Level k is evaluated when the demand needs it and this block call has not
// computed it yet, and always in parameter and event phases and in crossing
// calls (which must see every relation).
inline int levelGate(int k, const int* demandLevel, const int* levelDone)
{
    return (*demandLevel >= k && *levelDone < k) || parameterPhase || eventPhase ||
           *demandLevel == DemandCrossings;
}

}  // namespace common
