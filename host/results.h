// Results: a quoted CSV header (time, states, outputs) and one row per output
// time, every value written as printf's %.16g writes it; or, for a file name
// ending in ".mat", a MAT level-4 file written row by row through the
// run-time's row-wise writer, readable up to its last row even when the run
// is cut short.
//
// A run cut short leaves whole rows: each CSV line goes to the file in one
// write, a MAT file takes its name only once its head is complete and its
// data matrix (the last one) counts a row only once the row is on disk, and
// after a failed write either file is cut back to the rows before it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "matfile/amat_records.h"
#include "simulated_system.h"

// The longest value formatValue writes: sign, 16 digits, point, "e-308".
constexpr int kMaxValueLength = 23;

// Names of the results file's matrices: the column names, one a row, and
// the values, one row per output time.
constexpr const char* kMatNamesMatrix = "names";
constexpr const char* kMatDataMatrix = "data";
// The class matrix of a results file.
constexpr const char* kMatResultsClass = "PlovixResults";
constexpr const char* kMatResultsVersion = "1.0";

struct ResultsWriter {
    std::FILE* stream = nullptr;  // the CSV; null for a MAT file
    bool csvOwnFile = false;      // the CSV is a file of its own, which a failure may cut
    long csvBytes = 0;            // bytes of the CSV's whole lines
    int csvError = 0;             // the error number of its first failed write, or 0
    AmatOutput mat{};             // the MAT file while it is open (mat.fp set)
    std::string matError;         // the first failure of the MAT file
    std::string matPath;          // its name
    std::string matTemporary;     // the name it has until its head is complete, or empty
    long matRowsAt = -1;          // where the data matrix's rows begin, once its header is written
    long matRows = 0;             // rows on disk with the header counting them
    std::vector<double> row;      // scratch
    std::vector<double> matRow;   // scratch: time and one row of values
    std::vector<char> line;       // scratch: one row as text
    long rows = 0;
};

// Writes v into [first, first + kMaxValueLength) exactly as
// snprintf("%.16g") does (exponents of at least two digits, "-0", "inf",
// "nan" and "-nan" included) and returns the end of the text.
char* formatValue(char* first, double v);

// True once a write of the results failed: the run has no use going on, as
// no further row would be written.
bool resultsWriteFailed(const ResultsWriter& out);

// Makes stream the CSV results, unbuffered so that each line is one write;
// ownFile when the run opened it (a failed write then cuts it back).
void attachCsvResults(ResultsWriter& out, std::FILE* stream, bool ownFile);

// Whether results for path go to a MAT file: its name ends in ".mat".
bool isMatResultsFile(const std::string& path);
// Opens the MAT results file at path: a class matrix that says its
// matrices are stored row after row, then the matrices of writeHeader.
// Where it can, the head goes to a temporary file beside path, which
// writeHeader names path once the head is complete.
bool openMatResults(ResultsWriter& out, const std::string& path, std::string& error);

void writeHeader(ResultsWriter& out, const SimulatedSystem& system);
// The system's current row at time t.
void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system);
// A row from values kept earlier.
void writeValues(ResultsWriter& out, double t, const std::vector<double>& values);

// Ends the results (flushed and closed; standard output is flushed); false
// with the reason when any of them could not be written.
bool finishResults(ResultsWriter& out, std::string& error);
