// Temporary pools: storage, state and the rewind.
#include "temp_pools.h"

#include "core/console.h"

// Keeps the four array pools and the string buffer in static storage, with the tops and marks that
// say how much of each is taken. Allocators advance the tops; mark, release and restore rewind
// them in stack order, and a reset empties everything. No element is cleared on the way, so old
// contents stay until overwritten.
double realPool[kRealPoolCapacity];
std::int32_t integerPool[kIntegerPoolCapacity];
std::int32_t dimsPool[kDimsPoolCapacity];
char* stringPointerPool[kStringPointerPoolCapacity];
char stringBuffer[kStringBufferCapacity];

// Tops first, then marks, in the field order of TempPoolState. Since the marks start at the pool
// bases, a release without an earlier mark empties the pools.
constinit const TempPoolState tempPoolBaseState = {
    realPool, integerPool, dimsPool, stringPointerPool,
    realPool, integerPool, dimsPool, stringPointerPool,
};
constinit TempPoolState tempPoolState = {
    realPool, integerPool, dimsPool, stringPointerPool,
    realPool, integerPool, dimsPool, stringPointerPool,
};
constinit char* stringBufferTop = stringBuffer;

namespace {

const char* exhaustedText(TempPoolKind pool)
{
    switch (pool) {
    case TempPoolReal:
        return "Temporary storage for Real arrays is exhausted.";
    case TempPoolInteger:
        return "Temporary storage for Integer arrays is exhausted.";
    case TempPoolDims:
        return "Temporary storage for array sizes is exhausted.";
    case TempPoolStringPointer:
        break;
    }
    return "Temporary storage for String array elements is exhausted.";
}

// The elements still free in a pool, as the allocators measure them.
std::ptrdiff_t freeElements(TempPoolKind pool)
{
    switch (pool) {
    case TempPoolReal:
        // With 49990 of the 50000 elements taken this gives 10: a request for 10 still fits, one
        // for 11 does not.
        return kRealPoolCapacity - (tempPoolState.realTop - realPool);
    case TempPoolInteger:
        return kIntegerPoolCapacity - (tempPoolState.integerTop - integerPool);
    case TempPoolDims:
        return kDimsPoolCapacity - (tempPoolState.dimsTop - dimsPool);
    case TempPoolStringPointer:
        break;
    }
    return kStringPointerPoolCapacity - (tempPoolState.stringPointerTop - stringPointerPool);
}

}  // namespace

void tempPoolExhausted(TempPoolKind pool) { errorTrap(exhaustedText(pool)); }

void tempPoolNegativeCount() { errorTrap(kTempPoolNegativeCountText); }

const char* tempPoolFault(TempPoolKind pool, std::int32_t n)
{
    // The sign is tested first because a negative n would pass the capacity test below as fitting.
    if (n < 0) return kTempPoolNegativeCountText;
    if (n > freeElements(pool)) return exhaustedText(pool);
    return nullptr;
}

TempPoolState tempPoolMark()
{
    // Saved before the marks move, so the caller's copy holds the enclosing section's marks and
    // sections can nest. With top 100 and mark 0, the copy keeps both while the live mark becomes
    // 100.
    TempPoolState saved = tempPoolState;
    tempPoolState.realMark = tempPoolState.realTop;
    tempPoolState.integerMark = tempPoolState.integerTop;
    tempPoolState.dimsMark = tempPoolState.dimsTop;
    tempPoolState.stringPointerMark = tempPoolState.stringPointerTop;
    return saved;
}

// The marks stay where they are, so one marked section can release repeatedly, for instance once
// per pass of a loop.
void tempPoolRelease()
{
    tempPoolState.realTop = tempPoolState.realMark;
    tempPoolState.integerTop = tempPoolState.integerMark;
    tempPoolState.dimsTop = tempPoolState.dimsMark;
    tempPoolState.stringPointerTop = tempPoolState.stringPointerMark;
}

// Tops return as well as marks: arrays allocated since the matching tempPoolMark may be
// overwritten by the next allocation.
void tempPoolRestore(TempPoolState saved) { tempPoolState = saved; }

void tempPoolsReset()
{
    tempPoolState = tempPoolBaseState;
    // The string top lies outside TempPoolState, so the assignment above does not rewind it.
    stringBufferTop = stringBuffer;
}
