// Derivative memories.
#include "derivative_memories.h"

#include "delay_ring.h"

namespace {

constexpr double kSameTime = 1e-11;

}  // namespace

void derivativeRingStart(DelayBuffer& b, double t0, double u0)
{
    // The slots beyond the two start samples hold the oldest one, so that a
    // search passing the newest sample sees a smaller abscissa and stops.
    delayRingStart(b, t0 - 1e6, t0, u0);
    b.delayTime = 0.0;
}

void derivativeRingStore(DelayBuffer& b, double time, double u)
{
    if (time > b.times[b.head] + kSameTime) {
        b.head = nextSlot(b, b.head);
    } else if (time >= b.times[b.head] - kSameTime) {
        return;  // the sample held for this time stays
    } else {
        // An earlier time: the samples at or after it are dropped. When every
        // sample held is later, the memory starts anew at (time, u).
        bool lookupDropped = false;
        int steps = 0;
        while (b.times[b.head] - kSameTime >= time && steps < b.size - 1) {
            if (b.head == b.lookup) lookupDropped = true;
            b.head = previousSlot(b, b.head);
            ++steps;
        }
        if (b.times[b.head] - kSameTime >= time) {
            derivativeRingStart(b, time, u);
            return;
        }
        b.head = nextSlot(b, b.head);
        if (b.head == b.lookup) lookupDropped = true;
        if (lookupDropped) b.lookup = b.head;
    }
    b.times[b.head] = time;
    b.values[b.head] = u;
}

double derivativeRingQuotient(DelayBuffer& b, double time)
{
    if (b.lookup < 0 || b.lookup >= b.size) b.lookup = b.head;
    double upper = 0.0;
    bool atNewest = false;
    for (int steps = 0; time > b.times[b.lookup] && steps < b.size; ++steps) {
        // The newest sample ends the search: after a step back, the slots
        // beyond it may still hold later samples of the rejected step.
        if (b.lookup == b.head) {
            upper = time;
            atNewest = true;
            break;
        }
        double passed = b.times[b.lookup];
        b.lookup = nextSlot(b, b.lookup);
        if (b.times[b.lookup] < passed) {
            // Past the newest sample: the quotient reaches to time itself.
            b.lookup = previousSlot(b, b.lookup);
            upper = time;
            atNewest = true;
            break;
        }
    }
    int before = previousSlot(b, b.lookup);
    if (!atNewest) upper = b.times[b.lookup];
    return (b.values[b.lookup] - b.values[before]) / (upper - b.times[before]);
}

double derivativeInit(double t0, double u0)
{
    if (derivativeCount >= kDerivativeCapacity - 1)
        delayFailure("The maximum number of derivatives (= %d) is reached.\nNo more delay memory is "
                     "available\n",
                     kDerivativeCapacity);
    DelayBuffer& b = derivativeTable[derivativeCount + 1];
    delayRingAllocate(b, kDerivativeRingSize);
    derivativeRingStart(b, t0, u0);
    return ++derivativeCount;
}

double derivativeStore(double* id, double* time, double* u)
{
    derivativeRingStore(derivativeRecordOf(*id), *time, *u);
    return *u;
}

double derivativeQuotient(double* id, double* time)
{
    return derivativeRingQuotient(derivativeRecordOf(*id), *time);
}

double derivativeBlock(double id, double time, double u)
{
    derivativeStore(&id, &time, &u);
    return derivativeQuotient(&id, &time);
}
