// Derivative memories.
#include "derivative_memories.h"

#include "delay_ring.h"

// Estimates a signal's rate of change by storing each sample in its id's ring and dividing
// differences of neighbouring samples.
double derivativeInit(double t0, double u0)
{
    if (derivativeCount >= kDerivativeCapacity - 1)
        delayFailure("The maximum number of derivatives (= %d) is reached.\nNo more delay memory is "
                     "available\n",
                     kDerivativeCapacity);
    DelayBuffer& b = derivativeTable[derivativeCount + 1];
    delayRingAllocate(b, kDerivativeRingSize);
    derivativeRingStart(b, t0, u0);
    // Counted only now, so a failed allocation takes no id.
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
    // Stored first, so the quotient can end at this sample: (0, 0) then (0.5, 1) gives 2.
    derivativeStore(&id, &time, &u);
    return derivativeQuotient(&id, &time);
}
