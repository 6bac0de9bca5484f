// The level-1 kernels the LU routines and the linear-system solver share, in
// the argument form of BLAS: every argument by address, vectors indexed from
// 1 in the descriptions. They stand below both, so that neither calls into
// the other for them. Their summation orders are part of what they promise,
// which is why they are written here rather than taken from the BLAS the
// distribution ships.
#pragma once

// DDOT's argument form: with both increments 1 the products are summed in
// groups of five from the first element on, then the rest one by one;
// otherwise the strided sum, from element (1 - n)·inc + 1 for a negative
// increment. 0 for n <= 0.
double dotProductUnrolled(const int* n, const double* x, const int* incx, const double* y,
                          const int* incy);

// Σ x(i)·y(i) for i = 1..n in index order, unit stride; 0 for n <= 0.
double dotUnit(const int* n, const double* x, const double* y);

// y(1..n) += alpha·x(1..n), unit stride; nothing at all when alpha is 0.
void axpyUnit(const int* n, const double* alpha, const double* x, double* y);
