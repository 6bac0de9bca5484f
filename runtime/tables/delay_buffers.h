// Identified delays: a model signal delayed by a given time, by linear
// interpolation in its sampled history.
//
// delayInit sets a delay up with its start history (the start value from
// long before t0 on) and returns its id; the model passes the id to
// delayBlock at every evaluation, which stores (time, u) and returns the
// history at time - delayTime. A store earlier than the newest sample drops
// every sample at or after its time (the steps an integrator rejects); a full
// ring drops its oldest sample. A lookup before the oldest sample kept fails
// (the ring is too small for the delay); one beyond the newest extrapolates
// the two newest samples. Ids cross the model interface as doubles
// (trunc(id + 0.1)); sizes too (trunc(bufferSize + 0.1), at least 2).
//
// The routines taking pointers take every argument by reference, as
// translated model code calls them.
#pragma once

double delayInit(double delayTime, double bufferSize, double t0, double u0);
double delayBlock(double id, double delayTime, double time, double u);
double delayStore(double* id, double* time, double* u);
double delayLookup(double* id, double* delayTime, double* time);
