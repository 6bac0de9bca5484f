// Reading one named matrix of a matrix file (text or MAT level 4) into a
// model's Real, Integer or String array or scalar. The arrays come from the
// temporary pools and are row-major; the file's matrices are column-major.
//
// The readers report nothing: a file that does not open, a read that fails
// (the end of the file included) and a name that is not on file leave the
// library's text in messageBuffer and give an empty result (sizes 0, or zeros
// for the sized reader, 0 or "" for the scalars). A matrix too large for the
// pools is reported through errorTrap by the pools, after the file has been
// closed and the matrix released.
#pragma once

#include <cstdint>

#include "modellib/array_core.h"

// An r x c array: element (i, j) of the file's matrix where the matrix has
// one and it is numeric, 0 elsewhere.
RealArray realArrayReadMatrixSized(const char* fileName, const char* matrixName, std::int32_t r,
                                   std::int32_t c);

// (nrow, ncol) of the matrix on file, whatever its type; (0, 0) when absent.
IntegerArray readMatrixSize(const char* fileName, const char* matrixName);

// The matrix as nrow x ncol doubles (zeros for a char matrix), or with
// vectorFlag 1 as a vector of nrow * ncol.
RealArray realArrayReadMatrix(const char* fileName, const char* matrixName,
                              std::int32_t vectorFlag);

// The matrix as nrow x ncol integers; only an integer matrix on file gives its
// values, any other type zeros. With vectorFlag 1 a vector.
IntegerArray integerArrayReadMatrix(const char* fileName, const char* matrixName,
                                    std::int32_t vectorFlag);

// The rows of a char matrix as nrow texts, with the trailing blanks of binary
// rows kept (only trailing NULs go); a null row is an empty text. A matrix of
// another type counts as absent. With vectorFlag 1 a vector view. The texts
// are heap storage that nothing releases (a deliberate leak, on the
// LeakSanitizer suppression list).
StringArray stringArrayReadVector(const char* fileName, const char* matrixName,
                                  std::int32_t vectorFlag);

// The first element of the readers above (0, 0 or "" when there is none).
double realReadScalar(const char* fileName, const char* matrixName);
std::int32_t integerReadScalar(const char* fileName, const char* matrixName);
const char* stringReadScalar(const char* fileName, const char* matrixName);
