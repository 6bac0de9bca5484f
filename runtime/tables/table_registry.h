// The table registry. Model code registers a table once, in its initial
// section, with qrvTableInit and names it by the returned id afterwards. A
// table's numbers come from an array the model passes, from a compiled-in
// user table, or from a named matrix of a table file (read once per
// initialisation); the record points to them and copies none.
// qrvTableReset (table_lifecycle.h) empties the registry at every
// initialisation.
#pragma once

#include <cstddef>

#include "table_lifecycle.h"

struct QrvTable {
    char* tableName;      // a copy of the name given, or null; freed at reset
    char* fileName;       // likewise
    const double* data;   // nrow x ncol numbers, never owned by the record
    double startTime;     // time tables: the table's start time
    double periodOffset;  // time tables: simulation time of table time 0
    int colWise;          // 1 stored column by column, 0 row by row
    int nipo;             // 0 time table, 1 1-D table, 2 2-D table
    int extrapolation;    // time tables: 0 hold, 1 linear, 2 periodic
    int nipoType;         // 0 linear, 1 spline
    int eventState;       // time tables: where the time lies (time_tables.h)
    int dims[3];          // nrow, ncol, 0
    int hint[3];          // interval hints of the evaluation routines
};

constexpr int QrvTableCapacity = 400;
extern QrvTable qrvTables[QrvTableCapacity];
// The id of the last table registered; -1 when there is none.
extern int lastTableId;

// Registers a table and returns its id. nipo: 0 time table, 1 1-D, 2 2-D;
// nipoType: 0 linear, 1 spline; colWise: the array source's layout. The
// three are rounded to the nearest integer, halves away from zero. The names
// choose the source: neither given, the array table (nrow x ncol); only the
// table name, the user table of that name; both, the matrix of that name in
// the table file.
double qrvTableInit(double nipo, double nipoType, const char* tableName, const char* fileName,
                    const double* table, int nrow, int ncol, double colWise);

// Prints the registered tables through printLine.
void qrvTablePrintList();

// 1 the array, 2 a user table, 3 a table file.
int qrvTableSource(const char* tableName, const char* fileName);
// 0 for an absent name, "NoName", or a text of blanks only; 1 otherwise.
int qrvTableNameGiven(const char* name);

// The nearest integer, halves away from zero, limited to the int range (a
// NaN gives INT_MIN, which no id, column or code accepts).
int qrvTableNearestInt(double v);

// The registered table of an id; an id outside 0 .. lastTableId ends the
// block call with the id-range text. The double form checks the id before
// rounding it.
QrvTable* qrvTableChecked(double id);
QrvTable* qrvTableCheckedIndex(int id);
// Writes the id-range text for id into messageBuffer.
void qrvTableIdRangeMessage(int id);

// Element (row, column) of a table, both from 1.
inline double qrvTableElement(const double* data, int colWise, int nrow, int ncol, int row,
                              int column)
{
    const std::ptrdiff_t r = row - 1, c = column - 1;
    return colWise ? data[r + c * nrow] : data[r * ncol + c];
}
inline double qrvTableElement(const QrvTable& t, int row, int column)
{
    return qrvTableElement(t.data, t.colWise, t.dims[0], t.dims[1], row, column);
}
