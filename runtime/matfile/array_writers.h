// Writing a model's variables and arrays into a binary matrix file (MAT
// level 4, standard layout, no class matrix). Row-major arrays are written
// column-major through scratch copies in the temporary pools, which are
// restored afterwards.
#pragma once

#include <cstdint>

#include "amat_records.h"
#include "modellib/array_core.h"

// Writes count variables into a new file. After the count, one group per
// variable: its name (const char*), its kind (int: integerMatrix, doubleMatrix
// or charMatrix), an array flag (int: 0 scalar) and the value: a double, an
// int or a const char* for a scalar, or the RealArray, IntegerArray or
// StringArray record for an array. An array is written as its first two
// sizes (1 for a size it lacks); a String array as the texts of its first
// column, padded with blanks, a String scalar padded with NULs. A group of
// another kind ends the writing there: the size of its value is unknown, so
// no later group can be read. Failures are silent: a file that does not open
// writes nothing, a failed matrix leaves its text in messageBuffer and the
// next group follows.
void writeMatrixVariables(const char* fileName, int count, ...);

// Writes a as the double matrix matrixName, its first size by its second (1
// for a size it lacks), into a new file of its own. 1 written, 0 failed
// (messageBuffer says why).
int realArrayWriteMatrix(const char* fileName, const char* matrixName, RealArray a);
