// Writing a matrix row by row, in text and binary files: its dimensions are
// rewritten in place and the stream flushed after every row, so the file on
// disk is complete and readable up to the last row appended, also while it
// grows and after the writing process stopped. A process killed between a
// row and the rewrite of the count leaves that row (or part of it) after the
// counted ones: a reader that takes the count as it stands, and reads no
// matrix after a row-wise one that is the file's last, still finds every
// counted row.
//
// Needs a named file opened with bstruct binTrans. One row-wise matrix at a
// time per output; other matrices may be written before and after it.
// Every operation returns 0, or 1 with the description in messageBuffer.
#pragma once

#include "amat_records.h"

// Begins matrix name of rowLength values per row; rowType realMatrix or
// doubleMatrix (doubleRowMatrix is taken as doubleMatrix).
int amatPutRinit(AmatOutput* out, const char* name, int rowLength, int rowType);
// Appends a row: floats to a realMatrix, doubles to a doubleMatrix.
int amatPutRfloat(AmatOutput* out, const float* row);
int amatPutRdouble(AmatOutput* out, const double* row);
// Finishes the row-wise matrix; the file stays open.
int amatPutRclose(AmatOutput* out);
