// Reading a whole matrix file into a list of expected matrices, with
// presence and dimension cross-checks, and the conveniences that open, read
// and close.
#pragma once

#include "amat_records.h"

// Reads every matrix of the open input into the item that names it. Every
// matrix on file must be one of the items. Returns 0, 4 (a header that
// cannot be read) or 5 (anything else, a matrix cut short by the end of the
// file among them);
// the input is closed on every path. What was read stays in the items'
// records (read set) for the caller to release. An input that is not open
// gives 4 with the list untouched (amatCheckOpen).
int amatReadAll(AmatInput* in, AmatReadAllItem* items, int count);

// amatOpen's non-zero result, or amatReadAll's.
int amatReadFile(const char* fileName, const char* className, const char* version,
                 AmatReadAllItem* items, int count);

// The first matrix of a file, whatever its name: 0 read, 1 the file did not
// open, 2 the matrix was not read.
int amatReadFirst(const char* fileName, AmatMatrix* m);
