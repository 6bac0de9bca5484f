// Tables compiled into the run-time, which a model names without a file:
// TestTable_1 (y = x^2 on x = 0 .. 5), TestTable_2 (x = 0 .. 3 with the
// columns 2x and x/2) and the 2-D TestTable_3. Their numbers are stored row
// by row.
#pragma once

struct UsertabEntry {
    const char* name;
    const double* data;
    int ndims;
    int nrows;
    int ncols;
};

// Delivers the table of that name (exact, case-sensitive) for an
// interpolation in nipo dimensions: its numbers, colWise 0 and dims (rows,
// columns); returns 0. An unknown name or another dimension ends the block
// call through errorTrap.
int usertab(const char* tableName, int nipo, int dims[2], int* colWise, const double** data);

// The index of the first entry of that name; none ends the block call.
int usertabFind(const UsertabEntry* entries, int count, const char* name);
