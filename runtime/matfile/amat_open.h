// Opening a matrix file for reading: a text file is told from a binary one
// by its first character ("#"), and the class matrix, the first matrix of a
// file that has one, is checked; then the matrices are read in their order.
#pragma once

#include "amat_records.h"

// Results of amatOpen.
enum AmatOpenResult : int {
    AmatOpened = 0,         // the next read gives the first matrix after the class matrix
    AmatClassNotChar = 1,   // the first matrix is not a char matrix
    AmatClassWrong = 2,     // not named "class" or "Aclass", or another class name
    AmatVersionWrong = 3,   // another version
    AmatOpenEndOfFile = 4,  // the file ends after "#" or before a complete class matrix
    AmatOpenFailed = 5,     // anything else
};

// className "NoClass": the file has no class matrix, or it is not examined.
// A null className is refused (AmatClassWrong); a null version accepts any.
// After a non-zero result in is closed.
int amatOpen(const char* fileName, const char* className, const char* version, AmatInput* in);

// Closes an open input and releases its texts and class matrix; a closed
// input is left alone.
void amatClose(AmatInput* in);

// Reads the next matrix (amatGetMatrixReal with no forced type).
int amatGetMatrix(AmatInput* in, AmatMatrix* m);

// Rows 1, 2 and 3 of the class matrix, handed over to the caller, who
// releases them: the class matrix keeps a null row in their place. Null
// without a class matrix, or once taken.
char* amatTakeClassName(AmatInput* in);
char* amatTakeVersion(AmatInput* in);
char* amatTakeDescription(AmatInput* in);
