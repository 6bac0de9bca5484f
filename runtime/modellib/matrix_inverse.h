// The inverse of a square Real matrix, through the linear-system solver.
#pragma once

#include "array_core.h"

// A new n × n array (from the pools) holding the inverse of the n × n array
// a, which is left unchanged. The matrix is factorised once, with rows and
// columns equilibrated and the rank-revealing factorisation, so a singular a
// gets minimum-norm answers row by row, with the solver's own report when
// they do not solve the system. An array that is not a square matrix is
// reported through errorTrap; 0 × 0 gives the empty result.
RealArray realArrayInverse(RealArray a);
