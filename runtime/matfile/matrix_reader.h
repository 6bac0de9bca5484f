// The reader core: one read of a named matrix from an open input, whatever
// its file format. Read a header, check it against what the caller requires,
// choose the element type, provide storage, read the data.
#pragma once

#include <cstdio>

#include "amat_records.h"

// 0 when in is open for reading; otherwise AmatReadError with "Matrix file is
// not open for reading.\n" in messageBuffer, and nothing else touched. Every
// read entry point asks first: a closed input (amatClose, a failed amatOpen)
// or one never opened (zeroed) has no stream.
int amatCheckOpen(const AmatInput* in);

// Reads the next matrix of in into m (see AmatMatrix for the requirements).
// forcedRealType (0, realMatrix or doubleMatrix) applies when m->type is 0: a
// float or double matrix on file is then delivered as that type. A saved
// position makes a resumed read of a doubleRowMatrix that grows on file (the
// stream stands at the matrix's header; the rows from m->rowsRead on are read
// from the position). strip concerns char matrices of binary files: 1 strips
// trailing white space, 0 trailing NULs. Returns an AmatReadStatus (0, 2, 3 or
// 4); on failure m is unchanged (a resumed read may have grown its row array)
// and nothing this read allocated is kept. An input that is not open gives 4
// (amatCheckOpen).
int amatGetMatrixCore(AmatInput* in, AmatMatrix* m, int forcedRealType, const std::fpos_t* position,
                      int strip);

// amatGetMatrixCore without a position, strip 1.
int amatGetMatrixReal(AmatInput* in, AmatMatrix* m, int forcedRealType);

// amatGetMatrixCore with a position, strip 1.
int amatGetMatrixResume(AmatInput* in, AmatMatrix* m, int forcedRealType,
                        const std::fpos_t* position);

// Reads the next header and leaves it pending for the next read of in. The
// result is the name on file, which the caller owns, or null; *endFlag is 1
// at the end of the file and 0 otherwise (also for an input that is not open,
// amatCheckOpen). A header still pending is discarded with its matrix's data,
// so that the result is the next matrix's name; a file that ends inside
// those data gives null with the status and text a read ending there gives.
char* amatGetName(AmatInput* in, int* endFlag);

// Checks a header read from in against a requirement: 0, AmatNoElements,
// AmatNotAsRequired or AmatReadError.
int amatCheckHeader(AmatInput* in, const AmatMatrix* header, AmatMatrix requirement);

// Reads the elements of a binary matrix into the storage of header, by the
// element type on file (1 integer, 2 float, 3 double, 4 char).
int amatBinReadData(AmatInput* in, AmatMatrix* header, int typeOnFile, int precision, int strip);
