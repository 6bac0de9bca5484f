/*
 * Turns matrices into the text layout and writes them to the stream of an AmatOutput. A whole
 * matrix takes one call, which puts out an optional comment line, a declaration with type, name
 * and sizes, the rows and a blank line. Each writer sends its output through a local TextSink,
 * which keeps the first failure until the end, where it becomes a message and a return of 1. A
 * row-wise matrix needs a sequence instead: first the header, which stores in out where the sizes
 * stand, then the rows, which advance rowsWritten, with the sizes rewritten from that count after
 * each one.
 */
#include "text_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Formatted output that remembers its first failure and writes nothing after
// it, so that a writer can check every output call and report once.
struct TextSink {
    // Borrowed from the AmatOutput; the sink does not close it.
    std::FILE* fp;
    bool failed = false;
    int error = 0;

    // The format attribute counts the implicit this as argument 1, so the format is argument 2 and
    // the values start at 3.
    void put(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (failed) return;
        va_list arguments;
        va_start(arguments, format);
        int written = std::vfprintf(fp, format, arguments);
        va_end(arguments);
        if (written < 0) fail();
    }
    // errno is copied at once, because a later library call may change it before the message is
    // built.
    void fail()
    {
        failed = true;
        error = errno;
    }
    const char* errorText() const { return std::strerror(error); }
};

int reportWrite(const AmatOutput* out, const char* name, long nrow, long ncol, const char* reason)
{
    formatMessage("Error when writing matrix \"%s(%ld,%ld)\" to file \"%s\":\n%s\n",
                  shownText(name), nrow, ncol, shownFileName(out->fileName), reason);
    return 1;
}

// Common ending of the whole-matrix writers: 0 when every put succeeded, otherwise the report made
// from the errno the sink kept.
int finish(const TextSink& sink, const AmatOutput* out, const char* name, int32_t nrow,
           int32_t ncol)
{
    if (!sink.failed) return 0;
    return reportWrite(out, name, nrow, ncol, sink.errorText());
}

// The text goes through "%s", so a percent sign in a comment is not taken as a conversion.
void putComment(TextSink& sink, const char* comment)
{
    if (comment && comment[0] != '\0') sink.put("%s\n", comment);
}

void putRowComment(TextSink& sink, char* const* rowComments, int indent, int32_t i)
{
    if (!rowComments) return;
    // The marker takes indent + 1 characters: indent 5 gives four blanks and "# ", indent 1 gives
    // just "# ". It is written even when this row's own text is null.
    if (indent > 0) sink.put("%*s# ", indent - 1, "");
    if (rowComments[i]) sink.put("%s", rowComments[i]);
}

// Column-major position: with 3 rows, element (1, 2) is at 1 + 3 * 2 = 7. The operands are widened
// before the multiplication, so a large matrix does not overflow int32.
size_t at(int32_t i, int32_t j, int32_t nrow)
{
    return static_cast<size_t>(i) + static_cast<size_t>(nrow) * static_cast<size_t>(j);
}

// Whether v is a whole number within [-limit, limit]; tested before any
// conversion, so NaN and infinities are never cast.
bool isWholeWithin(double v, double limit)
{
    return std::isfinite(v) && v == std::trunc(v) && v >= -limit && v <= limit;
}

// Writes the rows of a double matrix, element (i, j) by the accessor.
template <typename Element>
int putDoubles(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol, Element element,
               const char* comment, char* const* rowComments, int indent)
{
    TextSink sink{out->fp};
    putComment(sink, comment);
    sink.put("double %s(%ld,%ld)\n", shownText(name), static_cast<long>(nrow),
             static_cast<long>(ncol));
    if (sink.failed) return finish(sink, out, name, nrow, ncol);

    // Columns of whole numbers below 10^7 are written as integers, right-aligned
    // in the width of their longest number; digits[j] 0 marks a general column.
    // A matrix without rows has no column to classify (and may have columns
    // without number).
    if (nrow <= 0) {
        sink.put("\n");
        return finish(sink, out, name, nrow, ncol);
    }
    // At least one entry is requested, because malloc of 0 bytes may return null, which the next
    // check would report as lack of memory.
    const size_t columns = ncol > 0 ? static_cast<size_t>(ncol) : 1;
    int* digits = static_cast<int*>(std::malloc(columns * sizeof(int)));
    if (!digits) return reportWrite(out, name, nrow, ncol, "not enough memory\n");
    for (int32_t j = 0; j < ncol; ++j) {
        int d = 0;
        for (int32_t i = 0; i < nrow && d >= 0; ++i) {
            double v = element(i, j);
            // One fraction, NaN, infinity or too large number makes the whole column general, so
            // the remaining rows need no look.
            if (!isWholeWithin(v, 9999999.0)) {
                d = -1;
                break;
            }
            double a = std::fabs(v);
            int k = 1;
            // Counts decimal digits by comparing with powers of ten: 120 passes 10 and 100 and
            // stops at 1000, giving 3. Zero keeps the initial 1, so a column of whole numbers ends
            // with d of at least 1 and cannot be mistaken for a general one.
            for (double power = 10; power <= a; power *= 10) ++k;
            if (k > d) d = k;
        }
        digits[j] = d > 0 ? d : 0;
    }

    // A failure ends the loop rather than the function, so that digits is still freed below.
    for (int32_t i = 0; i < nrow && !sink.failed; ++i) {
        int length = 0;
        for (int32_t j = 0; j < ncol; ++j) {
            double v = element(i, j);
            if (digits[j] > 0) {
                // The extra place is for a minus sign. A column holding 5 and -120 has 3 digits,
                // so each number is set in 4 places after a blank, 5 characters in all, which is
                // the digits + 2 added to length.
                sink.put(" %*ld", digits[j] + 1, static_cast<long>(v));
                length += digits[j] + 2;
            } else {
                // Both forms fill 24 characters, so the columns stay aligned. The limit of 100000
                // keeps whole numbers within 7 places even with a sign, as in -100000.
                if (isWholeWithin(v, 100000.0))
                    sink.put(" %7ld                ", static_cast<long>(v));
                else
                    sink.put(" %23.15E", v);
                length += 24;
            }
            // Three general columns reach 72 and break the line. The last column does not break
            // it, so that a row comment stays on the line of the last numbers.
            if (length > 70 && j + 1 < ncol) {
                sink.put("\n");
                length = 0;
            }
        }
        putRowComment(sink, rowComments, indent, i);
        sink.put("\n");
    }
    sink.put("\n");
    std::free(digits);
    return finish(sink, out, name, nrow, ncol);
}

int reportRowWise(const AmatOutput* out, const char* reason)
{
    formatMessage("Error when writing matrix \"%s\" row-wise to file \"%s\":\n%s\n",
                  shownText(out->rowName), shownFileName(out->fileName), reason);
    return 1;
}

// Writes one row and counts it only when all of it was written, so amatTextPutRdims does not
// declare a row that failed. The message adds 1 to rowsWritten to name the row being written.
template <typename Value>
int putRow(AmatOutput* out, const Value* row, const char* format, int perLine)
{
    TextSink sink{out->fp};
    for (int k = 0; k < out->rowLength; ++k) {
        sink.put(format, static_cast<double>(row[k]));
        // With perLine 3, a row of 7 values breaks after the third and sixth, while a row of 6
        // breaks only after the third, leaving no empty continuation line.
        if ((k + 1) % perLine == 0 && k + 1 < out->rowLength) sink.put("\n    ");
    }
    sink.put("\n");
    if (sink.failed) {
        formatMessage("Error when writing row %ld of matrix \"%s\" row-wise\nto file \"%s\": %s\n",
                      static_cast<long>(out->rowsWritten) + 1, shownText(out->rowName),
                      shownFileName(out->fileName), sink.errorText());
        return 1;
    }
    ++out->rowsWritten;
    return 0;
}

}  // namespace

int amatTextPutInt(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                   const int32_t* data, const char* comment, char* const* rowComments, int indent)
{
    TextSink sink{out->fp};
    putComment(sink, comment);
    sink.put("int %s(%ld,%ld)\n", shownText(name), static_cast<long>(nrow),
             static_cast<long>(ncol));

    // One width for the whole matrix: the digits of the largest magnitude,
    // and a place for the sign when any element is negative. Magnitudes are
    // taken in 64 bits, where INT32_MIN has one.
    int64_t largest = 0;
    bool negative = false;
    for (int32_t i = 0; i < nrow; ++i)
        for (int32_t j = 0; j < ncol; ++j) {
            int64_t v = data[at(i, j, nrow)];
            negative = negative || v < 0;
            int64_t a = v < 0 ? -v : v;
            if (a > largest) largest = a;
        }
    // For elements 5 and -120 the largest magnitude is 120, giving 3 digits, and the sign makes
    // the width 4. A matrix of zeros, or one without elements, keeps width 1.
    int width = 1;
    for (int64_t power = 10; power <= largest; power *= 10) ++width;
    if (negative) ++width;

    for (int32_t i = 0; i < nrow && !sink.failed; ++i) {
        for (int32_t j = 0; j < ncol; ++j) {
            sink.put(" %*ld", width, static_cast<long>(data[at(i, j, nrow)]));
            if ((j + 1) % 7 == 0 && j + 1 < ncol) sink.put("\n    ");
        }
        putRowComment(sink, rowComments, indent, i);
        sink.put("\n");
    }
    sink.put("\n");
    return finish(sink, out, name, nrow, ncol);
}

// Needs no pass to find widths, because every element fills 15 characters: a blank and 14 in
// exponent form, or a whole number in 7 places followed by blanks. Lines break after each fifth
// element except the last of the row.
int amatTextPutFloat(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     const float* data, const char* comment, char* const* rowComments, int indent)
{
    TextSink sink{out->fp};
    putComment(sink, comment);
    sink.put("float %s(%ld,%ld)\n", shownText(name), static_cast<long>(nrow),
             static_cast<long>(ncol));
    for (int32_t i = 0; i < nrow && !sink.failed; ++i) {
        for (int32_t j = 0; j < ncol; ++j) {
            double v = data[at(i, j, nrow)];
            if (isWholeWithin(v, 100000.0))
                sink.put(" %7ld       ", static_cast<long>(v));
            else
                sink.put(" %14.7E", v);
            if ((j + 1) % 5 == 0 && j + 1 < ncol) sink.put("\n    ");
        }
        putRowComment(sink, rowComments, indent, i);
        sink.put("\n");
    }
    sink.put("\n");
    return finish(sink, out, name, nrow, ncol);
}

int amatTextPutDouble(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                      const double* data, const char* comment, char* const* rowComments, int indent)
{
    return putDoubles(
        out, name, nrow, ncol, [&](int32_t i, int32_t j) { return data[at(i, j, nrow)]; }, comment,
        rowComments, indent);
}

// matrix.data must be an array of nrow row pointers, each to at least ncol doubles, unlike the
// column-major block of the other numeric writers.
int amatTextPutDoubleRows(AmatOutput* out, AmatMatrix matrix, const char* comment,
                          char* const* rowComments, int indent)
{
    auto* const* rows = static_cast<double* const*>(matrix.data);
    return putDoubles(
        out, matrix.name, matrix.nrow, matrix.ncol,
        [&](int32_t i, int32_t j) { return rows[i][j]; }, comment, rowComments, indent);
}

int amatTextPutChars(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     char* const* rows, const char* comment)
{
    // Only the declared count is worked out here; the texts are neither cut nor padded to it. With
    // ncol 0, rows "ab", null and "abcd" declare 4 columns, and the null one becomes an empty
    // line.
    int64_t declared = ncol;
    if (nrow <= 0) {
        declared = 0;
    } else if (ncol == 0 && rows) {
        size_t longest = 0;
        for (int32_t i = 0; i < nrow; ++i)
            if (rows[i] && std::strlen(rows[i]) > longest) longest = std::strlen(rows[i]);
        declared = static_cast<int64_t>(longest);
    }
    TextSink sink{out->fp};
    putComment(sink, comment);
    sink.put("char %s(%ld,%ld)\n", shownText(name), static_cast<long>(nrow),
             static_cast<long>(declared));
    if (rows)
        for (int32_t i = 0; i < nrow && !sink.failed; ++i) sink.put("%s\n", rows[i] ? rows[i] : "");
    sink.put("\n");
    // Messages show the column count as declared.
    return finish(sink, out, name, nrow, static_cast<int32_t>(declared));
}

int amatTextPutRheader(AmatOutput* out)
{
    TextSink sink{out->fp};
    // Any rowType other than realMatrix is declared as double.
    sink.put("%s%s", out->rowType == realMatrix ? "float " : "double ", shownText(out->rowName));
    if (sink.failed) return reportRowWise(out, sink.errorText());
    // The dimensions are rewritten in place after every row: they start right
    // after the name, with room for any row count.
    if (std::fgetpos(out->fp, &out->rowPosition) != 0) return reportRowWise(out, systemErrorText());
    // The 29 blanks are the reserve into which a longer row count can grow without reaching the
    // first row.
    sink.put(" (0,%ld)%29s\n", static_cast<long>(out->rowLength), "");
    if (sink.failed) return reportRowWise(out, sink.errorText());
    return 0;
}

// Goes back to the stored position, overwrites the sizes and returns to where the stream stood, so
// that the next row is appended. It needs a stream that can be repositioned and a header written
// before.
int amatTextPutRdims(AmatOutput* out)
{
    std::fpos_t here;
    if (std::fgetpos(out->fp, &here) != 0 || std::fsetpos(out->fp, &out->rowPosition) != 0)
        return reportRowWise(out, systemErrorText());
    TextSink sink{out->fp};
    // Starts on the blank that the header left before its parenthesis. With row length 3, " (0,3)"
    // becomes "(12,3) " after 12 rows, the last character falling on the padding.
    sink.put("(%ld,%ld) ", static_cast<long>(out->rowsWritten), static_cast<long>(out->rowLength));
    if (sink.failed) return reportRowWise(out, sink.errorText());
    if (std::fsetpos(out->fp, &here) != 0) return reportRowWise(out, systemErrorText());
    return 0;
}

int amatTextPutRfloat(AmatOutput* out, const float* row) { return putRow(out, row, " %14.7E", 5); }

int amatTextPutRdouble(AmatOutput* out, const double* row)
{
    return putRow(out, row, " %22.15E", 3);
}
