// The output record's life (open with its head, attach, close) and the
// writers of whole matrices, dispatched by file format and matrix type.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "amat_writer.h"
#include "mat4_writer.h"
#include "text_writer.h"

namespace {

// Returns null when malloc fails; text itself must not be null. The copy is the caller's to free.
char* copyText(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// int32_t may be int or long by platform, so the %ld messages need this one fixed type.
long asLong(int32_t v) { return static_cast<long>(v); }

// Takes the error number as an argument because errno may have moved on by then, and returns 1 so
// that callers can return its result directly.
int reportWrite(const AmatOutput* out, const AmatMatrix& m, int error)
{
    formatMessage("Error when writing matrix \"%s(%ld,%ld)\" to file \"%s\":\n%s\n",
                  shownText(m.name), asLong(m.nrow), asLong(m.ncol), shownFileName(out->fileName),
                  std::strerror(error));
    return 1;
}

// Ends the stream of out: standard output is flushed and stays open, since
// the process writes to it after the matrices; a file is flushed and closed.
// Returns 0, or the error number of the first failure.
int endStream(AmatOutput* out)
{
    // Cleared so that a value from earlier work is not taken for this stream's error. An error
    // flag set by an older write can leave errno at 0, and EIO then serves as the number.
    errno = 0;
    int error = 0;
    if (std::fflush(out->fp) != 0 || std::ferror(out->fp)) error = errno ? errno : EIO;
    // The test of error comes last, so fclose runs even after a failed flush; only its number
    // gives way to the earlier one.
    if (out->fp != stdout && std::fclose(out->fp) != 0 && error == 0) error = errno;
    out->fp = nullptr;
    return error;
}

void releaseTexts(AmatOutput* out)
{
    std::free(out->fileName);
    std::free(out->rowName);
    out->fileName = nullptr;
    out->rowName = nullptr;
}

// Closes out, and reports a failure of the bytes still buffered, or of the
// close, as a failure to write m.
int closeAfter(AmatOutput* out, const AmatMatrix& m)
{
    if (!out->fp) return 0;
    int error = endStream(out);
    int result = error ? reportWrite(out, m, error) : 0;
    // Only now, since reportWrite quotes the file name.
    releaseTexts(out);
    return result;
}

}  // namespace

int amatPutOpen(const char* fileName, int format, int bstruct, const char* className,
                const char* version, const char* description, AmatOutput* out)
{
    out->fileName = nullptr;
    out->fp = nullptr;
    out->format = format;
    // The class matrix goes out with this layout whatever bstruct asks for; the requested one is
    // stored only after the head is written.
    out->bstruct = binNormal;
    out->isFile = 0;
    for (int32_t& field : out->matHeader) field = 0;
    out->rowName = nullptr;
    out->rowPosition = std::fpos_t{};
    out->rowType = 0;
    out->rowLength = 0;
    out->rowsWritten = 0;

    if (!fileName || fileName[0] == '\0') {
        out->fp = stdout;
    } else {
        out->fp = std::fopen(fileName, format == textFormat ? "w" : "wb");
        if (!out->fp) {
            formatMessage("Error opening file \"%s\": %s\n", fileName, systemErrorText());
            return 1;
        }
        out->isFile = 1;
        out->fileName = copyText(fileName);
        if (!out->fileName) {
            formatMessage("Not possible to allocate enough storage in order to open\nfile \"%s\" "
                          "for writing of matrices:\n%s\n",
                          fileName, systemErrorText());
            std::fclose(out->fp);
            out->fp = nullptr;
            return 1;
        }
    }

    bool written = true;
    if (format == textFormat) written = std::fputs("#1\n", out->fp) != EOF;
    if (written && className && className[0] != '\0') {
        // The rows live on the stack or belong to the caller, so this record must never reach
        // amatMatrixFree. The casts are there because the rows of a record are plain char
        // pointers.
        char layoutRow[] = "binNormal";
        char transRow[] = "binTrans";
        char blank[] = " ";
        char* rows[4] = {const_cast<char*>(className), version ? const_cast<char*>(version) : blank,
                         description ? const_cast<char*>(description) : blank,
                         bstruct ? transRow : layoutRow};
        char name[] = "Aclass";
        // Three rows in a text file, four in a binary one: with bstruct 1 the fourth is
        // "binTrans", the text by which amatOpen sets its binTrans flag.
        AmatMatrix classMatrix{name, format == textFormat ? 3 : 4, 0, charMatrix, rows, 0, 0};
        written = amatPut(out, classMatrix) == 0;
    } else if (written) {
        // amatPut flushes by itself; with no class matrix the bare head is flushed here, so that a
        // full disk shows up at the open.
        written = std::fflush(out->fp) == 0 && !std::ferror(out->fp);
    }
    if (!written) {
        formatMessage("Error writing class description of class \"%s\" to\nfile \"%s\":\n%s\n",
                      shownText(className), shownFileName(out->fileName), systemErrorText());
        // Closed after the message, which needs the file name that closing releases.
        amatPutClose(out);
        return 1;
    }
    out->bstruct = bstruct;
    return 0;
}

void amatPutClose(AmatOutput* out)
{
    if (!out->fp) return;
    // The result is dropped here; closeAfter is the way to close with a report.
    endStream(out);
    releaseTexts(out);
}

// Pointers already in out are overwritten without release, so it must be a new or closed record.
void amatPutAttach(std::FILE* stream, const char* name, AmatOutput* out)
{
    out->fp = stream;
    out->fileName = name ? copyText(name) : nullptr;
    out->format = textFormat;
    out->bstruct = binNormal;
    out->isFile = 0;
    out->rowName = nullptr;
}

int amatPutDispatch(AmatOutput* out, AmatMatrix m, const char* comment, char* const* rowComments,
                    int indent, char pad)
{
    // A closed record has no stream, so EBADF supplies the text of the report.
    if (!out->fp) {
        errno = EBADF;
        return reportWrite(out, m, errno);
    }
    if (m.type == voidMatrix) {
        formatMessage("Error when writing matrix \"%s(%ld,%ld)\" to file \"%s\":\nThe datatype of "
                      "the matrix is not specified (matrix.type = voidMatrix).\n",
                      shownText(m.name), asLong(m.nrow), asLong(m.ncol),
                      shownFileName(out->fileName));
        return 1;
    }
    // Lets the check after the write tell an error number set meanwhile from a leftover one; if it
    // is still 0, EIO is reported.
    errno = 0;
    int result = 1;
    // Separates a type without a writer from a writer that failed, as result is non-zero in both
    // cases.
    bool known = true;
    if (out->format != textFormat) {
        // Comments have no place in a binary file.
        switch (m.type) {
        case integerMatrix:
            result = amatBinPutInt(out, m.name, m.nrow, m.ncol, static_cast<int32_t*>(m.data));
            break;
        case realMatrix:
            result = amatBinPutFloat(out, m.name, m.nrow, m.ncol, static_cast<float*>(m.data));
            break;
        case doubleMatrix:
            result = amatBinPutDouble(out, m.name, m.nrow, m.ncol, static_cast<double*>(m.data));
            break;
        case charMatrix:
            result = amatBinPutChars(out, m.name, m.nrow, m.ncol, static_cast<char**>(m.data), pad);
            break;
        case doubleRowMatrix: result = amatBinPutDoubleRows(out, m.name, m.nrow, m.ncol, m); break;
        default: known = false; break;
        }
    } else {
        switch (m.type) {
        case integerMatrix:
            result = amatTextPutInt(out, m.name, m.nrow, m.ncol, static_cast<int32_t*>(m.data),
                                    comment, rowComments, indent);
            break;
        case realMatrix:
            result = amatTextPutFloat(out, m.name, m.nrow, m.ncol, static_cast<float*>(m.data),
                                      comment, rowComments, indent);
            break;
        case doubleMatrix:
            result = amatTextPutDouble(out, m.name, m.nrow, m.ncol, static_cast<double*>(m.data),
                                       comment, rowComments, indent);
            break;
        case charMatrix:
            result =
                amatTextPutChars(out, m.name, m.nrow, m.ncol, static_cast<char**>(m.data), comment);
            break;
        case doubleRowMatrix:
            result = amatTextPutDoubleRows(out, m, comment, rowComments, indent);
            break;
        default: known = false; break;
        }
    }
    // Reached for a type outside 1 to 5, such as 7, before anything is written.
    if (!known) {
        formatMessage("Error should never occur when writing matrix \"%s(%ld,%ld)\" to\nfile "
                      "\"%s\" (matrix.type = %ld)\n",
                      shownText(m.name), asLong(m.nrow), asLong(m.ncol),
                      shownFileName(out->fileName), asLong(m.type));
        return 1;
    }
    // A writer's own failure skips the flush check and returns with messageBuffer as the writer
    // left it.
    if (result != 0) return 1;
    // The matrix is in the file, or the failure is reported now; a stream
    // that failed to write its buffer may have dropped it.
    if (std::fflush(out->fp) != 0 || std::ferror(out->fp))
        return reportWrite(out, m, errno ? errno : EIO);
    return 0;
}

int amatPut(AmatOutput* out, AmatMatrix matrix)
{
    return amatPutDispatch(out, matrix, nullptr, nullptr, 0, ' ');
}

int amatPutPad(AmatOutput* out, AmatMatrix matrix, char pad)
{
    return amatPutDispatch(out, matrix, nullptr, nullptr, 0, pad);
}

int amatPutCommented(AmatOutput* out, AmatMatrix matrix, const char* comment,
                     char* const* rowComments, int indent)
{
    return amatPutDispatch(out, matrix, comment, rowComments, indent, ' ');
}

int amatPutFile(const char* fileName, int format, AmatMatrix matrix)
{
    AmatOutput out{};
    // The empty class name keeps amatPutOpen from writing a class matrix, so the file holds this
    // matrix alone.
    if (amatPutOpen(fileName, format, binNormal, "", "", "", &out) != 0) return 1;
    if (amatPut(&out, matrix) != 0) {
        amatPutClose(&out);
        return 1;
    }
    // Closing can still fail after amatPut's flush succeeded, so the result of the close counts
    // too.
    return closeAfter(&out, matrix);
}

int amatPutFileCommented(const char* fileName, int format, const char* className,
                         const char* version, const char* description, const AmatWriteItem* items,
                         int count)
{
    AmatOutput out{};
    if (amatPutOpen(fileName, format, binNormal, className, version, description, &out) != 0)
        return 1;
    for (int k = 0; k < count; ++k) {
        if (amatPutCommented(&out, *items[k].matrix, items[k].comment, items[k].rowComments,
                             items[k].indent) != 0) {
            // Closing sets no message, so the one from the failed write survives.
            amatPutClose(&out);
            return 1;
        }
    }
    char name[] = "Aclass";
    // A failed close is reported against the last matrix of the list; with count 0 the report
    // names "Aclass(0,0)" instead.
    const AmatMatrix last =
        count > 0 ? *items[count - 1].matrix : AmatMatrix{name, 0, 0, charMatrix, nullptr, 0, 0};
    return closeAfter(&out, last);
}
