// Rings and registries of the delay families.
#include "delay_ring.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"

constinit DelayBuffer delayTable[kDelayCapacity] = {};
constinit int delayCount = -1;
constinit DelayBuffer derivativeTable[kDerivativeCapacity] = {};
constinit int derivativeCount = -1;
constinit int delayFirstPass = 1;
constinit int delayCallPosition = 0;
constinit int delayCallCount = 0;

namespace {

// Two samples of a derivative memory closer than this are one.
constexpr double kSameTime = 1e-11;

// The record index an id names, trunc(id + offset), or -1. The range is
// checked in double first, so a huge or NaN id converts to nothing undefined;
// inside it the conversion to int truncates toward zero as trunc does.
int recordIndex(double id, double offset, int live)
{
    double index = id + offset;
    if (live < 1 || !(index > -1.0 && index < static_cast<double>(live))) return -1;
    return static_cast<int>(index);
}

[[noreturn]] void idFailure(const char* what, double id, double offset, int live)
{
    double shown = std::trunc(id + offset);
    if (live == 0)
        delayFailure("ID (= %.15g) of a %s is used, but no %s is set up\n", shown, what, what);
    delayFailure("ID (= %.15g) of a %s is not in the range 0 .. %d\n", shown, what, live - 1);
}

DelayBuffer& delayTableRecord(double id, double offset, int live)
{
    int index = recordIndex(id, offset, live);
    if (index < 0 || !delayTable[index].times) idFailure("delay", id, offset, live);
    return delayTable[index];
}

[[noreturn]] void tableFull()
{
    delayFailure("The maximum number of delays (= %d) is reached.\nNo more delay memory is "
                 "available\n",
                 kDelayCapacity);
}

}  // namespace

void delayFailure(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    errorTrap(text);
}

namespace {

bool lookupInUse(const DelayBuffer& b)
{
    if (b.lookup < 0 || b.lookup >= b.size) return false;
    int offset = slotOffset(b, b.lookup);
    return offset >= 1 && offset <= slotOffset(b, b.head);
}

}  // namespace

void clampLookup(DelayBuffer& b)
{
    if (!lookupInUse(b)) b.lookup = b.head;
}

void lookupFollowsTail(DelayBuffer& b)
{
    if (!lookupInUse(b)) b.lookup = b.tail == b.head ? b.head : nextSlot(b, b.tail);
}

int delayRingSize(double bufferSize, int minimum)
{
    double size = std::trunc(bufferSize + 0.1);
    if (!(size >= minimum && size <= kMaxRingSize))
        delayFailure("Buffersize(=%g) of a delay is out of range: it must be at least %d and at "
                     "most %d\n",
                     bufferSize, minimum, kMaxRingSize);
    return static_cast<int>(size);
}

void delayRingAllocate(DelayBuffer& b, int size)
{
    auto* storage = static_cast<double*>(std::malloc(2 * sizeof(double) * static_cast<std::size_t>(size)));
    if (!storage)
        delayFailure("Simulator is unfortunately out of memory.\nNo memory for a delay buffer of %d "
                     "samples\n",
                     size);
    std::free(b.times);
    b.times = storage;
    b.values = storage + size;
    b.size = size;
}

void delayRingRelease(DelayBuffer& b)
{
    std::free(b.times);
    b = DelayBuffer{};
}

void delayRingStart(DelayBuffer& b, double anchorTime, double t0, double u0)
{
    b.times[0] = anchorTime;
    b.values[0] = u0;
    b.times[1] = t0;
    b.values[1] = u0;
    for (int k = 2; k < b.size; ++k) {
        b.times[k] = anchorTime;
        b.values[k] = u0;
    }
    b.tail = 0;
    b.lookup = 1;
    b.head = 1;
}

DelayBuffer& delaySetUp(double delayTime, double bufferSize, int minimumSize, double t0, double u0)
{
    if (delayCount >= kDelayCapacity - 1) tableFull();
    if (delayCallCount > 0) delayFamiliesMixed();
    int size = delayRingSize(bufferSize, minimumSize);
    DelayBuffer& b = delayTable[delayCount + 1];
    delayRingAllocate(b, size);
    b.delayTime = delayTime;
    delayRingStart(b, t0 - std::fabs(delayTime) - 1e6, t0, u0);
    ++delayCount;
    return b;
}

[[noreturn]] void delayFamiliesMixed()
{
    delayFailure("A model cannot use identified delays or window buffers together with "
                 "call-order delays.\n");
}

DelayBuffer& delayRecordOf(double id) { return delayTableRecord(id, 0.1, delayCount + 1); }

DelayBuffer& callOrderRecordOf(double id) { return delayTableRecord(id, 0.1, delayCallCount); }

DelayBuffer& callOrderRecordForDerivative(double id)
{
    return delayTableRecord(id, 0.2, delayCallCount);
}

DelayBuffer& delayRecordAt(int id)
{
    int live = delayCount + 1;
    if (id < 0 || id >= live || !delayTable[id].times) idFailure("delay", id, 0.0, live);
    return delayTable[id];
}

DelayBuffer& derivativeRecordOf(double id)
{
    int live = derivativeCount + 1;
    int index = recordIndex(id, 0.2, live);
    if (index < 0 || !derivativeTable[index].times) idFailure("derivative", id, 0.2, live);
    return derivativeTable[index];
}

void delayRingStore(DelayBuffer& b, double time, double u)
{
    if (time <= b.times[b.tail]) {
        // Nothing kept lies before the new sample: a history that starts anew.
        delayRingStart(b, time - std::fabs(b.delayTime) - 1e6, time, u);
        return;
    }
    while (b.head != b.tail && time <= b.times[b.head]) b.head = previousSlot(b, b.head);
    b.head = nextSlot(b, b.head);
    if (b.head == b.tail) {
        b.tail = nextSlot(b, b.tail);
        lookupFollowsTail(b);
    }
    b.times[b.head] = time;
    b.values[b.head] = u;
    clampLookup(b);
}

void delayRingSearch(DelayBuffer& b, double tau)
{
    clampLookup(b);
    if (tau > b.times[b.lookup]) {
        while (b.lookup != b.head && tau > b.times[b.lookup]) b.lookup = nextSlot(b, b.lookup);
    } else {
        while (b.lookup != b.tail && tau <= b.times[b.lookup]) b.lookup = previousSlot(b, b.lookup);
        if (b.lookup != b.head) b.lookup = nextSlot(b, b.lookup);
    }
}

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
