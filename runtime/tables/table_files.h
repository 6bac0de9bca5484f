// The table-file cache: every matrix of each table file that a registration
// names, read once per initialisation and kept until the next reset. Files
// are told apart by their names without regard to case; matrices inside a
// file by their exact names.
#pragma once

#include "matfile/amat_records.h"

struct TableMatrixNode {
    TableMatrixNode* next;
    AmatMatrix matrix;
};

struct TableFileNode {
    char* fileName;  // a copy of the name first given
    TableFileNode* next;
    TableMatrixNode* matrices;  // in the order of the file
};

// The files in the order in which they were first named.
extern TableFileNode* tableFileList;

// The cache node of a file, reading the file when it is not cached yet
// (printing its loading line). errorFlag is set to 0; a file that cannot be
// opened or read ends the block call, with the matrices read so far kept.
TableFileNode* qrvTableLoadFile(const char* fileName, int* errorFlag);

// Compares two file names letter by letter in upper case: -1, 0 (equal) or 1.
int qrvTableFileNameEqual(const char* a, const char* b);

// The cached matrix of that name (exact); another type than required, or no
// such matrix, ends the block call.
AmatMatrix* qrvTableFindMatrix(TableFileNode* node, const char* name, int requiredType);

// Releases every node, matrix and name of the cache and leaves it empty.
void tableFilesRelease();
