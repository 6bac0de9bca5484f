#include "matrix_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "input_stream.h"
#include "mat4_reader.h"
#include "text_reader.h"

namespace {

const char* typeName(int32_t type)
{
    switch (type) {
    case voidMatrix: return "voidMatrix";
    case integerMatrix: return "integerMatrix";
    case realMatrix: return "realMatrix";
    case doubleMatrix: return "doubleMatrix";
    case charMatrix: return "charMatrix";
    case doubleRowMatrix: return "doubleRowMatrix";
    default: return "unknown";
    }
}

// The element words of the header check's messages.
const char* elementWord(int32_t type)
{
    switch (type) {
    case integerMatrix: return "integer";
    case realMatrix: return "real";
    case doubleMatrix:
    case doubleRowMatrix: return "double";
    case charMatrix: return "char";
    default: return "unknown";
    }
}

long asLong(int64_t v) { return static_cast<long>(v); }

int64_t elementCount(const AmatMatrix& h) { return static_cast<int64_t>(h.nrow) * h.ncol; }

void reportFormat(const AmatInput* in)
{
    formatMessage("Error should never occur when reading file \"%s\"\n(FileFormat = %ld).\n",
                  shownText(in->fileName), static_cast<long>(in->format));
}

int reportStorage(const AmatInput* in, const AmatMatrix& h, int64_t elements)
{
    formatMessage("Error when reading numeric matrix \"%s(%ld,%ld)\" from file\n\"%s\", since it "
                  "is not possible to allocate storage for\n%ld numeric elements.\n",
                  shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName),
                  asLong(elements));
    return AmatReadError;
}

int reportType(const AmatInput* in, const AmatMatrix& h, int32_t type)
{
    formatMessage("Error should never occur when reading matrix \"%s(%ld,%ld)\"\nfrom file \"%s\" "
                  "(matrix->type = %ld)\n",
                  shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName),
                  asLong(type));
    return AmatReadError;
}

// Rows of a zero-width matrix take no room in a file, so their count is held
// to what a file of that size could sensibly describe.
constexpr int64_t ZeroWidthRowFloor = 65536;

// Bytes one element takes on file at the least.
int64_t bytesPerElement(const AmatInput* in, int32_t typeOnFile, int precision)
{
    if (in->format == textFormat) return 1;  // a number takes at least one character
    if (typeOnFile == charMatrix) return precision == 0 ? 8 : 1;
    return typeOnFile == doubleMatrix ? 8 : 4;
}

// What a read of data that the file cannot hold ends with: the text and
// status it would give at the end of the file, without first allocating what
// the header asks for.
int reportBeyondFile(const AmatInput* in, const AmatMatrix& h, bool charData)
{
    if (charData) {
        formatMessage("Error reading data of text matrix \"%s(%ld,%ld)\" from file \"%s\":\n%s\n",
                      shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName),
                      "End-Of-File reached.");
    } else if (in->format == textFormat) {
        formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                      shownText(in->fileName), "End-of-File reached");
    } else {
        formatMessage(
            "Error when reading numeric data of matrix \"%s(%ld,%ld)\" from file\n\"%s\"\n",
            shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName));
    }
    return AmatReadError;
}

// Whether the data of rows rows of h (ncol each) can still be in the file.
// remaining < 0: the stream cannot tell, and nothing is refused.
int checkRoom(const AmatInput* in, const AmatMatrix& h, int32_t typeOnFile, int precision,
              int64_t rows, int64_t remaining)
{
    if (remaining < 0) return 0;
    const bool charData = h.type == charMatrix;
    if (charData && in->format == textFormat) {
        // Every row is a line of its own, one character at the least.
        return rows <= remaining ? 0 : reportBeyondFile(in, h, true);
    }
    const int64_t elements = rows * h.ncol;
    if (elements == 0) {
        if ((charData || h.type == doubleRowMatrix) &&
            rows > std::max(remaining, ZeroWidthRowFloor))
            return reportStorage(in, h, rows);
        return 0;
    }
    if (elements > remaining / bytesPerElement(in, typeOnFile, precision))
        return reportBeyondFile(in, h, charData);
    return 0;
}

// Storage for a matrix read without storage of the caller's, by the chosen
// type h.type.
int allocateStorage(const AmatInput* in, AmatMatrix& h, int32_t typeOnFile, int precision,
                    int64_t remaining)
{
    const int64_t elements = elementCount(h);
    if (elements > INT32_MAX) return reportStorage(in, h, elements);
    if (int status = checkRoom(in, h, typeOnFile, precision, h.nrow, remaining)) return status;
    // Zero-size blocks are allocated with one element, so that an empty
    // matrix has storage like any other.
    const size_t n = static_cast<size_t>(std::max<int64_t>(elements, 1));
    const size_t rows = static_cast<size_t>(std::max<int32_t>(h.nrow, 1));
    h.capacity = 0;
    h.rowsRead = 0;
    switch (h.type) {
    case integerMatrix:
    case realMatrix: h.data = std::malloc(n * 4); break;
    case doubleMatrix: h.data = std::malloc(n * sizeof(double)); break;
    case charMatrix: h.data = std::calloc(rows, sizeof(char*)); break;
    case doubleRowMatrix: {
        const int32_t capacity = std::max<int32_t>(h.nrow, 10);
        auto** array =
            static_cast<double**>(std::calloc(static_cast<size_t>(capacity), sizeof(double*)));
        if (!array) break;
        const size_t width = static_cast<size_t>(std::max<int32_t>(h.ncol, 1)) * sizeof(double);
        for (int32_t i = 0; i < h.nrow; ++i) {
            array[i] = static_cast<double*>(std::malloc(width));
            if (!array[i]) {
                for (int32_t k = 0; k < i; ++k) std::free(array[k]);
                std::free(array);
                array = nullptr;
                break;
            }
        }
        if (array) {
            h.data = array;
            h.capacity = capacity;
        }
        break;
    }
    default: return reportType(in, h, h.type);
    }
    if (!h.data) return reportStorage(in, h, elements);
    return 0;
}

// Releases storage that a read allocated for a matrix of type type.
void releaseStorage(int32_t type, void* data, int32_t rows)
{
    if (type == charMatrix || type == doubleRowMatrix)
        amatFreeRows(static_cast<char**>(data), rows);
    else
        std::free(data);
}

// A resumed read continues the caller's doubleRowMatrix; the header on file
// must describe the same matrix grown by rows.
int checkResumed(const AmatInput* in, const AmatMatrix& h, const AmatMatrix& m)
{
    const char* file = shownText(in->fileName);
    const char* name = shownText(h.name);
    if (h.type != integerMatrix && h.type != realMatrix && h.type != doubleMatrix) {
        formatMessage(
            "Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause matrix should be "
            "of type \"integer\", \"real\" or \"double\"\nand not of type \"%s\".\n",
            name, asLong(h.nrow), asLong(h.ncol), file, h.type == charMatrix ? "char" : "unknown");
        return AmatReadError;
    }
    if (h.nrow < 0) {
        formatMessage("Wrong row dimension (= %ld) of matrix \"%s\" on file \"%s\".\nDimension "
                      "must be >= 0.\n",
                      asLong(h.nrow), name, file);
        return AmatReadError;
    }
    if (h.ncol < 0) {
        formatMessage("Wrong column dimension (= %ld) of matrix \"%s\" on file \"%s\".\nDimension "
                      "must be >= 0.\n",
                      asLong(h.ncol), name, file);
        return AmatReadError;
    }
    if (m.nrow < 0 || m.rowsRead < 0 || m.rowsRead > m.nrow || m.capacity < m.nrow) {
        formatMessage(
            "Programming error when reading matrix \"%s(%ld,%ld)\" from file \"%s\".\nFunction "
            "amatGetMatrix is called with storage supplied for the\nmatrix data (matrix.data != "
            "NULL), but row dimension, column dimension\nand matrix type are not all "
            "predefined\n(matrix.nrow = %ld, matrix.ncol = %ld, matrix.type = %s)\n",
            name, asLong(h.nrow), asLong(h.ncol), file, asLong(m.nrow), asLong(m.ncol),
            typeName(m.type));
        return AmatReadError;
    }
    if (h.nrow < m.nrow) {
        formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause row "
                      "dimension >= %ld required.\n",
                      name, asLong(h.nrow), asLong(h.ncol), file, asLong(m.nrow));
        return AmatReadError;
    }
    if (h.ncol != m.ncol) {
        formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause column "
                      "dimension = %ld required.\n",
                      name, asLong(h.nrow), asLong(h.ncol), file, asLong(m.ncol));
        return AmatReadError;
    }
    return 0;
}

// Storage of a resumed read: the caller's row array, grown when the matrix
// outgrew it, with rows for the new rows. The grown array and its capacity go
// to m at once, so that m stays whole whatever follows. Rows m.nrow ..
// *addedEnd-1 are this read's.
int growRows(const AmatInput* in, AmatMatrix& h, AmatMatrix* m, int32_t typeOnFile, int precision,
             int64_t remaining, int32_t* addedEnd)
{
    *addedEnd = m->nrow;
    h.capacity = m->capacity;
    h.rowsRead = m->rowsRead;
    h.data = m->data;
    // The grown matrix is held to what a fresh read of it could take.
    if (elementCount(h) > INT32_MAX) return reportStorage(in, h, elementCount(h));
    if (int status = checkRoom(in, h, typeOnFile, precision,
                               static_cast<int64_t>(h.nrow) - m->rowsRead, remaining))
        return status;
    if (h.nrow > m->capacity) {
        const int64_t wanted = std::max<int64_t>(h.nrow, 2 * static_cast<int64_t>(m->capacity));
        const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
        auto** array = static_cast<double**>(
            std::realloc(m->data, static_cast<size_t>(capacity) * sizeof(double*)));
        if (!array) return reportStorage(in, h, elementCount(h));
        for (int32_t i = m->capacity; i < capacity; ++i) array[i] = nullptr;
        m->data = array;
        m->capacity = capacity;
        h.data = array;
        h.capacity = capacity;
    }
    auto** array = static_cast<double**>(h.data);
    const size_t width = static_cast<size_t>(std::max<int32_t>(h.ncol, 1)) * sizeof(double);
    for (int32_t i = m->nrow; i < h.nrow; ++i) {
        array[i] = static_cast<double*>(std::malloc(width));
        if (!array[i]) return reportStorage(in, h, elementCount(h));
        *addedEnd = i + 1;
    }
    return 0;
}

// Releases the rows that a resumed read added to the caller's array.
void releaseNewRows(AmatMatrix* m, int32_t addedEnd)
{
    auto** array = static_cast<double**>(m->data);
    for (int32_t i = m->nrow; i < addedEnd; ++i) {
        std::free(array[i]);
        array[i] = nullptr;
    }
}

int reportRequirement(const AmatInput* in, const AmatMatrix& h, const char* what, int64_t required)
{
    char requirement[48];
    std::snprintf(requirement, sizeof requirement, what, asLong(required));
    formatMessage(
        "Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause %s required.\n",
        shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName), requirement);
    return AmatNotAsRequired;
}

// A matrix with elements that the check admitted fits the storage supplied,
// and one without elements writes nothing into an element block, whatever
// its dimensions. Its rows still go into the caller's row array, though
// (char rows, and the rows of a doubleRowMatrix, which a later release
// walks): those must fit.
int checkSuppliedStorage(const AmatInput* in, const AmatMatrix& h, const AmatMatrix& m)
{
    if (m.type != charMatrix && m.type != doubleRowMatrix) return 0;
    const int64_t rows = m.nrow < 0 ? -static_cast<int64_t>(m.nrow) : m.nrow;
    if (h.nrow > rows)
        return reportRequirement(in, h, m.nrow > 0 ? "row dimension = %ld" : "row dimension <= %ld",
                                 rows);
    return 0;
}

// Passes over the matrix of the header that amatGetName left pending and no
// read has used: the stream stands at that matrix's data, which are passed
// over too, so that the next header read is the next matrix's. A matrix whose
// data the file does not hold, or whose end cannot be told (a negative
// dimension), fails as its read would, with the read's text.
int discardPending(AmatInput* in)
{
    AmatMatrix& h = in->header;
    in->headerPending = 0;
    int status = 0;
    // Data that the file cannot hold are refused as a read refuses them,
    // before anything else about them is looked at, with the read's text.
    const bool hasData = static_cast<int64_t>(h.nrow) * h.ncol > 0 ||
                         (h.type == charMatrix && in->format == textFormat && h.nrow > 0);
    if (h.nrow < 0 || h.ncol < 0)
        status = amatCheckHeader(in, &h, AmatMatrix{});
    else if (hasData)
        status = checkRoom(in, h, h.type, in->pendingPrecision, h.nrow, amatRemainingBytes(in->fp));
    if (status == 0 && in->format == textFormat)
        status = amatTextSkipData(in, &h);
    else if (status == 0 && in->format == binaryFormat)
        status = amatBinSkipData(in, &h, in->pendingPrecision);
    std::free(h.name);
    h = AmatMatrix{};
    return status;
}

int readHeader(AmatInput* in, AmatMatrix* h, char* nameBuffer, int* precision)
{
    *precision = 0;
    switch (in->format) {
    case textFormat: return amatTextReadHeader(in, h, nameBuffer, AmatMaxNameLength);
    case binaryFormat: return amatBinReadHeader(in, h, nameBuffer, AmatMaxNameLength, precision);
    default: reportFormat(in); return AmatReadError;
    }
}

}  // namespace

int amatCheckHeader(AmatInput* in, const AmatMatrix* header, AmatMatrix r)
{
    const AmatMatrix& h = *header;
    const char* file = shownText(in->fileName);
    const char* name = shownText(h.name);
    const bool numericType =
        h.type == integerMatrix || h.type == realMatrix || h.type == doubleMatrix;
    if (r.type == integerMatrix || r.type == realMatrix || r.type == doubleMatrix ||
        r.type == doubleRowMatrix) {
        if (!numericType) {
            formatMessage(
                "Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause matrix "
                "should be of type \"integer\", \"real\" or \"double\"\nand not of type \"%s\".\n",
                name, asLong(h.nrow), asLong(h.ncol), file,
                h.type == charMatrix ? "char" : "unknown");
            return AmatNotAsRequired;
        }
    } else if (r.type == charMatrix && h.type != charMatrix) {
        formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause matrix "
                      "should be of type \"char\" and not of type \"%s\".\n",
                      name, asLong(h.nrow), asLong(h.ncol), file, elementWord(h.type));
        return AmatNotAsRequired;
    }
    if (h.nrow < 0) {
        formatMessage("Wrong row dimension (= %ld) of matrix \"%s\" on file \"%s\".\nDimension "
                      "must be >= 0.\n",
                      asLong(h.nrow), name, file);
        return AmatReadError;
    }
    if (h.ncol < 0) {
        formatMessage("Wrong column dimension (= %ld) of matrix \"%s\" on file \"%s\".\nDimension "
                      "must be >= 0.\n",
                      asLong(h.ncol), name, file);
        return AmatReadError;
    }
    if (elementCount(h) == 0) {
        formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause number "
                      "of matrix elements is zero.\n",
                      name, asLong(h.nrow), asLong(h.ncol), file);
        return AmatNoElements;
    }
    if (r.nrow >= 1 && h.nrow != r.nrow)
        return reportRequirement(in, h, "row dimension = %ld", r.nrow);
    if (r.ncol >= 1 && h.ncol != r.ncol)
        return reportRequirement(in, h, "column dimension = %ld", r.ncol);
    if (r.nrow < 0 && h.nrow > -static_cast<int64_t>(r.nrow))
        return reportRequirement(in, h, "row dimension <= %ld", -static_cast<int64_t>(r.nrow));
    if (r.ncol < 0 && h.ncol > -static_cast<int64_t>(r.ncol))
        return reportRequirement(in, h, "column dimension <= %ld", -static_cast<int64_t>(r.ncol));
    return 0;
}

int amatBinReadData(AmatInput* in, AmatMatrix* header, int typeOnFile, int precision, int strip)
{
    switch (typeOnFile) {
    case integerMatrix: return amatBinReadInt(in, header);
    case realMatrix: return amatBinReadFloat(in, header);
    case doubleMatrix: return amatBinReadDouble(in, header);
    case charMatrix: return amatBinReadChars(in, header, precision, strip);
    default:
        formatMessage("Error should never occur when reading file \"%s\"\n(matrix.type = %ld).\n",
                      shownText(in->fileName), static_cast<long>(typeOnFile));
        return AmatReadError;
    }
}

int amatCheckOpen(const AmatInput* in)
{
    if (in && in->fp) return 0;
    formatMessage("Matrix file is not open for reading.\n");
    return AmatReadError;
}

int amatGetMatrixCore(AmatInput* in, AmatMatrix* m, int forcedRealType, const std::fpos_t* position,
                      int strip)
{
    if (int status = amatCheckOpen(in)) return status;
    AmatMatrix& h = in->header;
    int precision = 0;
    // Only the caller's row matrix may continue from a saved position; any
    // other read with a position is an ordinary, fully checked read.
    const bool resumed = position && !in->headerPending && m->type == doubleRowMatrix && m->data;
    if (resumed) {
        // The file has grown since the stream last read it: what the stream
        // holds in its buffer is out of date, header and rows alike.
        std::fflush(in->fp);
    }

    // 1. Header: the one amatGetName left pending (its name is not compared
    // again: the caller chose the matrix by it), or the next one on file.
    if (in->headerPending) {
        in->headerPending = 0;
        std::free(h.name);  // the input's copy, kept for a discard's messages
        h.name = m->name;
        h.data = m->data;
        precision = in->pendingPrecision;
    } else {
        h = AmatMatrix{m->name, 0, 0, 0, m->data, 0, 0};
        char nameBuffer[AmatMaxNameLength + 1];
        if (int status = readHeader(in, &h, nameBuffer, &precision)) {
            h = AmatMatrix{};
            return status;
        }
    }
    char* const allocatedName = h.name != m->name ? h.name : nullptr;
    const int64_t remaining = amatRemainingBytes(in->fp);
    void* allocatedData = nullptr;
    int32_t allocatedRows = 0;
    int32_t addedEnd = m->nrow;  // resumed: rows m->nrow .. addedEnd-1 are this read's

    auto fail = [&](int status) {
        if (resumed) releaseNewRows(m, addedEnd);
        if (allocatedData) releaseStorage(h.type, allocatedData, allocatedRows);
        std::free(allocatedName);
        h = AmatMatrix{};
        return status == AmatNotAsRequired || status == AmatEndOfFile
                   ? status
                   : static_cast<int>(AmatReadError);
    };

    // 2. Check.
    if (resumed) {
        if (int status = checkResumed(in, h, *m)) return fail(status);
    } else {
        int status = amatCheckHeader(in, &h, *m);
        if (status == AmatNotAsRequired || status == AmatReadError) return fail(status);
    }

    // 3. Type.
    const int32_t typeOnFile = h.type;
    switch (m->type) {
    case voidMatrix:
        if ((h.type == realMatrix || h.type == doubleMatrix) &&
            (forcedRealType == realMatrix || forcedRealType == doubleMatrix))
            h.type = forcedRealType;
        break;
    case integerMatrix:
    case realMatrix:
    case doubleMatrix:
    case charMatrix:
    case doubleRowMatrix: h.type = m->type; break;
    default: return fail(reportType(in, h, m->type));
    }

    // 4. Storage.
    if (!m->data) {
        if (int status = allocateStorage(in, h, typeOnFile, precision, remaining))
            return fail(status);
        allocatedData = h.data;
        allocatedRows = h.nrow;
    } else if (resumed) {
        if (int status = growRows(in, h, m, typeOnFile, precision, remaining, &addedEnd))
            return fail(status);
        if (std::fsetpos(in->fp, position) != 0) return fail(reportStorage(in, h, elementCount(h)));
    } else {
        if (m->nrow == 0 || (m->ncol == 0 && m->type != charMatrix) || m->type == voidMatrix) {
            formatMessage(
                "Programming error when reading matrix \"%s(%ld,%ld)\" from file \"%s\".\nFunction "
                "amatGetMatrix is called with storage supplied for the\nmatrix data (matrix.data "
                "!= NULL), but row dimension, column dimension\nand matrix type are not all "
                "predefined\n(matrix.nrow = %ld, matrix.ncol = %ld, matrix.type = %s)\n",
                shownText(h.name), asLong(h.nrow), asLong(h.ncol), shownText(in->fileName),
                asLong(m->nrow), asLong(m->ncol), typeName(m->type));
            return fail(AmatReadError);
        }
        // A matrix without elements passes every dimension requirement, but
        // its rows would still go into a caller's row array: they must fit.
        if (int status = checkSuppliedStorage(in, h, *m)) return fail(status);
        h.capacity = m->capacity;
        h.rowsRead = 0;
    }

    // 5. Data.
    int status = AmatReadError;
    if (in->format == textFormat)
        status = amatTextReadData(in, &h);
    else
        status = amatBinReadData(in, &h, typeOnFile, precision, strip);
    if (status != 0) return fail(status);

    // 6. Result.
    if (!m->name) m->name = h.name;
    m->nrow = h.nrow;
    m->ncol = h.ncol;
    m->type = h.type;
    m->rowsRead = h.rowsRead;
    m->capacity = h.capacity;
    if (!m->data) m->data = h.data;
    h.name = nullptr;
    h.data = nullptr;
    return 0;
}

int amatGetMatrixReal(AmatInput* in, AmatMatrix* m, int forcedRealType)
{
    return amatGetMatrixCore(in, m, forcedRealType, nullptr, 1);
}

int amatGetMatrixResume(AmatInput* in, AmatMatrix* m, int forcedRealType,
                        const std::fpos_t* position)
{
    return amatGetMatrixCore(in, m, forcedRealType, position, 1);
}

char* amatGetName(AmatInput* in, int* endFlag)
{
    *endFlag = 0;
    if (amatCheckOpen(in) != 0) return nullptr;
    AmatMatrix& h = in->header;
    if (in->headerPending) {
        if (discardPending(in) != 0) return nullptr;
    }
    h = AmatMatrix{};
    char nameBuffer[AmatMaxNameLength + 1];
    int precision = 0;
    int status = readHeader(in, &h, nameBuffer, &precision);
    if (status != 0) {
        *endFlag = status == AmatEndOfFile ? 1 : 0;
        h = AmatMatrix{};
        return nullptr;
    }
    // The caller gets a name of its own; the input keeps the one read, for
    // the messages of a discard of this header.
    const size_t length = std::strlen(h.name) + 1;
    char* name = static_cast<char*>(std::malloc(length));
    if (!name) {
        formatMessage("Error when reading matrix from file \"%s\",\nbecause it is not possible to "
                      "allocate storage for\nthe matrix name (length = %ld)\n:%s\n",
                      shownText(in->fileName), static_cast<long>(length), systemErrorText());
        std::free(h.name);
        h = AmatMatrix{};
        return nullptr;
    }
    std::memcpy(name, h.name, length);
    in->headerPending = 1;
    in->pendingPrecision = precision;
    return name;
}
