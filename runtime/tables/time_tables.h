// Time tables: column 1 holds time points, the other columns signal values,
// evaluated at simulation time. The interval in use moves only in event
// evaluations, and each registers a time event at the next time point, so
// that the host's steps end exactly where a value or slope changes; between
// events the interval chosen at the last event is evaluated (and extended).
#pragma once

#include "table_registry.h"

// Registers a time table with a start time (table time 0 is simulation time
// startTime), a TableInterpolation and a TableExtrapolation outside its time
// points (hold the end values, continue the edge intervals, or repeat the
// table periodically). Sets the interval for the simulation's start time and
// registers the first time event. time is not read. Returns the id.
int qrvTableTimeInit(double time, double startTime, int nipoType, int extrapolation,
                     const char* tableName, const char* fileName, const double* table, int nrow,
                     int ncol, int colWise);
// The value of a column at time; in the event phase the interval moves
// forward (wrapping a period) and the next time event is registered. Before
// the start time the value is 0.
double qrvTableTimeValueEvent(int id, int column, double time);

// The simpler pair: no start time, linear extrapolation, and the caller says
// by the flag when the interval may move.
double qrvTableTimeInitEvent(double time, double nipoType, const char* tableName,
                             const char* fileName, const double* table, int nrow, int ncol,
                             double colWise);
double qrvTableTimeValue(double id, double column, double time, int eventFlag);

// The first and last time point of a registered table; for an unknown id 0,
// with the id-range text left in messageBuffer and no report.
double qrvTableFirstAbscissa(int id);
double qrvTableLastAbscissa(int id);
