// Writers of MAT level-4 records, in the layout of the output's bstruct:
// binNormal as every MAT level-4 reader expects (mrows = nrow, column after
// column), binTrans transposed (mrows = ncol, ncols = nrow, row after row).
//
// Each returns 0, or 1 with "Error when writing matrix ..." in messageBuffer;
// what was written before a failure stays in the stream.
#pragma once

#include <cstdint>

#include "amat_records.h"

// Numeric matrices, elements column-major: codes 20, 10 and 0.
int amatBinPutInt(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                  const int32_t* data);
int amatBinPutFloat(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                    const float* data);
int amatBinPutDouble(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     const double* data);
// A doubleRowMatrix (nrow row pointers of ncol doubles), written as code 0.
int amatBinPutDoubleRows(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                         AmatMatrix matrix);
// A char matrix (code 51) as wide as its longest row, each row padded with
// pad; a null row, or a null row array, is empty. ncol serves messages only.
int amatBinPutChars(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                    char* const* rows, char pad);

// The header of a matrix written row by row (out's row-wise state), and its
// rewrite in place with the rows written so far.
int amatBinPutRheader(AmatOutput* out);
int amatBinPutRdims(AmatOutput* out);
