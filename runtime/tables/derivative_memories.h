// Derivative memories: the numerical derivative of a model signal from its
// last samples, held in five-slot rings of the derivative table.
//
// derivativeInit sets a memory up at the start time and value and returns
// its id; the model passes the id to derivativeBlock at every evaluation,
// which stores the sample and returns the difference quotient of the first
// sample at or after the time and the one before it. Samples closer than
// 1e-11 to the newest are not stored; an earlier time drops the later samples
// (the steps an integrator rejects). Ids cross the model interface as
// doubles (trunc(id + 0.2)).
#pragma once

double derivativeInit(double t0, double u0);
double derivativeBlock(double id, double time, double u);
double derivativeStore(double* id, double* time, double* u);
double derivativeQuotient(double* id, double* time);
