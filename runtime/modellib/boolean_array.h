// Boolean array operations. A Boolean array is an IntegerArray whose
// elements are 0 (false) and 1 (true); these operations read any non-zero
// element as true and write only 0 and 1. Every other operation on Boolean
// arrays is an Integer one (integer_array.h).
//
// The element-wise operations make a new array of A's shape and read
// Count(A) elements of each operand; an operand with fewer is reported
// through errorTrap.
#pragma once

#include <cstdint>

#include "array_core.h"

IntegerArray booleanArrayAnd(IntegerArray a, IntegerArray b);
IntegerArray booleanArrayOr(IntegerArray a, IntegerArray b);
IntegerArray booleanArrayNot(IntegerArray a);

// Rising edges of an array condition in a when-clause. For each element i
// below Count(condition):
//   condition false:  nextArmed[i] := 1, and when eventFlag is set and the
//                     element was not armed, *changed := 1;
//   condition true, eventFlag set and armed[i] set: the element fires:
//                     nextArmed[i] := 0, *changed := 1;
//   otherwise nothing is written.
// Returns 1 when some element fired, else 0. armed and nextArmed must hold
// at least Count(condition) elements (checked before anything is written).
std::int32_t booleanArrayWhenEdge(IntegerArray condition, IntegerArray armed,
                                  IntegerArray nextArmed, std::int32_t eventFlag,
                                  std::int32_t* changed);
