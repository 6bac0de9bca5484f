/*
 * Keeps two solutions of the network and turns them into start values: storeStartValues fills the
 * newer entry from the slots, and historyStartValues extends the line through both entries to the
 * current time.
 */
#include "start_values.h"

#include "core/block_state.h"

namespace common {

void storeStartValues(StartValueHistory& h, const NetworkUnknown* unknowns, const double* outputs,
                      const double* auxiliaries, double time, int phase, int initial, int event)
{
    if (!(initial || (event && phase == 1) || (phase == 1 && !extrapolateStartValues))) return;
    // A first store shifts only the no-entry time into histT0, so extrapolation waits for a second
    // one.
    if (event && extrapolateStartValues && time > h.histT1) {
        h.histT0 = h.histT1;
        for (int k = 0; k < NetworkUnknownCount; ++k) h.histX0[k] = h.histX1[k];
    }
    h.histT1 = time;
    for (int k = 0; k < NetworkUnknownCount; ++k) {
        const VectorSlot s = unknowns[k].place;
        h.histX1[k] = s.inOutputs ? outputs[s.slot] : auxiliaries[s.slot];
    }
}

void historyStartValues(const StartValueHistory& h, double* x)
{
    const bool extrapolate =
        extrapolateStartValues != 0 && h.histT0 > HistoryEntryFloor && h.histT0 < h.histT1;
    double factor = 0.0;
    if (extrapolate) {
        factor = (currentTime - h.histT0) / (h.histT1 - h.histT0);
        // Entries at times 1 and 2 give factor 2 at time 3; at time 10 the factor 9 is cut to 4.
        // The negated test also catches a NaN.
        if (!(factor < HistoryExtrapolationLimit)) factor = HistoryExtrapolationLimit;
    }
    for (int k = 0; k < NetworkUnknownCount; ++k)
        x[k] = extrapolate ? h.histX0[k] + (h.histX1[k] - h.histX0[k]) * factor : h.histX1[k];
}

void resetHistory(StartValueHistory& h)
{
    for (int k = 0; k < NetworkUnknownCount; ++k) h.histX0[k] = h.histX1[k] = 0.0;
    h.histT0 = h.histT1 = HistoryNoEntry;
}

}  // namespace common
