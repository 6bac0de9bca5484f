// Window buffers.
#include "window_buffers.h"

#include <cmath>

#include "delay_ring.h"

namespace {

// Keeps a moving profile in a ring of samples whose positions do not decrease from tail to head. A
// read searches from the slot the last read found and interpolates; a write adds, replaces or
// drops samples at one end. They share lookup, the right sample of a pair, which must therefore
// stay after tail and not pass head.
DelayBuffer& windowOf(int id) { return delayRecordAt(id); }

// The profile at x between the samples at the slot before i and at i; beyond
// the samples it holds the end values.
double profileAt(const DelayBuffer& b, int i, double x)
{
    int p = previousSlot(b, i);
    // Two samples at one position form a jump. These two tests then catch x on either side, so the
    // division is not reached with a zero width.
    if (x <= b.times[p]) return b.values[p];
    if (x >= b.times[i]) return b.values[i];
    return (b.values[i] - b.values[p]) * (x - b.times[p]) / (b.times[i] - b.times[p]) + b.values[p];
}

// The window [position, position + 1] held flat at value: two samples.
void restartFlat(DelayBuffer& b, double position, double value)
{
    b.head = nextSlot(b, b.tail);
    b.times[b.tail] = position;
    b.values[b.tail] = value;
    b.times[b.head] = position + 1.0;
    b.values[b.head] = value;
    b.lookup = b.head;
}

void writeRightEnd(DelayBuffer& b, double x, double value)
{
    const double spacing = 0.7 / b.size;
    if (x >= b.times[b.head]) {
        // The distance is taken from the sample before the head, not from the head. At size 100
        // the spacing is 0.007: after samples at 0.990 and 1.000, x = 1.002 takes a new slot,
        // 1.005 overwrites it, and 1.008 takes the next.
        if (std::fabs(b.times[previousSlot(b, b.head)] - x) >= spacing) {
            b.head = nextSlot(b, b.head);
            if (b.head == b.tail) {
                b.tail = nextSlot(b, b.tail);
                lookupFollowsTail(b);
            }
        }
    } else {
        // Stops at the sample after tail, so two samples remain. With 0, 0.5, 0.9, 1.0 and x = 0.7
        // the head steps back to 0.9, which 0.7 then overwrites.
        while (previousSlot(b, b.head) != b.tail && x < b.times[previousSlot(b, b.head)])
            b.head = previousSlot(b, b.head);
        if (x < b.times[b.tail]) {
            // The new right end lies before the whole profile.
            restartFlat(b, x - 1.0, value);
            return;
        }
    }
    b.times[b.head] = x;
    b.values[b.head] = value;
    clampLookup(b);
}

void writeLeftEnd(DelayBuffer& b, double x, double value)
{
    const double spacing = 0.7 / b.size;
    if (x <= b.times[b.tail]) {
        if (std::fabs(b.times[nextSlot(b, b.tail)] - x) >= spacing) {
            b.tail = previousSlot(b, b.tail);
            if (b.tail == b.head) {
                b.head = previousSlot(b, b.head);
                clampLookup(b);
            }
        }
    } else {
        while (nextSlot(b, b.tail) != b.head && b.times[nextSlot(b, b.tail)] < x)
            b.tail = nextSlot(b, b.tail);
        if (x > b.times[b.head]) {
            // The new left end lies beyond the whole profile.
            restartFlat(b, x, value);
            return;
        }
        lookupFollowsTail(b);
    }
    b.times[b.tail] = x;
    b.values[b.tail] = value;
}

}  // namespace

int delayInitWindow(double bufferSize, double x0, double u0)
{
    DelayBuffer& b = delaySetUp(1.0, bufferSize, 4, x0 + 1.0, u0);
    const int n = b.size / 10;
    b.times[0] = x0;
    b.times[1] = x0 + 1e-9;
    // Size 100 gives ten inner points, x0 + 0.05 to x0 + 0.95; size 4 gives none, and the four end
    // samples just fill the buffer.
    for (int i = 0; i < n; ++i) b.times[2 + i] = x0 + (i + 0.5) / n;
    // Confines a first write at x0 + 1 to the end: only the last 1e-9 of the profile bends towards
    // the new value, the rest stays u0.
    b.times[n + 2] = x0 + 1.0 - 1e-9;
    b.times[n + 3] = x0 + 1.0;
    for (int k = 0; k <= n + 3; ++k) b.values[k] = u0;
    b.tail = 0;
    b.lookup = 1;
    b.head = n + 3;
    return delayCount;
}

void delayRead(double inLeft, double inRight, double position, int direction, int id,
               double* outLeft, double* outRight)
{
    DelayBuffer& b = windowOf(id);
    clampLookup(b);
    int i = b.lookup;
    if (direction == 0) {
        const double x = position;
        while (b.times[i] <= x && i != b.head) i = nextSlot(b, i);
        while (previousSlot(b, i) != b.tail && b.times[previousSlot(b, i)] >= x) i = previousSlot(b, i);
        b.lookup = i;
        *outRight = inRight;
        *outLeft = profileAt(b, i, x);
    } else {
        const double x = position + 1.0;
        while (x > b.times[i] && i != b.head) i = nextSlot(b, i);
        while (previousSlot(b, i) != b.tail && x < b.times[previousSlot(b, i)]) i = previousSlot(b, i);
        b.lookup = i;
        *outLeft = inLeft;
        *outRight = profileAt(b, i, x);
    }
}

void delayWrite(double inLeft, double inRight, double position, int direction, int id)
{
    DelayBuffer& b = windowOf(id);
    if (direction == 0)
        writeRightEnd(b, position + 1.0, inRight);
    else
        writeLeftEnd(b, position, inLeft);
}

void delayReadWrite(double inLeft, double inRight, double position, int direction, int id,
                    double* outLeft, double* outRight)
{
    // Reading first keeps the new input out of this call's output. If position drops from 0 to -3
    // with direction 0, the write restarts the profile, and a read after it would return inRight
    // at once.
    delayRead(inLeft, inRight, position, direction, id, outLeft, outRight);
    delayWrite(inLeft, inRight, position, direction, id);
}
