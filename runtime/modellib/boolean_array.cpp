// Boolean array operations.
#include "boolean_array.h"

#include "array_generic.h"

using Int = std::int32_t;

namespace {

// A new array of A's shape; B must hold at least Count(A) elements.
IntegerArray resultFor(IntegerArray a, IntegerArray b)
{
    // Only element counts are compared, so a longer b or one of another shape is accepted and its
    // surplus elements are ignored.
    if (arrayCount(b) < arrayCount(a)) arraySizeError();
    return arrayCreateLike(a);
}

}  // namespace

IntegerArray booleanArrayAnd(IntegerArray a, IntegerArray b)
{
    IntegerArray r = resultFor(a, b);
    Int n = arrayCount(a);
    // Logical rather than bitwise, so operands 2 and 1 give 1, where 2 & 1 would give 0.
    for (Int i = 0; i < n; ++i) r.data[i] = a.data[i] != 0 && b.data[i] != 0;
    return r;
}

IntegerArray booleanArrayOr(IntegerArray a, IntegerArray b)
{
    IntegerArray r = resultFor(a, b);
    Int n = arrayCount(a);
    for (Int i = 0; i < n; ++i) r.data[i] = a.data[i] != 0 || b.data[i] != 0;
    return r;
}

IntegerArray booleanArrayNot(IntegerArray a)
{
    IntegerArray r = arrayCreateLike(a);
    Int n = arrayCount(a);
    for (Int i = 0; i < n; ++i) r.data[i] = a.data[i] == 0;
    return r;
}

Int booleanArrayWhenEdge(IntegerArray condition, IntegerArray armed, IntegerArray nextArmed,
                         Int eventFlag, Int* changed)
{
    Int n = arrayCount(condition);
    if (arrayCount(armed) < n || arrayCount(nextArmed) < n) arraySizeError();
    Int fired = 0;
    for (Int i = 0; i < n; ++i) {
        // Read before the store, so that nextArmed may be armed itself.
        Int wasArmed = armed.data[i];
        if (condition.data[i] == 0) {
            nextArmed.data[i] = 1;
            // *changed is only ever set here, never cleared, so the caller must initialise it;
            // re-arming without an event leaves it alone.
            if (eventFlag != 0 && wasArmed == 0) *changed = 1;
        } else if (eventFlag != 0 && wasArmed != 0) {
            // With eventFlag 1, condition {1, 1, 0} and armed {1, 0, 1}, element 0 fires and is
            // disarmed, element 1 is left unwritten, and element 2 stays armed; the result is 1.
            fired = 1;
            *changed = 1;
            nextArmed.data[i] = 0;
        }
    }
    return fired;
}
