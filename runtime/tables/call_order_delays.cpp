// Call-order delays and derivatives.
#include "call_order_delays.h"

#include <cstdio>

#include "core/block_state.h"
#include "core/console.h"
#include "delay_ring.h"

namespace {

// The driver pass of the last allocation, and whether it was the first pass
// of an initial call. Within one call of the event driver the passes only
// grow, and only an initial call's first pass is initial.
constinit int allocationPass = 0;
constinit int allocationInitial = 0;

// The allocation pass belongs to the first initial call. An allocation made
// by a later call of the driver means that call never settled: a model error
// unwound it, or a restart request cut it short, and the driver closes the
// pass at the end of the next call that settles. The records of the calls
// that did not settle are dropped, so the binding is that of the call that
// did. (Outside the driver, as in tests, the pass counter is 0.)
bool earlierCallDidNotSettle()
{
    if (eventPassCounter < 1 || delayCallCount == 0) return false;
    return eventPassCounter < allocationPass ||
           (eventPassCounter == allocationPass && allocationInitial && !initialCall);
}

void releaseRecords()
{
    for (int k = 0; k < delayCallCount; ++k) delayRingRelease(delayTable[k]);
    delayCallPosition = 0;
    delayCallCount = 0;
    allocationPass = 0;
    allocationInitial = 0;
}

}  // namespace

double delayAllocByOrder(double delayTime, double bufferSize, double u0)
{
    if (delayFirstPass <= 0) {
        const int id = delayCallPosition;
        if (delayCallCount == 0)
            delayFailure("A call-order delay is used that was not allocated during the first "
                         "initial call.\n");
        delayTable[id].delayTime = delayTime;
        if (++delayCallPosition >= delayCallCount) delayCallPosition = 0;
        return id;
    }

    if (delayCount >= 0) delayFamiliesMixed();
    if (earlierCallDidNotSettle()) releaseRecords();
    if (delayCallCount >= kCallOrderCapacity)
        delayFailure("The maximum number of call-order delays (= %d) is reached.\nNo more delay "
                     "memory is available\n",
                     kCallOrderCapacity);
    const int size = delayRingSize(bufferSize, 2);
    if (delayTime < -100.0) {
        printLine("Extrapolation limit into future exeeded; DelayTime < -100s");
        delayTime = -100.0;
    }
    const int id = delayCallPosition;
    DelayBuffer& b = delayTable[id];
    delayRingAllocate(b, size);
    allocationPass = eventPassCounter;
    allocationInitial = initialCall;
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
    delayRingStore(callOrderRecordOf(*id), *time, *u);
    return *u;
}

double delayLookupByOrder(double* id, double* time)
{
    DelayBuffer& b = callOrderRecordOf(*id);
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
    derivativeRingStore(callOrderRecordForDerivative(*id), *time, *u);
    return *u;
}

double derivativeQuotientByOrder(double* id, double* time)
{
    return derivativeRingQuotient(callOrderRecordForDerivative(*id), *time);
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
    releaseRecords();
    delayFirstPass = 1;
}
