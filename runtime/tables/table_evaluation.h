// Evaluation of registered 1-D and 2-D tables by id: the value, or the
// derivative along given rates of change of the inputs. A linear table
// extrapolates its edge interval (edge cell); a spline table (Akima)
// continues through a cubic on a virtual interval (cell) beyond each end.
// Each evaluation starts its interval search where the last one of the same
// table ended. id and column are rounded to the nearest integer.
#pragma once

double qrvTableValue1D(double id, double column, double u);
double qrvTableDer1D(double id, double column, double u, double du);
double qrvTableValue2D(double id, double u1, double u2);
double qrvTableDer2D(double id, double u1, double u2, double du1, double du2);
