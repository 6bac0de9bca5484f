#include "row_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mat4_layout.h"
#include "mat4_writer.h"
#include "text_writer.h"

namespace {

int reportFormat(const AmatOutput* out, const char* name)
{
    formatMessage(
        "Error should never occur when writing matrix \"%s\" to\nfile \"%s\" (file.format = %ld)\n",
        shownText(name), shownFileName(out->fileName), static_cast<long>(out->format));
    return 1;
}

int reportRowWise(const AmatOutput* out, int error)
{
    formatMessage("Error when writing matrix \"%s\" row-wise to file \"%s\":\n%s\n",
                  shownText(out->rowName), shownFileName(out->fileName), std::strerror(error));
    return 1;
}

int reportRow(const AmatOutput* out, long row, int error)
{
    formatMessage("Error when writing row %ld of matrix \"%s\" row-wise\nto file \"%s\": %s\n", row,
                  shownText(out->rowName), shownFileName(out->fileName), std::strerror(error));
    return 1;
}

long rowsSoFar(const AmatOutput* out)
{
    return out->format == textFormat ? out->rowsWritten : out->matHeader[Mat4Ncols];
}

// A row is appended only to the row-wise matrix begun on an open output, and
// only of the element type it was begun with: rows of the other type would
// not fit the rows the header counts.
bool rowAccepted(const AmatOutput* out, int rowType)
{
    return out->fp && out->rowName && out->rowType == rowType;
}

template <typename T>
int appendRow(AmatOutput* out, const T* row, int rowType)
{
    if (!rowAccepted(out, rowType)) return reportRow(out, rowsSoFar(out) + 1, EINVAL);
    errno = 0;
    if (out->format == textFormat) {
        int result = rowType == realMatrix
                         ? amatTextPutRfloat(out, reinterpret_cast<const float*>(row))
                         : amatTextPutRdouble(out, reinterpret_cast<const double*>(row));
        if (result != 0) return result;
        amatTextPutRdims(out);  // a failed rewrite leaves only its text
    } else if (out->format == binaryFormat) {
        const size_t n = static_cast<size_t>(out->rowLength);
        if (std::fwrite(row, sizeof(T), n, out->fp) != n)
            return reportRow(out, rowsSoFar(out) + 1, errno);
        ++out->matHeader[Mat4Ncols];
        amatBinPutRdims(out);  // a failed rewrite leaves only its text
    } else {
        return reportFormat(out, out->rowName);
    }
    // The row is on disk, or its failure is reported now. A stream whose
    // buffer could not be written (also by the rewrite) may have dropped it,
    // so its error indicator counts too.
    if (std::fflush(out->fp) != 0 || std::ferror(out->fp))
        return reportRow(out, rowsSoFar(out), errno ? errno : EIO);
    return 0;
}

}  // namespace

int amatPutRinit(AmatOutput* out, const char* name, int rowLength, int rowType)
{
    if (!out->isFile) {
        formatMessage("Not possible to use functions amatPutRxxx, in order to write\nmatrix \"%s\" "
                      "row-wise, because output stream is no file, but stdout.\n",
                      shownText(name));
        return 1;
    }
    if (rowType == doubleRowMatrix) rowType = doubleMatrix;
    if (rowType != realMatrix && rowType != doubleMatrix) {
        formatMessage(
            "Wrong argument \"type\" (= %ld) in function amatPutRinit,\nwhen initializing writing "
            "of matrix \"%s\" to file \"%s\".\n(type = realMatrix or doubleMatrix required).\n",
            static_cast<long>(rowType), shownText(name), shownFileName(out->fileName));
        return 1;
    }
    if (out->bstruct != binTrans) {
        formatMessage("In order to write matrix \"%s\" row-wise to file \"%s\",\nthe file has to "
                      "be opened with \"bstruct = binTrans\" and not\nwith \"bstruct = binNormal\" "
                      "(function amatPutOpen).\n",
                      shownText(name), shownFileName(out->fileName));
        return 1;
    }
    if (!out->fp || rowLength < 0) {
        formatMessage("Error when writing matrix \"%s\" row-wise to file \"%s\":\n%s\n",
                      shownText(name), shownFileName(out->fileName),
                      std::strerror(out->fp ? EINVAL : EBADF));
        return 1;
    }
    // A row-wise matrix left unfinished gives its name up.
    std::free(out->rowName);
    out->rowName = nullptr;
    const char* text = shownText(name);
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) {
        formatMessage("Not possible to allocate enough storage in order to open\nfile \"%s\" for "
                      "writing of matrix \"%s\":\n%s\n",
                      shownFileName(out->fileName), text, systemErrorText());
        return 1;
    }
    std::memcpy(copy, text, n);
    out->rowName = copy;
    out->rowType = rowType;
    out->rowLength = rowLength;
    out->rowsWritten = 0;
    errno = 0;
    int result = 0;
    if (out->format == textFormat)
        result = amatTextPutRheader(out);
    else if (out->format == binaryFormat)
        result = amatBinPutRheader(out);
    else
        return reportFormat(out, name);
    if (result != 0) return result;
    // The header is on disk: the matrix is there, without rows.
    if (std::fflush(out->fp) != 0 || std::ferror(out->fp))
        return reportRowWise(out, errno ? errno : EIO);
    return 0;
}

int amatPutRfloat(AmatOutput* out, const float* row) { return appendRow(out, row, realMatrix); }

int amatPutRdouble(AmatOutput* out, const double* row) { return appendRow(out, row, doubleMatrix); }

int amatPutRclose(AmatOutput* out)
{
    // Nothing to finish without a row-wise matrix begun: the rewrite would
    // go to a position that belongs to no header.
    if (!out->fp || !out->rowName) return 0;
    errno = 0;
    int result = 0;
    if (out->format == binaryFormat) {
        std::free(out->rowName);
        out->rowName = nullptr;
        result = amatBinPutRdims(out);
    } else if (out->format == textFormat) {
        if (std::fputs("\n", out->fp) == EOF) return reportRowWise(out, errno);
        std::free(out->rowName);
        out->rowName = nullptr;
        result = amatTextPutRdims(out);
    } else {
        return reportFormat(out, out->rowName);
    }
    if (result != 0) return result;
    if (std::fflush(out->fp) != 0 || std::ferror(out->fp))
        return reportRowWise(out, errno ? errno : EIO);
    return 0;
}
