// The rings behind every delay, derivative memory and window buffer, and the
// registries that hold them. Shared by the delay families; models use the
// routines of delay_buffers.h, derivative_memories.h, window_buffers.h and
// call_order_delays.h instead.
//
// A ring's slots are 0 .. size-1 and wrap. The samples in use run from tail
// forward to head, their abscissae increasing; a derivative memory keeps no
// tail and overwrites its slots in turn. Every walk over a ring in these files
// is bounded by the ring, whatever it holds, so no input can make a search run
// on or leave the storage.
#pragma once

struct DelayBuffer {
    double* times;   // abscissae of the samples (times, or positions of a window)
    double* values;  // second half of the one allocation of 2 * size doubles
    double delayTime;
    int size;
    int tail;
    int lookup;  // where the last search ended; the next one starts there
    int head;
};

inline constexpr int kDelayCapacity = 2000;       // records of the delay table
inline constexpr int kDerivativeCapacity = 2000;  // records of the derivative table
inline constexpr int kCallOrderCapacity = 1000;   // call-order records ("maxid")
inline constexpr int kDerivativeRingSize = 5;
// The largest ring: indices and the allocation size stay far inside int and
// size_t.
inline constexpr int kMaxRingSize = 1 << 28;

// Static registries, alive from load to unload.
extern DelayBuffer delayTable[kDelayCapacity];
extern int delayCount;  // last id handed out by delayInit; -1 when none
extern DelayBuffer derivativeTable[kDerivativeCapacity];
extern int derivativeCount;
// Call-order state: the allocation pass is open while delayFirstPass > 0.
extern int delayFirstPass;
extern int delayCallPosition;
extern int delayCallCount;

inline int nextSlot(const DelayBuffer& b, int slot) { return slot + 1 == b.size ? 0 : slot + 1; }
inline int previousSlot(const DelayBuffer& b, int slot) { return slot == 0 ? b.size - 1 : slot - 1; }
// Steps from the tail forward to slot.
inline int slotOffset(const DelayBuffer& b, int slot)
{
    return slot >= b.tail ? slot - b.tail : slot + b.size - b.tail;
}

// Where lookup goes when the slot it points at was dropped: to the new head
// (clampLookup), or after a drop at the tail end to the slot after the new
// tail. Either moves it into tail+1 .. head only when it lies outside, so a
// search starting there meets only samples in use.
void clampLookup(DelayBuffer& b);
void lookupFollowsTail(DelayBuffer& b);

// Reports a failure through errorTrap, formatted into a buffer of its own.
[[noreturn]] void delayFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The ring size that bufferSize names (trunc(bufferSize + 0.1)); a size below
// minimum, above kMaxRingSize or not a number fails with the size text.
int delayRingSize(double bufferSize, int minimum);
// Storage for size samples; a failed allocation fails with the out-of-memory
// text and leaves the record as it was.
void delayRingAllocate(DelayBuffer& b, int size);
void delayRingRelease(DelayBuffer& b);
// Two samples (anchorTime, u0) and (t0, u0), tail 0, head and lookup 1; the
// slots beyond hold the anchor sample too.
void delayRingStart(DelayBuffer& b, double anchorTime, double t0, double u0);

// Takes the next record of the delay table for an identified delay or window
// buffer (size from bufferSize, at least minimumSize) with its start history.
// A full table, a bad size, call-order records in the table or a failed
// allocation fail, and no id is taken.
DelayBuffer& delaySetUp(double delayTime, double bufferSize, int minimumSize, double t0, double u0);
// The delay table serves identified delays and window buffers, or call-order
// delays, never both in one model.
[[noreturn]] void delayFamiliesMixed();

// The delay-table record an id names (trunc(id + 0.1)): one of the identified
// delays and window buffers set up. Any other id fails with the id text.
DelayBuffer& delayRecordOf(double id);
// The same among the call-order records, for the call-order routines that
// take an id: trunc(id + 0.1) for delays, trunc(id + 0.2) for derivatives.
DelayBuffer& callOrderRecordOf(double id);
DelayBuffer& callOrderRecordForDerivative(double id);
// Same for the derivative table (trunc(id + 0.2)).
DelayBuffer& derivativeRecordOf(double id);
// The delay-table record of a window buffer's id, which crosses the model
// interface as an int.
DelayBuffer& delayRecordAt(int id);

// The time-ordered store of delays: samples at or after time are dropped, the
// oldest goes when the ring is full. A store at or before the oldest sample
// restarts the history at (time, u) as delayInit would.
void delayRingStore(DelayBuffer& b, double time, double u);
// Moves lookup so that times[slot before lookup] <= tau <= times[lookup], for
// a tau inside the samples in use.
void delayRingSearch(DelayBuffer& b, double tau);

// The derivative memory's store and difference quotient, for derivative
// records and for call-order records of the delay table alike.
void derivativeRingStart(DelayBuffer& b, double t0, double u0);
void derivativeRingStore(DelayBuffer& b, double time, double u);
double derivativeRingQuotient(DelayBuffer& b, double time);
