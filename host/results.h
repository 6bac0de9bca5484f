// Results as CSV: a quoted header (time, states, outputs) and one row per
// output time, every value written as printf's %.16g writes it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "simulated_system.h"

// The longest value formatValue writes: sign, 16 digits, point, "e-308".
constexpr int kMaxValueLength = 23;

struct ResultsWriter {
    std::FILE* stream = nullptr;
    std::vector<double> row;  // scratch
    std::vector<char> line;   // scratch: one row as text
    long rows = 0;
};

// Writes v into [first, first + kMaxValueLength) exactly as
// snprintf("%.16g") does (exponents of at least two digits, "-0", "inf",
// "nan" and "-nan" included) and returns the end of the text.
char* formatValue(char* first, double v);

void writeHeader(ResultsWriter& out, const SimulatedSystem& system);
// The system's current row at time t.
void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system);
// A row from values kept earlier.
void writeValues(ResultsWriter& out, double t, const std::vector<double>& values);
