// Guarded Euclidean norms of the nonlinear solver: a vector holding an
// element that is not finite has the largest double as its norm, so that a
// failed evaluation can never pass for a small residual.
#pragma once

// The norm of x[0..n-1], of n elements of x taken every incx, and the same
// with DNRM2's arguments by address. n <= 0 or incx <= 0 gives 0.
double guardedNorm2(int n, const double* x);
double guardedNorm2Strided(int n, const double* x, int incx);
double guardedDnrm2(const int* n, const double* x, const int* incx);
