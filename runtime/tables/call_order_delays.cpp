// Call-order delays and derivatives.
#include "call_order_delays.h"

#include <cstdio>

#include "core/console.h"
#include "delay_ring.h"

double delayAllocByOrder(double delayTime, double bufferSize, double u0)
{
    const int id = delayCallPosition;
    if (delayFirstPass <= 0) {
        if (delayCallCount == 0)
            delayFailure("A call-order delay is used that was not allocated during the first "
                         "initial call.\n");
        delayTable[id].delayTime = delayTime;
        if (++delayCallPosition >= delayCallCount) delayCallPosition = 0;
        return id;
    }

    if (delayCount >= 0) delayFamiliesMixed();
    if (delayCallCount >= kCallOrderCapacity)
        delayFailure("The maximum number of call-order delays (= %d) is reached.\nNo more delay "
                     "memory is available\n",
                     kCallOrderCapacity);
    const int size = delayRingSize(bufferSize, 2);
    if (delayTime < -100.0) {
        printLine("Extrapolation limit into future exeeded; DelayTime < -100s");
        delayTime = -100.0;
    }
    DelayBuffer& b = delayTable[id];
    delayRingAllocate(b, size);
    ++delayCallPosition;
    ++delayCallCount;
    if (delayCallPosition == kCallOrderCapacity) {
        printLine("Maximum number of delays (maxid) exeeded");
        delayCallPosition = 0;
    }
    b.delayTime = delayTime;
    delayRingStart(b, -1.0, 0.0, u0);
    return id;
}

double delayStoreByOrder(double* id, double* time, double* u)
{
    delayRingStore(delayRecordOf(*id), *time, *u);
    return *u;
}

double delayLookupByOrder(double* id, double* time)
{
    DelayBuffer& b = delayRecordOf(*id);
    const double tau = *time - b.delayTime;
    if (tau > b.times[b.head]) {
        std::printf("Warning: Extrapolation to future %g at time %g \n", tau, *time);
        b.lookup = b.head;
    } else if (tau < b.times[b.tail]) {
        if (tau > 0.0) std::printf("Warning: Extrapolation to past %g at %g \n", tau, *time);
        b.lookup = nextSlot(b, b.tail);
    } else {
        delayRingSearch(b, tau);
    }
    const int before = previousSlot(b, b.lookup);
    const double tA = b.times[before], yA = b.values[before];
    const double tB = b.times[b.lookup], yB = b.values[b.lookup];
    double r = (tau - tA) * (yB - yA) / (tB - tA) + yA;
    // Limited to the two samples' range: beyond the history the end value holds.
    const double low = yA < yB ? yA : yB, high = yA < yB ? yB : yA;
    if (r < low) r = low;
    if (r > high) r = high;
    return r;
}

double derivativeStoreByOrder(double* id, double* time, double* u)
{
    derivativeRingStore(delayRecordForDerivative(*id), *time, *u);
    return *u;
}

double derivativeQuotientByOrder(double* id, double* time)
{
    return derivativeRingQuotient(delayRecordForDerivative(*id), *time);
}

double delayByOrder(double delayTime, double time, double u, double bufferSize)
{
    double id = delayAllocByOrder(delayTime, bufferSize, u);
    delayStoreByOrder(&id, &time, &u);
    return delayLookupByOrder(&id, &time);
}

double derivativeByOrder(double time, double u)
{
    double id = delayAllocByOrder(0.0, 5.0, u);
    derivativeStoreByOrder(&id, &time, &u);
    return derivativeQuotientByOrder(&id, &time);
}

void delayFreeByOrder()
{
    for (int k = 0; k < delayCallCount; ++k) delayRingRelease(delayTable[k]);
    delayCallPosition = 0;
    delayCallCount = 0;
    delayFirstPass = 1;
}
