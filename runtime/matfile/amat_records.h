// Named matrices and the records of the matrix-file library: the matrix
// record, the open input and output, the items of the list readers and
// writers, and the operations that make, fill and release matrix records.
//
// Ownership is malloc/free throughout: amatMatrixFree releases the name and the
// storage of a record whoever allocated them, so both must come from malloc.
#pragma once

#include <cstdint>
#include <cstdio>

#include "message_buffer.h"

// Element type of a matrix (the type field).
enum AmatMatrixType : int32_t {
    voidMatrix = 0,       // not given: on input to a read the file decides; never written
    integerMatrix = 1,    // int32, nrow x ncol, column-major
    realMatrix = 2,       // float, nrow x ncol, column-major
    doubleMatrix = 3,     // double, nrow x ncol, column-major
    charMatrix = 4,       // nrow pointers to NUL-terminated rows (null: empty row)
    doubleRowMatrix = 5,  // nrow pointers to separately allocated rows of ncol doubles
};

// Longest matrix name a reader accepts; name buffers hold one more character.
constexpr int AmatMaxNameLength = 100;

// A named two-dimensional matrix. Column-major: element (i, j), counted from
// 0, is data[i + nrow * j].
//
// On input to a read the record is the requirement: name null accepts any name
// (the read allocates it), a text requires that name; nrow and ncol > 0
// require exactly that, < 0 at most its absolute value, 0 any; type 0 lets the
// file decide; data null lets the read allocate, otherwise the caller supplies
// storage for the whole matrix.
struct AmatMatrix {
    char* name;
    int32_t nrow;
    int32_t ncol;
    int32_t type;  // an AmatMatrixType value
    void* data;
    int32_t capacity;  // doubleRowMatrix: row pointers allocated
    int32_t rowsRead;  // doubleRowMatrix: rows already filled with data
};

enum FileFormat : int {
    textFormat = 0,
    binaryFormat = 1,
};

// Element layout of binary matrices written after the class matrix.
enum AmatBinaryLayout : int {
    binNormal = 0,  // standard MAT level-4: mrows = nrow, column after column
    binTrans = 1,   // mrows = ncol, ncols = nrow, row after row
};

// Read status, returned by every read operation.
enum AmatReadStatus : int {
    AmatRead = 0,           // the matrix was read
    AmatNoElements = 1,     // header check only: nrow * ncol is 0 (a valid matrix)
    AmatNotAsRequired = 2,  // name, type or dimensions differ from the requirement
    AmatEndOfFile = 3,      // no further matrix (the normal end at a header)
    AmatReadError = 4,      // unreadable or inconsistent file, failed allocation
};

// An input opened for reading matrices.
struct AmatInput {
    char* fileName;          // copy of the file name, used in every message
    std::FILE* fp;           // null when the input is closed
    int format;              // FileFormat
    int binTrans;            // 1 when the class matrix says "binTrans" in its fourth row
    AmatMatrix classMatrix;  // charMatrix of at least 3 rows: class, version, description
    int headerPending;       // 1 when amatGetName read a header that the next read uses
    int pendingPrecision;    // the precision digit of that header (binary files)
    AmatMatrix header;       // work record of the reader core; while a header is pending it
                             // holds that header with a copy of its name, the input's own
};

// An output opened for writing matrices.
struct AmatOutput {
    char* fileName;           // copy of the file name; null when writing to standard output
    std::FILE* fp;            // null when the output is closed
    int format;               // FileFormat: 0 text, any other value binary
    int bstruct;              // AmatBinaryLayout of binary matrices after the class matrix
    int isFile;               // 1 when a named file was opened
    int32_t matHeader[5];     // MAT level-4 header being written: type, mrows, ncols, imagf, namlen
    char* rowName;            // copy of the name of the matrix written row by row, or null
    std::fpos_t rowPosition;  // binary: start of the row-wise header; text: right after its name
    int rowType;              // realMatrix or doubleMatrix
    int rowLength;            // values per row
    int rowsWritten;          // rows written so far (text row-wise matrices)
};

// One matrix of the list that amatPutFileCommented writes.
struct AmatWriteItem {
    AmatMatrix* matrix;
    int indent;
    char** rowComments;   // nrow texts, or null
    const char* comment;  // or null
};

// One matrix of the list that amatReadAll reads.
struct AmatReadAllItem {
    AmatMatrix* matrix;  // receives the matrix; its name says which, the rest are requirements
    int required;        // 1: the matrix must be on file, with elements
    int rowDim;          // 0 none; 1 nrow = nrow of items[rowIndex]; 2 nrow = its ncol
    int colDim;          // 0 none; 1 ncol = nrow of items[colIndex]; 2 ncol = its ncol
    int rowIndex;
    int colIndex;
    int read;  // set by amatReadAll: 1 when read, with elements
};

// A new record set empty, or null ("Not possible to allocate storage for a
// matrix.\n" in messageBuffer).
AmatMatrix* amatMatrixNew();

// Sets every field of m to 0 or null and returns m.
AmatMatrix* amatMatrixInit(AmatMatrix* m);

// Fills m; capacity and rowsRead become 0.
void amatMatrixSet(char* name, int32_t nrow, int32_t ncol, int32_t type, void* data, AmatMatrix* m);

// Releases the name and the storage of m (may be null) and sets it empty; the
// record itself stays. charMatrix and doubleRowMatrix: the nrow rows and the
// row array; other types: the element block.
void amatMatrixFree(AmatMatrix* m);

// Releases n rows and the row array (may be null).
void amatFreeRows(char** rows, int32_t n);
