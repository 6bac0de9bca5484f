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

// The codes of a table record. The registration takes the first two as
// numbers (generated code passes doubles), and its messages print them.
// What the table is for (nipo): time, one input, two inputs.
enum TableKind : int { TableTime = 0, Table1D = 1, Table2D = 2 };
// How it interpolates (nipoType).
enum TableInterpolation : int { TableLinear = 0, TableSpline = 1 };
// A time table's values outside its time points (extrapolation): the end
// values held, the edge intervals continued, or the table repeated with the
// period of its time points.
enum TableExtrapolation : int { TableHoldEnds = 0, TableLinearEnds = 1, TablePeriodic = 2 };
// Where a time table's time lies (eventState).
enum TimeTableState : int {
    TimeWithinPoints = 0,
    TimeBeforeStart = 1,
    TimeBeforeFirstHeld = 2,
    TimeAfterLastHeld = 3,
};
// Where a table's numbers come from (qrvTableSource).
enum TableSource : int { TableFromArray = 1, TableFromUsertab = 2, TableFromFile = 3 };

struct QrvTable {
    char* tableName;      // a copy of the name given, or null; freed at reset
    char* fileName;       // likewise
    const double* data;   // nrow x ncol numbers, never owned by the record
    double startTime;     // time tables: the table's start time
    double periodOffset;  // time tables: simulation time of table time 0
    int colWise;          // 1 stored column by column, 0 row by row
    int nipo;             // TableKind
    int extrapolation;    // time tables: TableExtrapolation
    int nipoType;         // TableInterpolation
    int eventState;       // time tables: TimeTableState
    int dims[3];          // nrow, ncol, 0
    int hint[3];          // interval hints of the evaluation routines
};

constexpr int QrvTableCapacity = 400;
extern QrvTable qrvTables[QrvTableCapacity];
// The id of the last table registered; -1 when there is none.
extern int lastTableId;

// Registers a table and returns its id. nipo: a TableKind; nipoType: a
// TableInterpolation; colWise: the array source's layout. The three are
// rounded to the nearest integer, halves away from zero. The names choose
// the source: neither given, the array table (nrow x ncol); only the table
// name, the user table of that name; both, the matrix of that name in the
// table file.
double qrvTableInit(double nipo, double nipoType, const char* tableName, const char* fileName,
                    const double* table, int nrow, int ncol, double colWise);

// Prints the registered tables through printLine.
void qrvTablePrintList();

// The TableSource that the names choose.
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
