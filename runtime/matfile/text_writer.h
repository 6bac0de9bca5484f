// Writers of the text matrix format: whole matrices of each type, with an
// optional comment line before and comments after each row, and the text
// layout of a matrix written row by row, whose declaration is brought up to
// date in the file after every row.
//
// Each returns 0, or 1 with the description in messageBuffer; what was
// written before a failure stays in the stream.
#pragma once

#include <cstdint>

#include "amat_records.h"

// Numeric matrices, elements column-major. comment (or null) is written as it
// stands on a line before the declaration; rowComments (nrow texts, or null)
// follow the numbers of each row, after indent - 1 blanks and "# " when indent
// is greater than 0.
int amatTextPutInt(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                   const int32_t* data, const char* comment, char* const* rowComments, int indent);
int amatTextPutFloat(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     const float* data, const char* comment, char* const* rowComments, int indent);
int amatTextPutDouble(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                      const double* data, const char* comment, char* const* rowComments,
                      int indent);
// A doubleRowMatrix, written as a "double" matrix.
int amatTextPutDoubleRows(AmatOutput* out, AmatMatrix matrix, const char* comment,
                          char* const* rowComments, int indent);
// A char matrix: ncol 0 declares the longest row; rows are written whole.
int amatTextPutChars(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     char* const* rows, const char* comment);

// Row-wise layout, on the row-wise state of out (rowName, rowType, rowLength,
// rowsWritten, rowPosition). The header declares 0 rows with a blank before
// "(", so the matrix is unreadable until the first rewrite of its dimensions.
int amatTextPutRheader(AmatOutput* out);
int amatTextPutRdims(AmatOutput* out);
int amatTextPutRfloat(AmatOutput* out, const float* row);
int amatTextPutRdouble(AmatOutput* out, const double* row);
