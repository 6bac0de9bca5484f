// Temporary pools: the fixed static storage from which array values take
// their sizes and elements. Allocation is a pointer bump with a capacity
// check; everything is released at once by tempPoolsReset, and scratch work
// inside an evaluation is bracketed by tempPoolMark / tempPoolRestore.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::int32_t kRealPoolCapacity = 50000;
constexpr std::int32_t kIntegerPoolCapacity = 10000;
constexpr std::int32_t kDimsPoolCapacity = 10000;
constexpr std::int32_t kStringPointerPoolCapacity = 1000;
constexpr std::int32_t kStringBufferCapacity = 10000;

// The tops of the four pools, then one mark for each in the same order.
struct TempPoolState {
    double* realTop;
    std::int32_t* integerTop;
    std::int32_t* dimsTop;
    char** stringPointerTop;
    double* realMark;
    std::int32_t* integerMark;
    std::int32_t* dimsMark;
    char** stringPointerMark;
};

extern double realPool[kRealPoolCapacity];
extern std::int32_t integerPool[kIntegerPoolCapacity];
extern std::int32_t dimsPool[kDimsPoolCapacity];
extern char* stringPointerPool[kStringPointerPoolCapacity];
extern char stringBuffer[kStringBufferCapacity];

extern TempPoolState tempPoolState;
extern const TempPoolState tempPoolBaseState;  // every top and mark at its pool's start
extern char* stringBufferTop;                   // not part of TempPoolState

// Failure reports of the allocators (through errorTrap; they do not return).
inline constexpr const char kTempPoolNegativeCountText[] = "Negative size or count in an array operation.";
enum TempPoolKind { TempPoolReal, TempPoolInteger, TempPoolDims, TempPoolStringPointer };
[[noreturn]] void tempPoolExhausted(TempPoolKind pool);
[[noreturn]] void tempPoolNegativeCount();
// The text the allocator of `pool` would report for n more elements, or null
// when they fit. It takes nothing: for code that may not report yet.
const char* tempPoolFault(TempPoolKind pool, std::int32_t n);

// Each returns the current top of its pool and advances it by n elements. A
// negative n or a request beyond the pool's capacity is reported through
// errorTrap, leaving the pool as it was.
inline double* tempAllocReal(std::int32_t n)
{
    double* p = tempPoolState.realTop;
    if (n < 0) tempPoolNegativeCount();
    if (n > kRealPoolCapacity - (p - realPool)) tempPoolExhausted(TempPoolReal);
    tempPoolState.realTop = p + n;
    return p;
}

inline std::int32_t* tempAllocInteger(std::int32_t n)
{
    std::int32_t* p = tempPoolState.integerTop;
    if (n < 0) tempPoolNegativeCount();
    if (n > kIntegerPoolCapacity - (p - integerPool)) tempPoolExhausted(TempPoolInteger);
    tempPoolState.integerTop = p + n;
    return p;
}

inline std::int32_t* tempAllocDims(std::int32_t n)
{
    std::int32_t* p = tempPoolState.dimsTop;
    if (n < 0) tempPoolNegativeCount();
    if (n > kDimsPoolCapacity - (p - dimsPool)) tempPoolExhausted(TempPoolDims);
    tempPoolState.dimsTop = p + n;
    return p;
}

inline char** tempAllocStringPtr(std::int32_t n)
{
    char** p = tempPoolState.stringPointerTop;
    if (n < 0) tempPoolNegativeCount();
    if (n > kStringPointerPoolCapacity - (p - stringPointerPool))
        tempPoolExhausted(TempPoolStringPointer);
    tempPoolState.stringPointerTop = p + n;
    return p;
}

// The state as it was, then every mark set to its pool's top.
TempPoolState tempPoolMark();
// Every top back to its mark.
void tempPoolRelease();
// All eight words overwritten with a state from tempPoolMark.
void tempPoolRestore(TempPoolState saved);
// Every pool and the run-time string buffer rewound to their start.
void tempPoolsReset();
