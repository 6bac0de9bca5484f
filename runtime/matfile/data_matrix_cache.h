// The data-file matrix cache: a model names a matrix as "file/matrix" (or the
// matrix alone, in the default data file "kxdata.mat"), and the cache loads
// the whole file once and hands out the cached record. Also the model's plain
// double arrays read from and written to data files through it.
//
// Every failure goes to errorTrap with the cache's own text and does not
// return. Before it is raised, the file being read is closed and the record
// being filled is released, so no handle or partial record stays behind.
//
// Deliberate leaks: the cache keeps every matrix it read, with its name, its
// elements and a copy of its file name, for the life of the process; nothing
// removes an entry. The LeakSanitizer suppression list names them.
#pragma once

#include "amat_records.h"

constexpr int DataMatrixCacheCapacity = 1000;

// Absent from the cache (lookupDataMatrix).
constexpr int DataMatrixAbsent = -2;

struct DataMatrixCache {
    AmatMatrix* matrices[DataMatrixCacheCapacity];  // in the order read; an index stays for good
    char* fileNames[DataMatrixCacheCapacity];       // the file each matrix came from
    int count;
    int setupNeeded;  // 1 at load, 0 after initDataMatrixCache
};

extern DataMatrixCache dataMatrixCache;

// What higher layers derive from cached matrices and key by cache index (the
// 2-D data tables of the grid interpolation) is cleared through this hook by
// the one-time set-up. It is defined where that storage lives, in
// runtime/tables.
using DataMatrixCacheHook = void (*)();
extern const DataMatrixCacheHook dataMatrixCacheClearDerived;

// The one-time set-up; later calls do nothing.
void initDataMatrixCache();

// The cached matrix named by argument: the text after its last "/" is the
// matrix name and the text before it the file name; without a "/" the file
// is "kxdata.mat". A pair not cached yet makes its file be loaded (again).
// The record is shared: the caller must neither change nor release it.
// Returns the cache index; a missing file or matrix, or one of another type
// than requiredType, goes to errorTrap. Needs the set-up.
int findDataMatrix(const char* argument, int requiredType, AmatMatrix** matrix);

// The first cached matrix of that name and file: its index, with *matrix set;
// DataMatrixAbsent when none. One of another type than requiredType goes to
// errorTrap. Needs the set-up.
int lookupDataMatrix(const char* fileName, const char* matrixName, int requiredType,
                     AmatMatrix** matrix);

// Appends every matrix of the file to the cache: 0, or 1 when the file does
// not open. A read error, a full cache or no memory go to errorTrap; the
// matrices stored before stay cached. Needs the set-up.
int loadDataFile(const char* fileName);

// Copies the cached double matrix named by argument (see findDataMatrix)
// into array, row-major nrow x ncol; the matrix must have exactly those
// dimensions. Returns 1.
double readDataMatrix(const char* argument, double* array, int nrow, int ncol);

// Writes array, row-major nrow x ncol, as the double matrix `name` into the
// binary file "<name>.mat" (MAT level 4, no class matrix). Returns 1.
double writeDataMatrix(const char* name, const double* array, int nrow, int ncol);
