// Results as CSV.
//
// Values go through std::to_chars rather than printf: in a run of the whole
// model the C library's formatting took about a tenth of the time. With the
// general format and a precision, to_chars is specified to write what printf
// writes for that conversion, so the files stay the same byte for byte.
#include "results.h"

#include <charconv>

char* formatValue(char* first, double v)
{
    // Neither shows a NaN's payload and both write its sign ("-nan"), so the
    // special values need no case of their own. kMaxValueLength always
    // suffices at this precision.
    std::to_chars_result r =
        std::to_chars(first, first + kMaxValueLength, v, std::chars_format::general, 16);
    return r.ptr;
}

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
    // Time, then a comma and a value per column, then the newline.
    const std::size_t size = (values.size() + 1) * (kMaxValueLength + 1) + 1;
    if (out.line.size() < size) out.line.resize(size);
    char* p = formatValue(out.line.data(), t);
    for (double v : values) {
        *p++ = ',';
        p = formatValue(p, v);
    }
    *p++ = '\n';
    std::fwrite(out.line.data(), 1, static_cast<std::size_t>(p - out.line.data()), out.stream);
    ++out.rows;
}

void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system)
{
    system.currentRow(out.row);
    writeValues(out, t, out.row);
}
