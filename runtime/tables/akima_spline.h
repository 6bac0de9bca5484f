// Akima's local cubic splines on a table: the 1-D spline of one ordinate
// column, and the bivariate method on a rectangular grid (H. Akima, 1974).
// Both are computed for the one interval or cell needed, from at most six
// abscissae in each direction, and continue beyond the abscissae through a
// cubic on a virtual interval or cell of the length of the interval next to
// the edge one.
#pragma once

// The cubic c0 + c1 t + c2 t^2 + c3 t^3, t = u - x0, that the 1-D spline uses
// on interval index i of column `column`: [x(i-1), x(i)] for 2 <= i <= nrow,
// the virtual interval before x(1) for i < 2 and beyond x(nrow) for i > nrow.
// Returns x0. Value and slope are continuous at every abscissa. Abscissae
// that coincide (a step in a time table) end the spline there: a
// zero-length neighbour counts as a table end, and a zero-length interval
// itself gives the constant value after the step.
double qrvTableSplineCoefficients(double c[4], const double* data, int interval, int column,
                                  int colWise, int nrow, int ncol);

// The bivariate spline of a 2-D table at (u1, u2) in the cell that the row
// and column indices give (2: before the first abscissa, nrow + 1 or
// ncol + 1: beyond the last, otherwise [X(i-1), X(i)] x [Y(j-1), Y(j)]).
// With derivFlag 0 the result is the value, otherwise the derivative along
// (du1, du2). Fewer than two abscissae in a direction end the block call.
// Returns 0.
int qrvTableSpline2D(int row, double u1, int column, double u2, const double* data, int nrow,
                     int ncol, int colWise, double* result, int derivFlag, double du1, double du2);
