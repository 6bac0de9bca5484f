// Results as CSV: a quoted header (time, states, outputs) and one row per
// output time, every value in %.16g.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "simulated_system.h"

struct ResultsWriter {
    std::FILE* stream = nullptr;
    std::vector<double> row;  // scratch
    long rows = 0;
};

void writeHeader(ResultsWriter& out, const SimulatedSystem& system);
// The system's current row at time t.
void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system);
// A row from values kept earlier.
void writeValues(ResultsWriter& out, double t, const std::vector<double>& values);
