// Identified delays, and the registries' part in the block protocol.
#include "delay_buffers.h"

#include "call_order_delays.h"
#include "delay_ring.h"
#include "table_lifecycle.h"

// Each evaluation stores its sample in a ring of the shared delay table, then interpolates at time
// minus delay. Ids come from delayInit, and freeing everything restarts them at 0.
double delayInit(double delayTime, double bufferSize, double t0, double u0)
{
    delaySetUp(delayTime, bufferSize, 2, t0, u0);
    return delayCount;
}

double delayStore(double* id, double* time, double* u)
{
    delayRingStore(delayRecordOf(*id), *time, *u);
    return *u;
}

double delayLookup(double* id, double* delayTime, double* time)
{
    DelayBuffer& b = delayRecordOf(*id);
    // Kept for delayRingStore, which places the anchor sample by it when a history restarts.
    b.delayTime = *delayTime;
    double tau = *time - *delayTime;
    if (tau > b.times[b.head]) {
        b.lookup = b.head;
    } else if (tau < b.times[b.tail]) {
        delayFailure("Extrapolation to past occured in Delay-Block No. %d: \nBuffersize(=%g) too "
                     "small or DelayTime(=%g sec) too big\nfor chosen simulation settings\n",
                     static_cast<int>(&b - delayTable), static_cast<double>(b.size), *delayTime);
    } else {
        delayRingSearch(b, tau);
    }
    // The search stops after the tail even when tau equals the oldest time, so this slot holds a
    // sample in use. Between (1, 10) and (2, 20), tau 1.5 gives 0.5 * 10 / 1 + 10 = 15.
    int before = previousSlot(b, b.lookup);
    double tA = b.times[before], yA = b.values[before];
    double tB = b.times[b.lookup], yB = b.values[b.lookup];
    return (tau - tA) * (yB - yA) / (tB - tA) + yA;
}

double delayBlock(double id, double delayTime, double time, double u)
{
    delayStore(&id, &time, &u);
    return delayLookup(&id, &delayTime, &time);
}

void delayFreeAll()
{
    // The counts are last ids, not totals, hence <=; at -1 the loop does nothing.
    for (int k = 0; k <= delayCount; ++k) delayRingRelease(delayTable[k]);
    for (int k = 0; k <= derivativeCount; ++k) delayRingRelease(derivativeTable[k]);
    delayCount = -1;
    derivativeCount = -1;
    // A first initial call that never settled leaves its allocation pass open;
    // its call-order records go too, so the next one starts from none.
    if (delayFirstPass > 0) delayFreeByOrder();
}

void delayNewPass()
{
    delayFirstPass = 0;
    delayCallPosition = 0;
}
