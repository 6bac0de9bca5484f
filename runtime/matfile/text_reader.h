// The reader of the text matrix format.
//
// A file begins "#1". Before each declaration and each number white space is
// passed over, and "#" starts a comment through the end of its line. A matrix
// begins with a declaration line "<type> <name>(<nrow>,<ncol>)", type one of
// int, float, double, char; a numeric matrix follows with its nrow * ncol
// numbers row after row; a char matrix with exactly nrow lines taken as they
// stand. A "\r\n" line end reads as one "\n".
#pragma once

#include "amat_records.h"

// Passes over white space and comments: 0 at the next other character,
// AmatEndOfFile at the end of the file, AmatReadError on a read error.
int amatTextSkip(AmatInput* in);

// Reads a declaration into header (nrow, ncol, type and, without a required
// name in header->name, an allocated copy of the name). nameBuffer holds
// maxNameLength + 1 characters. Returns 0, 2, 3 or 4.
int amatTextReadHeader(AmatInput* in, AmatMatrix* header, char* nameBuffer, int maxNameLength);

// Reads the elements of the matrix declared in header into its storage, by
// its (chosen) type. Returns 0 or 4.
int amatTextReadData(AmatInput* in, AmatMatrix* header);
int amatTextReadNumbers(AmatInput* in, AmatMatrix* header);
int amatTextReadChars(AmatInput* in, AmatMatrix* header);

// Passes over the data of the matrix declared in header (type and
// dimensions as on file, which must not be negative): nrow lines of a char
// matrix, nrow * ncol numbers otherwise. Returns 0, or 4 with the text that
// a read of the matrix would give where the data end.
int amatTextSkipData(AmatInput* in, const AmatMatrix* header);
