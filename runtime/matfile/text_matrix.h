// Text matrices: arrays of row texts, such as the rows of a charMatrix, with
// default row names, the search of a row and the index of the rows of one
// text matrix in another. The arrays they return belong to the caller, who
// releases them with amatFreeRows (amatTextIndex's result with free).
#pragma once

#include <cstdint>

#include "amat_records.h"

// n rows named prefix followed by 1 .. n, or null.
char** amatTextGen(const char* prefix, int32_t n);

// Rows from .. to-1 (counted from 0) of rows set to prefix followed by
// from+1 .. to. On failure the whole array (rows below from included) is
// released and the result is null.
char** amatTextGenElem(char** rows, const char* prefix, int32_t from, int32_t to);

// The array resized from oldCount to newCount rows, new rows named as by
// amatTextGenElem. On failure the array given is released with the rows it
// still holds and the result is null. Resized to 0 rows it keeps an array
// of no rows, released like any other.
char** amatTextResize(char** rows, int32_t oldCount, int32_t newCount, const char* prefix);

// Index of the first row of textMatrix that is not null and equals text, or
// -1 (also for a null text).
int32_t amatTextFind(AmatMatrix textMatrix, const char* text);

// For each row of b, its index in a, the search starting after the row found
// last and wrapping around; -1 for a row not found, or with strict set null
// and the message "Name ... is unknown". The result has b.nrow ints.
int32_t* amatTextIndex(AmatMatrix a, AmatMatrix b, int strict);
