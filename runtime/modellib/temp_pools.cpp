// Temporary pools: storage, state and the rewind.
#include "temp_pools.h"

#include "core/console.h"

double realPool[kRealPoolCapacity];
std::int32_t integerPool[kIntegerPoolCapacity];
std::int32_t dimsPool[kDimsPoolCapacity];
char* stringPointerPool[kStringPointerPoolCapacity];
char stringBuffer[kStringBufferCapacity];

constinit const TempPoolState tempPoolBaseState = {
    realPool, integerPool, dimsPool, stringPointerPool,
    realPool, integerPool, dimsPool, stringPointerPool,
};
constinit TempPoolState tempPoolState = {
    realPool, integerPool, dimsPool, stringPointerPool,
    realPool, integerPool, dimsPool, stringPointerPool,
};
constinit char* stringBufferTop = stringBuffer;

void tempPoolExhausted(TempPoolKind pool)
{
    switch (pool) {
    case TempPoolReal:
        errorTrap("Temporary storage for Real arrays is exhausted.");
    case TempPoolInteger:
        errorTrap("Temporary storage for Integer arrays is exhausted.");
    case TempPoolDims:
        errorTrap("Temporary storage for array sizes is exhausted.");
    case TempPoolStringPointer:
        break;
    }
    errorTrap("Temporary storage for String array elements is exhausted.");
}

void tempPoolNegativeCount() { errorTrap("Negative size or count in an array operation."); }

TempPoolState tempPoolMark()
{
    TempPoolState saved = tempPoolState;
    tempPoolState.realMark = tempPoolState.realTop;
    tempPoolState.integerMark = tempPoolState.integerTop;
    tempPoolState.dimsMark = tempPoolState.dimsTop;
    tempPoolState.stringPointerMark = tempPoolState.stringPointerTop;
    return saved;
}

void tempPoolRelease()
{
    tempPoolState.realTop = tempPoolState.realMark;
    tempPoolState.integerTop = tempPoolState.integerMark;
    tempPoolState.dimsTop = tempPoolState.dimsMark;
    tempPoolState.stringPointerTop = tempPoolState.stringPointerMark;
}

void tempPoolRestore(TempPoolState saved) { tempPoolState = saved; }

void tempPoolsReset()
{
    tempPoolState = tempPoolBaseState;
    stringBufferTop = stringBuffer;
}
