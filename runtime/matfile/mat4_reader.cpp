// The MAT level-4 reader: the 20-byte record header with the name, and the
// elements of each stored type converted to the type the read chose.
//
// A record is five little-endian int32 (type, mrows, ncols, imagf, namlen),
// the name with its NUL, then mrows * ncols elements. The type is
// M*1000 + O*100 + P*10 + T: machine M (0, IEEE little-endian, is the only one
// read), a reserved digit O and the imaginary flag, neither looked at,
// precision P and text flag T.
#include "mat4_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "input_stream.h"
#include "mat4_layout.h"
#include "number_conversion.h"

static_assert(
    std::endian::native == std::endian::little,
    "MAT level-4 elements are read and written in the host's order, which must be little-endian");

namespace {

long asLong(int64_t v) { return static_cast<long>(v); }

const char* endOrSystemText(std::FILE* fp)
{
    return std::feof(fp) ? "End-Of-File reached." : systemErrorText();
}

int reportHeaderRead(const AmatInput* in)
{
    formatMessage("Error reading matrix header from file \"%s\":\n%s\n", shownText(in->fileName),
                  endOrSystemText(in->fp));
    return AmatReadError;
}

// Reads n bytes into buffer; whether all came.
bool readBytes(std::FILE* fp, void* buffer, size_t n)
{
    return n == 0 || std::fread(buffer, 1, n, fp) == n;
}

// Passes over n bytes by reading them, so that a file that ends among them
// is noticed.
bool skipBytes(std::FILE* fp, int64_t n)
{
    char scratch[512];
    while (n > 0) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(n, sizeof scratch));
        if (std::fread(scratch, 1, chunk, fp) != chunk) return false;
        n -= static_cast<int64_t>(chunk);
    }
    return true;
}

// The name of a record whose name the caller requires: up to one byte more
// than the longest name is kept for the comparison (a longer text cannot
// match), the rest passed over.
int readRequiredName(AmatInput* in, int32_t namlen, char* name, int maxNameLength)
{
    const int64_t kept = namlen <= 0 ? 0 : namlen <= maxNameLength + 1 ? namlen : maxNameLength;
    if (!readBytes(in->fp, name, static_cast<size_t>(kept))) return reportHeaderRead(in);
    name[kept] = '\0';
    if (namlen > kept && !skipBytes(in->fp, namlen - kept)) return reportHeaderRead(in);
    return 0;
}

// The name of a record read without a required name, allocated.
int readOwnName(AmatInput* in, int32_t namlen, char** name)
{
    if (namlen < 0) {
        // The byte count a negative length stands for cannot be allocated.
        errno = ENOMEM;
        formatMessage("Error when reading matrix from file \"%s\",\nbecause it is not possible to "
                      "allocate storage for\nthe matrix name (length = %ld)\n:%s\n",
                      shownText(in->fileName), static_cast<long>(static_cast<uint32_t>(namlen)),
                      systemErrorText());
        return AmatReadError;
    }
    // A name longer than the rest of the file comes short: say so before
    // allocating what the length asks for.
    const int64_t remaining = amatRemainingBytes(in->fp);
    if (remaining >= 0 && namlen > remaining) {
        formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                      shownText(in->fileName), "End-Of-File reached.");
        return AmatReadError;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(namlen) + 1));
    if (!text) {
        formatMessage("Error when reading matrix from file \"%s\",\nbecause it is not possible to "
                      "allocate storage for\nthe matrix name (length = %ld)\n:%s\n",
                      shownText(in->fileName), static_cast<long>(namlen) + 1, systemErrorText());
        return AmatReadError;
    }
    if (!readBytes(in->fp, text, static_cast<size_t>(namlen))) {
        std::free(text);
        return reportHeaderRead(in);
    }
    text[namlen] = '\0';
    *name = text;
    return 0;
}

size_t at(int32_t i, int32_t j, int32_t nrow)
{
    return static_cast<size_t>(i) + static_cast<size_t>(nrow) * static_cast<size_t>(j);
}

int reportNumericData(const AmatInput* in, const AmatMatrix* h)
{
    formatMessage("Error when reading numeric data of matrix \"%s(%ld,%ld)\" from file\n\"%s\"\n",
                  shownText(h->name), asLong(h->nrow), asLong(h->ncol), shownText(in->fileName));
    return AmatReadError;
}

// Stored element types and their conversions to the chosen ones.
template <typename T>
struct Stored;
template <>
struct Stored<int32_t> {
    static int32_t toInt(int32_t v) { return v; }
    static float toFloat(int32_t v) { return static_cast<float>(v); }
    static double toDouble(int32_t v) { return v; }
};
template <>
struct Stored<float> {
    static int32_t toInt(float v) { return amatDoubleToInt32(v); }
    static float toFloat(float v) { return v; }
    static double toDouble(float v) { return v; }
};
template <>
struct Stored<double> {
    static int32_t toInt(double v) { return amatDoubleToInt32(v); }
    static float toFloat(double v) { return amatDoubleToFloat(v); }
    static double toDouble(double v) { return v; }
};

// Stores element (i, j), stored as T, in h's storage of the chosen type.
template <typename T>
void store(AmatMatrix* h, int32_t i, int32_t j, T v)
{
    switch (h->type) {
    case integerMatrix:
        static_cast<int32_t*>(h->data)[at(i, j, h->nrow)] = Stored<T>::toInt(v);
        break;
    case realMatrix: static_cast<float*>(h->data)[at(i, j, h->nrow)] = Stored<T>::toFloat(v); break;
    case doubleRowMatrix: static_cast<double**>(h->data)[i][j] = Stored<T>::toDouble(v); break;
    default: static_cast<double*>(h->data)[at(i, j, h->nrow)] = Stored<T>::toDouble(v); break;
    }
}

template <typename T>
constexpr int32_t sameType()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return integerMatrix;
    else if constexpr (std::is_same_v<T, float>)
        return realMatrix;
    else
        return doubleMatrix;
}

// Reads the elements of h stored as T. Elements that need no conversion
// come with one read; the others through a small buffer, in file order.
template <typename T>
int readNumbers(AmatInput* in, AmatMatrix* h)
{
    const int32_t nrow = h->nrow;
    const int32_t ncol = h->ncol;
    const int64_t count = static_cast<int64_t>(nrow) * ncol;
    if (count <= 0) {
        if (in->binTrans && h->type == doubleRowMatrix) h->rowsRead = nrow;
        return 0;
    }
    constexpr size_t Chunk = 512;
    T buffer[Chunk];
    if (!in->binTrans) {
        // Column after column, as the storage is.
        if (h->type == sameType<T>()) {
            if (std::fread(h->data, sizeof(T), static_cast<size_t>(count), in->fp) !=
                static_cast<size_t>(count))
                return reportNumericData(in, h);
            return 0;
        }
        int32_t i = 0, j = 0;
        for (int64_t done = 0; done < count;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, Chunk));
            if (std::fread(buffer, sizeof(T), n, in->fp) != n) return reportNumericData(in, h);
            for (size_t k = 0; k < n; ++k) {
                store(h, i, j, buffer[k]);
                if (++i == nrow) {
                    i = 0;
                    ++j;
                }
            }
            done += static_cast<int64_t>(n);
        }
        return 0;
    }
    // Row after row. A row matrix continues from the rows it already holds.
    const int32_t firstRow = h->type == doubleRowMatrix ? std::clamp(h->rowsRead, 0, nrow) : 0;
    for (int32_t i = firstRow; i < nrow; ++i) {
        if constexpr (std::is_same_v<T, double>) {
            if (h->type == doubleRowMatrix) {
                if (std::fread(static_cast<double**>(h->data)[i], sizeof(double),
                               static_cast<size_t>(ncol), in->fp) != static_cast<size_t>(ncol))
                    return reportNumericData(in, h);
                continue;
            }
        }
        for (int32_t j = 0; j < ncol;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(ncol - j, Chunk));
            if (std::fread(buffer, sizeof(T), n, in->fp) != n) return reportNumericData(in, h);
            for (size_t k = 0; k < n; ++k, ++j) store(h, i, j, buffer[k]);
        }
    }
    if (h->type == doubleRowMatrix) h->rowsRead = nrow;
    return 0;
}

// A character code stored as a double: truncated, low 8 bits kept. NaN and
// values out of range give NUL.
char charCode(double v)
{
    return static_cast<char>(static_cast<uint32_t>(amatDoubleToInt32(v)) & 0xFFu);
}

// Reads n characters stored with precision P (5: bytes, 0: doubles).
bool readChars(std::FILE* fp, char* target, size_t n, int precision)
{
    if (precision == 5) return readBytes(fp, target, n);
    double buffer[256];
    for (size_t done = 0; done < n;) {
        const size_t chunk = std::min<size_t>(n - done, 256);
        if (std::fread(buffer, sizeof(double), chunk, fp) != chunk) return false;
        for (size_t k = 0; k < chunk; ++k) target[done + k] = charCode(buffer[k]);
        done += chunk;
    }
    return true;
}

bool isTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int reportCharStorage(const AmatInput* in, const AmatMatrix* h, int64_t characters)
{
    formatMessage("Error when reading text matrix \"%s(%ld,%ld)\" from file \"%s\",\nsince it is "
                  "not possible to allocate storage for\n%ld characters.\n",
                  shownText(h->name), asLong(h->nrow), asLong(h->ncol), shownText(in->fileName),
                  asLong(characters));
    return AmatReadError;
}

// Char codes are stored as doubles (precision 0) or as bytes (5).
int checkCharPrecision(const AmatInput* in, const AmatMatrix* h, int precision)
{
    if (precision == 0 || precision == 5) return 0;
    formatMessage("Wrong precision flag (= %d) of character matrix \"%s(%ld,%ld)\"\non file "
                  "\"%s\".\nFlag must be 0 (= 64-bit) or 5 (= 8-bit unsigned integer).\n",
                  precision, shownText(h->name), asLong(h->nrow), asLong(h->ncol),
                  shownText(in->fileName));
    return AmatReadError;
}

void releaseRows(char** rows, int32_t nrow)
{
    for (int32_t i = 0; i < nrow; ++i) {
        std::free(rows[i]);
        rows[i] = nullptr;
    }
}

}  // namespace

int amatBinReadHeader(AmatInput* in, AmatMatrix* h, char* nameBuffer, int maxNameLength,
                      int* precision)
{
    *precision = 0;
    unsigned char bytes[Mat4HeaderBytes];
    if (std::fread(bytes, 1, sizeof bytes, in->fp) != sizeof bytes) {
        // At the end of the stream, also within a header, the normal end.
        const bool atEnd = std::feof(in->fp);
        reportHeaderRead(in);
        return atEnd ? AmatEndOfFile : AmatReadError;
    }
    Mat4Header header = mat4DecodeHeader(bytes);

    const int32_t machine = header.type / 1000;
    if (machine != 0) {
        formatMessage("Not possible to read matrix \"%s\" from file \"%s\",\neither because it was "
                      "a textual file not starting with #1, or\nbecause binary file format was "
                      "generated on a machine\nwhich cannot be read on the current machine\n(type "
                      "flag on file = %ld, should be %ld.\n type = 0: IEEE Little Endian (PC, DEC "
                      "Risc)\n      = 1: IEEE Big Endian (Macintosh, SPARC, Apollo, SGI, HP9000)\n "
                      "     = 2: VAX D-float\n      = 3: VAX G-float\n      = 4: Cray).\n",
                      shownText(h->name), shownText(in->fileName), asLong(machine), 0L);
        return AmatReadError;
    }

    // The name: compared with the one required, or allocated.
    char* ownName = nullptr;
    const char* name = nullptr;
    // The caller's buffer holds maxNameLength characters and the terminator;
    // a name of namlen maxNameLength + 1 needs one more, so the name is read
    // into a buffer of this reader's.
    (void)nameBuffer;
    char nameRead[AmatMaxNameLength + 2];
    maxNameLength = std::clamp(maxNameLength, 0, AmatMaxNameLength);
    if (h->name) {
        if (int status = readRequiredName(in, header.namlen, nameRead, maxNameLength))
            return status;
        if (std::strcmp(nameRead, h->name) != 0) {
            formatMessage("Error when reading matrix \"%s\" from file \"%s\",\nbecause matrix-name "
                          "= \"%s\" required.\n",
                          nameRead, shownText(in->fileName), h->name);
            return AmatNotAsRequired;
        }
        name = nameRead;
    } else {
        if (int status = readOwnName(in, header.namlen, &ownName)) return status;
        name = ownName;
    }

    const int32_t rest = header.type % 1000 % 100;
    const int p = rest / 10;
    const int t = rest % 10;
    int32_t type = voidMatrix;
    if (t == 0) {
        switch (p) {
        case 0: type = doubleMatrix; break;
        case 1: type = realMatrix; break;
        case 2: type = integerMatrix; break;
        default:
            formatMessage("Wrong precision flag (= %d) of numeric matrix \"%s\" on file "
                          "\"%s\"\nFlag must be 0 (= 64-bit) or 1 (32-bit).\n",
                          p, name, shownText(in->fileName));
            std::free(ownName);
            return AmatReadError;
        }
    } else if (t == 1) {
        type = charMatrix;
    } else {
        formatMessage("Wrong type flag (= %d) of matrix \"%s\" on file \"%s\".\nThe type flag must "
                      "be 0 (= numeric matrix) or 1 (= character matrix).\n",
                      t, name, shownText(in->fileName));
        std::free(ownName);
        return AmatReadError;
    }

    if (ownName) h->name = ownName;
    h->type = type;
    if (in->binTrans) {
        h->nrow = header.ncols;
        h->ncol = header.mrows;
    } else {
        h->nrow = header.mrows;
        h->ncol = header.ncols;
    }
    *precision = p;
    return 0;
}

int amatBinReadInt(AmatInput* in, AmatMatrix* h) { return readNumbers<int32_t>(in, h); }
int amatBinReadFloat(AmatInput* in, AmatMatrix* h) { return readNumbers<float>(in, h); }
int amatBinReadDouble(AmatInput* in, AmatMatrix* h) { return readNumbers<double>(in, h); }

int amatBinReadChars(AmatInput* in, AmatMatrix* h, int precision, int strip)
{
    if (int status = checkCharPrecision(in, h, precision)) return status;
    const int32_t nrow = h->nrow;
    const int32_t ncol = h->ncol;
    auto** rows = static_cast<char**>(h->data);
    for (int32_t i = 0; i < nrow; ++i) rows[i] = nullptr;
    if (nrow <= 0) {
        h->ncol = 0;
        return 0;
    }
    const size_t width = static_cast<size_t>(std::max<int32_t>(ncol, 0));

    // binNormal: the whole block first, column after column.
    char* block = nullptr;
    if (!in->binTrans) {
        const size_t count = static_cast<size_t>(nrow) * width;
        block = static_cast<char*>(std::malloc(std::max<size_t>(count, 1)));
        if (!block) return reportCharStorage(in, h, static_cast<int64_t>(count));
        if (!readChars(in->fp, block, count, precision)) {
            formatMessage(
                "Error reading data of text matrix \"%s(%ld,%ld)\" from file \"%s\":\n%s\n",
                shownText(h->name), asLong(nrow), asLong(ncol), shownText(in->fileName),
                endOrSystemText(in->fp));
            std::free(block);
            return AmatReadError;
        }
    }
    char* row = static_cast<char*>(std::malloc(width + 1));
    if (!row) {
        std::free(block);
        return reportCharStorage(in, h, static_cast<int64_t>(width) + 1);
    }

    int32_t longest = 0;
    for (int32_t i = 0; i < nrow; ++i) {
        if (block) {
            for (size_t c = 0; c < width; ++c)
                row[c] = block[static_cast<size_t>(i) + static_cast<size_t>(nrow) * c];
        } else if (!readChars(in->fp, row, width, precision)) {
            formatMessage(
                "Error reading data of text matrix \"%s(%ld,%ld)\" from file \"%s\":\n%s\n",
                shownText(h->name), asLong(nrow), asLong(ncol), shownText(in->fileName),
                endOrSystemText(in->fp));
            releaseRows(rows, i);
            std::free(row);
            return AmatReadError;
        }
        // The pad after the text goes: trailing white space, or with strip 0
        // trailing NULs only.
        size_t kept = width;
        while (kept > 0 && (strip ? isTrailingSpace(row[kept - 1]) : row[kept - 1] == '\0')) --kept;
        if (kept == 0) continue;
        char* text = static_cast<char*>(std::malloc(kept + 1));
        if (!text) {
            releaseRows(rows, i);
            std::free(row);
            std::free(block);
            return reportCharStorage(in, h, static_cast<int64_t>(kept) + 1);
        }
        std::memcpy(text, row, kept);
        text[kept] = '\0';
        rows[i] = text;
        longest = std::max(longest, static_cast<int32_t>(kept));
    }
    std::free(row);
    std::free(block);
    h->ncol = longest;
    return 0;
}

int amatBinSkipData(AmatInput* in, const AmatMatrix* h, int precision)
{
    const bool chars = h->type == charMatrix;
    if (chars) {
        if (int status = checkCharPrecision(in, h, precision)) return status;
    }
    // Bytes an element takes, as the data readers read it.
    const int64_t size = chars ? (precision == 5 ? 1 : 8) : h->type == doubleMatrix ? 8 : 4;
    const int64_t elements = static_cast<int64_t>(h->nrow) * h->ncol;
    auto reportShort = [&](const char* reason) {
        if (!chars) return reportNumericData(in, h);
        formatMessage("Error reading data of text matrix \"%s(%ld,%ld)\" from file \"%s\":\n%s\n",
                      shownText(h->name), asLong(h->nrow), asLong(h->ncol), shownText(in->fileName),
                      reason);
        return static_cast<int>(AmatReadError);
    };
    if (elements <= 0) return 0;
    // Data beyond the end of the file are refused before moving; a stream
    // that cannot tell its size (a pipe) is read through, which notices the
    // end where it comes.
    const int64_t remaining = amatRemainingBytes(in->fp);
    if (remaining >= 0) {
        if (elements > remaining / size) return reportShort("End-Of-File reached.");
        if (std::fseek(in->fp, static_cast<long>(elements * size), SEEK_CUR) != 0)
            return reportShort(systemErrorText());
        return 0;
    }
    if (elements > INT64_MAX / size)
        return reportShort("End-Of-File reached.");  // more than any stream holds
    if (!skipBytes(in->fp, elements * size)) return reportShort(endOrSystemText(in->fp));
    return 0;
}
