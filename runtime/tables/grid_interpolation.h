// Linear interpolation in data that the model passes as arrays: one input on
// an abscissa and an ordinate vector, or any number of inputs on a grid given
// by a dimension vector, a grid vector (the axes one after the other) and a
// value vector (the first input varying slowest). Outside the grid every
// function holds the end value. Failures end the block call through
// errorTrap.
//
// An array comes as a pointer with a row and a column count; a vector has one
// row or one column.
#pragma once

// The interval i (from 0) with x[i] <= u <= x[i+1] of a strictly increasing
// x of n points, for x[0] < u < x[n-1]. A proportional first guess makes the
// search cost a step or two on a nearly uniform grid. Stays in 0 .. n-2 for
// any input.
int findGridInterval(double u, const double* x, int n);

double Interpolate1(double u, const double* x, int xrows, int xcols, const double* y, int yrows,
                    int ycols);
// The value and its derivative along du (0 at and beyond the ends).
void Interpolate1Der(double* value, double* der, double u, const double* x, int xrows, int xcols,
                     const double* y, int yrows, int ycols, double du);

double Interpolate(const double* dims, int drows, int dcols, const double* grid, int grows,
                   int gcols, const double* table, int trows, int tcols, const double* u, int urows,
                   int ucols);
// The value and its derivative along du (one rate per input); an input at or
// beyond an end of its axis contributes nothing to the derivative.
void InterpolateDer(double* value, double* der, const double* dims, int drows, int dcols,
                    const double* grid, int grows, int gcols, const double* table, int trows,
                    int tcols, const double* u, int urows, int ucols, const double* du);
double InterpolateDerOnly(const double* dims, int drows, int dcols, const double* grid, int grows,
                          int gcols, const double* table, int trows, int tcols, const double* u,
                          int urows, int ucols, const double* du);
