// Results as CSV.
#include "results.h"

void writeHeader(ResultsWriter& out, const SimulatedSystem& system)
{
    std::vector<std::string> names;
    system.columnNames(names);
    std::fputs("\"time\"", out.stream);
    for (const std::string& name : names) std::fprintf(out.stream, ",\"%s\"", name.c_str());
    std::fputc('\n', out.stream);
}

void writeValues(ResultsWriter& out, double t, const std::vector<double>& values)
{
    std::fprintf(out.stream, "%.16g", t);
    for (double v : values) std::fprintf(out.stream, ",%.16g", v);
    std::fputc('\n', out.stream);
    ++out.rows;
}

void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system)
{
    system.currentRow(out.row);
    writeValues(out, t, out.row);
}
