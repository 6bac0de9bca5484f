// Results as CSV or as a MAT level-4 file.
//
// CSV values go through std::to_chars rather than printf: in a run of the
// whole model the C library's formatting took about a tenth of the time.
// With the general format and a precision, to_chars is specified to write
// what printf writes for that conversion, so the files stay the same byte
// for byte.
//
// A MAT file holds the doubles themselves: printed as the CSV prints them
// they give the CSV's text.
#include "results.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "matfile/amat_writer.h"
#include "matfile/row_writer.h"

namespace {

// The library's description of its last failure, on one line.
std::string libraryMessage()
{
    std::string text = messageBuffer;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

void noteMatFailure(ResultsWriter& out)
{
    if (out.matError.empty()) out.matError = libraryMessage();
}

void writeMatHeader(ResultsWriter& out, const std::vector<std::string>& names)
{
    std::vector<char*> rows;
    for (const std::string& name : names) rows.push_back(const_cast<char*>(name.c_str()));
    AmatMatrix namesMatrix{const_cast<char*>(kMatNamesMatrix), static_cast<int32_t>(rows.size()), 0, charMatrix,
                           rows.data(), 0, 0};
    if (amatPut(&out.mat, namesMatrix) != 0 ||
        amatPutRinit(&out.mat, kMatDataMatrix, static_cast<int>(names.size()), doubleMatrix) != 0)
        noteMatFailure(out);
}

}  // namespace

char* formatValue(char* first, double v)
{
    // Neither shows a NaN's payload and both write its sign ("-nan"), so the
    // special values need no case of their own. kMaxValueLength always
    // suffices at this precision.
    std::to_chars_result r =
        std::to_chars(first, first + kMaxValueLength, v, std::chars_format::general, 16);
    return r.ptr;
}

bool isMatResultsFile(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".mat") == 0;
}

bool openMatResults(ResultsWriter& out, const std::string& path, std::string& error)
{
    errno = 0;
    if (amatPutOpen(path.c_str(), binaryFormat, binTrans, kMatResultsClass, kMatResultsVersion,
                    "plovix-sim results: time, states and outputs", &out.mat) != 0) {
        error = "cannot write '" + path + "': " + (errno ? std::strerror(errno) : libraryMessage());
        return false;
    }
    return true;
}

void writeHeader(ResultsWriter& out, const SimulatedSystem& system)
{
    std::vector<std::string> names;
    system.columnNames(names);
    if (!out.stream) {
        names.insert(names.begin(), "time");
        writeMatHeader(out, names);
        return;
    }
    std::fputs("\"time\"", out.stream);
    for (const std::string& name : names) std::fprintf(out.stream, ",\"%s\"", name.c_str());
    std::fputc('\n', out.stream);
}

void writeValues(ResultsWriter& out, double t, const std::vector<double>& values)
{
    ++out.rows;
    if (!out.stream) {
        // One row of the row-wise matrix: on disk, with the header counting
        // it, when the call returns. After a failure no further row goes.
        if (!out.matError.empty() || !out.mat.fp) return;
        out.matRow.resize(values.size() + 1);
        out.matRow[0] = t;
        std::copy(values.begin(), values.end(), out.matRow.begin() + 1);
        if (amatPutRdouble(&out.mat, out.matRow.data()) != 0) noteMatFailure(out);
        return;
    }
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
}

void writeRow(ResultsWriter& out, double t, const SimulatedSystem& system)
{
    system.currentRow(out.row);
    writeValues(out, t, out.row);
}

bool finishResults(ResultsWriter& out, std::string& error)
{
    if (!out.stream) {
        if (out.mat.fp) {
            if (out.matError.empty() && amatPutRclose(&out.mat) != 0) noteMatFailure(out);
            amatPutClose(&out.mat);
        }
        error = out.matError;
        return error.empty();
    }
    // A results stream that failed (a full disk, a closed pipe) fails the run.
    errno = 0;
    bool written = !std::ferror(out.stream);
    if (std::fclose(out.stream) != 0) written = false;
    out.stream = nullptr;
    if (!written) error = errno ? std::strerror(errno) : "write error";
    return written;
}
