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

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "matfile/amat_writer.h"
#include "matfile/row_writer.h"

namespace {

// The library's description of its last failure, on one line, naming the
// results file rather than the temporary name it may still have.
std::string libraryMessage(const ResultsWriter& out)
{
    std::string text = messageBuffer;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    const std::string& temporary = out.matTemporary;
    if (!temporary.empty())
        for (std::size_t at = text.find(temporary); at != std::string::npos;
             at = text.find(temporary, at + out.matPath.size()))
            text.replace(at, temporary.size(), out.matPath);
    return text;
}

void noteMatFailure(ResultsWriter& out)
{
    if (out.matError.empty()) out.matError = libraryMessage(out);
}

void noteMatFailure(ResultsWriter& out, const std::string& text)
{
    if (out.matError.empty()) out.matError = text;
}

void writeMatHeader(ResultsWriter& out, const std::vector<std::string>& names)
{
    std::vector<char*> rows;
    for (const std::string& name : names) rows.push_back(const_cast<char*>(name.c_str()));
    AmatMatrix namesMatrix{const_cast<char*>(kMatNamesMatrix), static_cast<int32_t>(rows.size()), 0, charMatrix,
                           rows.data(), 0, 0};
    if (amatPut(&out.mat, namesMatrix) != 0) {
        noteMatFailure(out);
        return;
    }
    if (amatPutRinit(&out.mat, kMatDataMatrix, static_cast<int>(names.size()), doubleMatrix) != 0) {
        noteMatFailure(out);
        return;
    }
    // The header is flushed when written, so the stream's position is the
    // file's.
    out.matRowsAt = std::ftell(out.mat.fp);
}

// The complete head takes the results file's name (replacing a file of that
// name), or, when it could not be written, the temporary file goes.
void placeMatResults(ResultsWriter& out)
{
    if (out.matTemporary.empty()) return;
    const std::string temporary = out.matTemporary;
    if (out.matError.empty() && std::rename(temporary.c_str(), out.matPath.c_str()) != 0)
        noteMatFailure(out, "'" + temporary + "' cannot take the name '" + out.matPath + "': " + std::strerror(errno));
    if (!out.matError.empty()) {
        amatPutClose(&out.mat);
        std::remove(temporary.c_str());
        return;
    }
    char* name = strdup(out.matPath.c_str());
    if (name) {
        std::free(out.mat.fileName);
        out.mat.fileName = name;
    }
    out.matTemporary.clear();
}

// Cuts the file at fd to size bytes. A file that cannot be cut (a pipe)
// keeps what reached it; the run reports the failed write in any case.
bool cutFile(int fd, off_t size)
{
    return fd >= 0 && ftruncate(fd, size) == 0;
}

// After a failed row the file ends with the rows the header counts: part of
// the row, or all of it with the count not rewritten, may have reached the
// file, and nothing the stream still holds may follow. (The writer rewrites
// the count only once the row is written, so the count on disk is the last
// row's.)
void cutMatBack(ResultsWriter& out)
{
    if (!out.mat.fp || out.matRowsAt < 0) return;
    __fpurge(out.mat.fp);
    const off_t rowBytes = static_cast<off_t>(out.mat.rowLength) * static_cast<off_t>(sizeof(double));
    cutFile(fileno(out.mat.fp), static_cast<off_t>(out.matRowsAt) + static_cast<off_t>(out.matRows) * rowBytes);
}

// One line of the CSV, in one write of the unbuffered stream: a kill leaves
// whole lines. After a failed write the file is cut back to the lines before
// it, and takes no more.
void writeCsvLine(ResultsWriter& out, const char* text, std::size_t size)
{
    if (out.csvError != 0) return;
    errno = 0;
    if (std::fwrite(text, 1, size, out.stream) == size && !std::ferror(out.stream)) {
        out.csvBytes += static_cast<long>(size);
        return;
    }
    out.csvError = errno ? errno : EIO;
    // Standard output may be a file the run did not open: it is left as it is.
    if (out.csvOwnFile) cutFile(fileno(out.stream), static_cast<off_t>(out.csvBytes));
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

void attachCsvResults(ResultsWriter& out, std::FILE* stream, bool ownFile)
{
    std::setvbuf(stream, nullptr, _IONBF, 0);
    out.stream = stream;
    out.csvOwnFile = ownFile;
}

// A temporary file beside path, made only where the file would replace a
// regular file or none: a link is written through and a device as it is,
// in place, as is a file in a folder where no other file can be made. An
// earlier file of the name goes at once, as it would when written in place.
bool openMatTemporary(ResultsWriter& out, const std::string& path)
{
    struct stat st {};
    const bool earlier = lstat(path.c_str(), &st) == 0;
    if (earlier ? !S_ISREG(st.st_mode) : errno != ENOENT) return false;
    std::string name = path + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // The permissions a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    const bool made = fchmod(fd, 0666 & ~mask) == 0;
    close(fd);
    if (!made || (earlier && std::remove(path.c_str()) != 0 && errno != ENOENT)) {
        std::remove(name.c_str());
        return false;
    }
    out.matTemporary = name;
    return true;
}

bool openMatResults(ResultsWriter& out, const std::string& path, std::string& error)
{
    out.matPath = path;
    const std::string target = openMatTemporary(out, path) ? out.matTemporary : path;
    errno = 0;
    if (amatPutOpen(target.c_str(), binaryFormat, binTrans, kMatResultsClass, kMatResultsVersion,
                    "plovix-sim results: time, states and outputs", &out.mat) != 0) {
        const int failure = errno;
        error = "cannot write '" + path + "': " + (failure ? std::strerror(failure) : libraryMessage(out));
        if (!out.matTemporary.empty()) std::remove(out.matTemporary.c_str());
        out.matTemporary.clear();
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
        placeMatResults(out);
        return;
    }
    std::string line = "\"time\"";
    for (const std::string& name : names) line += ",\"" + name + "\"";
    line += '\n';
    writeCsvLine(out, line.data(), line.size());
}

bool resultsWriteFailed(const ResultsWriter& out)
{
    return out.stream ? out.csvError != 0 : !out.matError.empty();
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
        if (amatPutRdouble(&out.mat, out.matRow.data()) != 0) {
            noteMatFailure(out);
            cutMatBack(out);
            return;
        }
        ++out.matRows;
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
    writeCsvLine(out, out.line.data(), static_cast<std::size_t>(p - out.line.data()));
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
    bool written = out.csvError == 0 && !std::ferror(out.stream);
    int failure = out.csvError;
    if (std::fclose(out.stream) != 0) {
        written = false;
        if (failure == 0) failure = errno;
    }
    out.stream = nullptr;
    if (!written) error = failure ? std::strerror(failure) : "write error";
    return written;
}
