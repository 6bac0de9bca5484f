/*
 * Turns matrices in memory into MAT level-4 records on an output's stdio stream. A whole matrix
 * goes out as header, name with NUL, then elements, with bstruct deciding both the order of the
 * dimensions in the header and the order of the elements, so the two choices must stay in step. A
 * matrix whose row count is still open starts with amatBinPutRheader, which remembers where its
 * header lies; amatBinPutRdims later overwrites that header from matHeader. These calls share
 * matHeader, which each new record refills.
 */
#include "mat4_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mat4_layout.h"

namespace {

// Returns 1 so that a caller can report and return in one statement. Call it right after the
// failure, before another library call can change the system error it shows.
int reportWrite(const AmatOutput* out, const char* name, int32_t nrow, int32_t ncol)
{
    formatMessage("Error when writing matrix \"%s(%ld,%ld)\" to file \"%s\":\n%s\n",
                  shownText(name), static_cast<long>(nrow), static_cast<long>(ncol),
                  shownFileName(out->fileName), systemErrorText());
    return 1;
}

int reportRowWise(const AmatOutput* out)
{
    formatMessage("Error when writing matrix \"%s\" row-wise to file \"%s\":\n%s\n",
                  shownText(out->rowName), shownFileName(out->fileName), systemErrorText());
    return 1;
}

// Writes matHeader as it stands, so the fields must be set before the call. A short count from
// fwrite is a failure.
bool writeHeader(AmatOutput* out)
{
    unsigned char bytes[Mat4HeaderBytes];
    mat4EncodeHeader(out->matHeader, bytes);
    return std::fwrite(bytes, 1, sizeof bytes, out->fp) == sizeof bytes;
}

// Fills matHeader for a matrix of nrow x ncol in the output's layout and
// writes it with the name and its NUL.
bool writeHead(AmatOutput* out, int32_t code, const char* name, int32_t nrow, int32_t ncol)
{
    // The same text gives both the stored length and the bytes written, so the two agree for a
    // null name too.
    const char* text = shownText(name);
    const size_t length = std::strlen(text) + 1;
    out->matHeader[Mat4Type] = code;
    // A 2 x 3 matrix is recorded as 2 x 3 under binNormal and as 3 x 2 otherwise.
    out->matHeader[Mat4Mrows] = out->bstruct == binNormal ? nrow : ncol;
    out->matHeader[Mat4Ncols] = out->bstruct == binNormal ? ncol : nrow;
    out->matHeader[Mat4Imagf] = 0;
    out->matHeader[Mat4Namlen] = static_cast<int32_t>(length);
    return writeHeader(out) && std::fwrite(text, 1, length, out->fp) == length;
}

// Records given by callers are trusted, but a negative dimension would
// stand for a write of most of the address space.
bool validDimensions(int32_t nrow, int32_t ncol)
{
    if (nrow >= 0 && ncol >= 0) return true;
    // No library call has failed here, so errno is set by hand to give the message a cause.
    errno = EINVAL;
    return false;
}

// The code and T are passed separately and must describe the same element size, since a reader
// finds the data's length from the code. A negative dimension stops before any byte is written.
template <typename T>
int putNumbers(AmatOutput* out, int32_t code, const char* name, int32_t nrow, int32_t ncol,
               const T* data)
{
    if (!validDimensions(nrow, ncol) || !writeHead(out, code, name, nrow, ncol))
        return reportWrite(out, name, nrow, ncol);
    const size_t count = static_cast<size_t>(nrow) * static_cast<size_t>(ncol);
    // An empty matrix is complete with its header and name; data is not touched and may be null.
    if (count == 0) return 0;
    if (out->bstruct == binNormal) {
        if (std::fwrite(data, sizeof(T), count, out->fp) != count)
            return reportWrite(out, name, nrow, ncol);
        return 0;
    }
    // Memory is column-major, so the elements of a row lie nrow apart and are written singly. For
    // 2 x 3 the indices go out as 0, 2, 4, 1, 3, 5.
    for (int32_t i = 0; i < nrow; ++i)
        for (int32_t j = 0; j < ncol; ++j)
            if (std::fwrite(&data[static_cast<size_t>(i) + static_cast<size_t>(nrow) * j],
                            sizeof(T), 1, out->fp) != 1)
                return reportWrite(out, name, nrow, ncol);
    return 0;
}

}  // namespace

int amatBinPutInt(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                  const int32_t* data)
{
    return putNumbers(out, Mat4IntegerCode, name, nrow, ncol, data);
}

int amatBinPutFloat(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                    const float* data)
{
    return putNumbers(out, Mat4FloatCode, name, nrow, ncol, data);
}

int amatBinPutDouble(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                     const double* data)
{
    return putNumbers(out, Mat4DoubleCode, name, nrow, ncol, data);
}

int amatBinPutDoubleRows(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                         AmatMatrix matrix)
{
    if (!validDimensions(nrow, ncol) || !writeHead(out, Mat4DoubleCode, name, nrow, ncol))
        return reportWrite(out, name, nrow, ncol);
    auto* const* rows = static_cast<double* const*>(matrix.data);
    // The product is taken in 64 bits because two int32_t dimensions can overflow 32. Returning
    // here also keeps rows from being read for an empty matrix.
    if (static_cast<int64_t>(nrow) * ncol == 0) return 0;
    if (out->bstruct != binNormal) {
        // Each row is contiguous in memory, so the transposed layout takes one fwrite per row.
        for (int32_t i = 0; i < nrow; ++i)
            if (std::fwrite(rows[i], sizeof(double), static_cast<size_t>(ncol), out->fp) !=
                static_cast<size_t>(ncol))
                return reportWrite(out, name, nrow, ncol);
        return 0;
    }
    // Column order takes one double from each separately stored row in turn, hence the single
    // writes.
    for (int32_t j = 0; j < ncol; ++j)
        for (int32_t i = 0; i < nrow; ++i)
            if (std::fwrite(&rows[i][j], sizeof(double), 1, out->fp) != 1)
                return reportWrite(out, name, nrow, ncol);
    return 0;
}

int amatBinPutChars(AmatOutput* out, const char* name, int32_t nrow, int32_t ncol,
                    char* const* rows, char pad)
{
    if (nrow == 0) ncol = 0;  // as messages show it
    // Only nrow is checked, since the width comes from the strings and not from ncol.
    if (!validDimensions(nrow, 0)) return reportWrite(out, name, nrow, ncol);
    auto row = [rows](int32_t i) -> const char* { return rows && rows[i] ? rows[i] : ""; };
    size_t longest = 0;
    for (int32_t i = 0; i < nrow; ++i) longest = std::max(longest, std::strlen(row(i)));
    // The width must fit the header's int32_t field, so this is settled before anything is
    // written.
    if (longest > INT32_MAX) {
        errno = EFBIG;
        return reportWrite(out, name, nrow, ncol);
    }
    const int32_t width = static_cast<int32_t>(longest);
    if (!writeHead(out, Mat4CharCode, name, nrow, width)) return reportWrite(out, name, nrow, ncol);
    // Rows "ab" and "c" with pad '.' go out as "acb." here, and as "ab" then "c." in the row-wise
    // branch below.
    if (out->bstruct == binNormal) {
        // Character c of every row, then c + 1.
        auto* lengths = static_cast<size_t*>(
            std::malloc(std::max<size_t>(static_cast<size_t>(nrow), 1) * sizeof(size_t)));
        if (!lengths) return reportWrite(out, name, nrow, ncol);
        // Lengths are kept so that the inner loop need not measure each row again for every
        // column, and so that it never reads past a short row's end.
        for (int32_t i = 0; i < nrow; ++i) lengths[i] = std::strlen(row(i));
        for (int32_t c = 0; c < width; ++c)
            for (int32_t i = 0; i < nrow; ++i) {
                const char byte = static_cast<size_t>(c) < lengths[i] ? row(i)[c] : pad;
                if (std::fputc(static_cast<unsigned char>(byte), out->fp) == EOF) {
                    std::free(lengths);
                    return reportWrite(out, name, nrow, ncol);
                }
            }
        std::free(lengths);
        return 0;
    }
    for (int32_t i = 0; i < nrow; ++i) {
        const char* text = row(i);
        const size_t length = std::strlen(text);
        if (std::fwrite(text, 1, length, out->fp) != length)
            return reportWrite(out, name, nrow, ncol);
        for (size_t c = length; c < longest; ++c)
            if (std::fputc(static_cast<unsigned char>(pad), out->fp) == EOF)
                return reportWrite(out, name, nrow, ncol);
    }
    return 0;
}

int amatBinPutRheader(AmatOutput* out)
{
    // The position is taken before the header is written, because amatBinPutRdims returns to it.
    if (std::fgetpos(out->fp, &out->rowPosition) != 0) return reportRowWise(out);
    const size_t length = std::strlen(shownText(out->rowName)) + 1;
    out->matHeader[Mat4Type] = out->rowType == doubleMatrix ? Mat4DoubleCode : Mat4FloatCode;
    // Each row becomes a column on file, so mrows is the row length and ncols counts rows,
    // starting at 0. Three rows of four values end as 4 x 3.
    out->matHeader[Mat4Mrows] = out->rowLength;
    out->matHeader[Mat4Ncols] = 0;
    out->matHeader[Mat4Imagf] = 0;
    out->matHeader[Mat4Namlen] = static_cast<int32_t>(length);
    if (!writeHeader(out) || std::fwrite(shownText(out->rowName), 1, length, out->fp) != length)
        return reportRowWise(out);
    return 0;
}

// matHeader must still hold this matrix's fields, with Mat4Ncols already raised to the row count.
// Only the fixed-size header is rewritten, so the name and rows after it stay put.
int amatBinPutRdims(AmatOutput* out)
{
    std::fpos_t here;
    if (std::fgetpos(out->fp, &here) != 0 || std::fsetpos(out->fp, &out->rowPosition) != 0)
        return reportRowWise(out);
    // Going back to the saved place lets the next row follow the last one instead of overwriting
    // the name.
    if (!writeHeader(out) || std::fsetpos(out->fp, &here) != 0) return reportRowWise(out);
    return 0;
}
