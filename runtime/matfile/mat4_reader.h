// The MAT level-4 read side that the reader core calls for a binaryFormat
// input. h is the input's header record.
//
// What the core relies on:
// - amatBinReadHeader compares a required name (h->name not null) and gives
//   AmatNotAsRequired on a difference; without one it allocates the name on
//   file into h->name, and only on success: after a non-zero status h->name is
//   as it was given. It sets h->nrow, h->ncol and h->type (the type on file,
//   1 to 4) and hands out the precision digit.
// - The data readers fill the storage that the core has allocated for h->type
//   (the chosen type) and bounded by the bytes the file still holds. A char
//   matrix comes with an array of nrow null row pointers; the reader sets
//   h->ncol to the longest row kept, and on failure leaves every row it
//   released null.
#pragma once

#include "amat_records.h"

int amatBinReadHeader(AmatInput* in, AmatMatrix* h, char* nameBuffer, int maxNameLength,
                      int* precision);
int amatBinReadInt(AmatInput* in, AmatMatrix* h);
int amatBinReadFloat(AmatInput* in, AmatMatrix* h);
int amatBinReadDouble(AmatInput* in, AmatMatrix* h);
int amatBinReadChars(AmatInput* in, AmatMatrix* h, int precision, int strip);

// Passes over the elements of the record whose header h holds (type on file
// 1 to 4, dimensions not negative, precision digit as read), bounded by the
// bytes the file still holds. Returns 0, or 4 with the text that a read of
// the record would give where its data end.
int amatBinSkipData(AmatInput* in, const AmatMatrix* h, int precision);
