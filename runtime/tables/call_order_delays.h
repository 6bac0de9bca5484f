// Call-order delays and derivatives: the same services without ids. Each call
// is bound to its position in the model's evaluation order: during the
// allocation pass (from load, or from delayFreeByOrder, to the end of the
// first initial call) every call takes the next record of the delay table;
// afterwards the calls take the records in the order they were allocated,
// the position wrapping after the last. So a model that makes the same calls
// in the same order in every evaluation finds its own records again. At most
// 1000 records; a derivative is a record of 5 slots.
//
// The history is anchored at time 0 with the start value; lookups before it
// or beyond the newest sample hold the end value, with a warning on standard
// output when the time looked up lies before the oldest sample but after 0,
// or beyond the newest. The records stay allocated for the life of the
// library: only delayFreeByOrder releases them and reopens the allocation
// pass (the block calls delayFreeAll and delayNewPass, never it).
#pragma once

double delayByOrder(double delayTime, double time, double u, double bufferSize);
double derivativeByOrder(double time, double u);
double delayAllocByOrder(double delayTime, double bufferSize, double u0);
double delayStoreByOrder(double* id, double* time, double* u);
double delayLookupByOrder(double* id, double* time);
double derivativeStoreByOrder(double* id, double* time, double* u);
double derivativeQuotientByOrder(double* id, double* time);
void delayFreeByOrder();
