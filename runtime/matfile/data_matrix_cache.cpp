/*
 * Keeps matrices read from data files in one process-wide table and copies double matrices between
 * column-major records and a model's row-major arrays. A read splits its argument, searches the
 * table, and on a miss appends the whole file and searches again. Failures leave through errorTrap
 * and do not come back, so open files, partial records and scratch blocks are released first. The
 * set-up empties the table and must precede any search or load; readDataMatrix runs it itself.
 * Writing goes straight to a new file and leaves the table untouched.
 */
#include "data_matrix_cache.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "amat_open.h"
#include "amat_writer.h"
#include "core/console.h"

constinit DataMatrixCache dataMatrixCache = {{}, {}, 0, 1};

namespace {

constexpr const char* kDefaultDataFile = "kxdata.mat";

// The cache formats its texts here, not in messageBuffer, whose text a read
// error quotes. Static, so the text outlives the jump of errorTrap.
constexpr int kCacheMessageSize = 1000;
constinit char cacheMessage[kCacheMessageSize] = {};

// The file-name part of the last argument split by findDataMatrix. Grown as
// needed and kept (an argument has no length limit), so nothing is lost when a
// lookup below it ends in errorTrap.
constinit char* splitFileName = nullptr;
constinit std::size_t splitCapacity = 0;

[[noreturn]] void fail(const char* text)
{
    std::snprintf(cacheMessage, sizeof cacheMessage, "%s", text);
    errorTrap(cacheMessage);
}

[[noreturn]] void failFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

void failFormatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // A text of 1000 characters or more is cut to 999 and its terminator, so a long file name
    // cannot overrun the buffer.
    std::vsnprintf(cacheMessage, sizeof cacheMessage, format, arguments);
    va_end(arguments);
    errorTrap(cacheMessage);
}

// Releases the record being read (may be null) and closes the input, before a
// failure of loadDataFile is raised.
void abandonRead(AmatInput* in, AmatMatrix* m)
{
    if (m) {
        amatMatrixFree(m);
        std::free(m);
    }
    amatClose(in);
}

// Copies the first length characters of text into splitFileName.
const char* keepFileName(const char* text, std::size_t length)
{
    // The capacity counts the terminator: 10 characters need 11 bytes. The block only grows, and
    // the next split overwrites it, so the returned pointer holds for one lookup at a time.
    if (length + 1 > splitCapacity) {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid and still owned by splitFileName.
        char* grown = static_cast<char*>(std::realloc(splitFileName, length + 1));
        if (!grown) fail("Simulator is unfortunately out of memory.\n");
        splitFileName = grown;
        splitCapacity = length + 1;
    }
    std::memcpy(splitFileName, text, length);
    splitFileName[length] = '\0';
    return splitFileName;
}

inline const char* textOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void initDataMatrixCache()
{
    // The flag makes this run once. A second pass would set count to 0 and lose the entries loaded
    // since, whose indices callers may hold.
    if (dataMatrixCache.setupNeeded != 1) return;
    dataMatrixCache.setupNeeded = 0;
    dataMatrixCacheClearDerived();
    dataMatrixCache.count = 0;
}

int lookupDataMatrix(const char* fileName, const char* matrixName, int requiredType,
                     AmatMatrix** matrix)
{
    for (int k = 0; k < dataMatrixCache.count; ++k) {
        AmatMatrix* m = dataMatrixCache.matrices[k];
        if (std::strcmp(textOrEmpty(m->name), matrixName) != 0) continue;
        if (std::strcmp(dataMatrixCache.fileNames[k], fileName) != 0) continue;
        *matrix = m;
        // The first entry with this name and file decides: a type mismatch ends the search even if
        // a later duplicate would fit.
        if (m->type != requiredType)
            failFormatted("Matrix %s has wrong type in file %s.", matrixName, fileName);
        return k;
    }
    return DataMatrixAbsent;
}

int loadDataFile(const char* fileName)
{
    AmatInput in{};
    if (amatOpen(fileName, "NoClass", "", &in) != 0) return 1;
    for (;;) {
        // Catches a load that starts with the table already full, before a record is allocated for
        // it.
        if (dataMatrixCache.count >= DataMatrixCacheCapacity) {
            abandonRead(&in, nullptr);
            fail("Simulator is not able to read all matrices from data file.");
        }
        AmatMatrix* m = amatMatrixNew();
        if (!m) {
            abandonRead(&in, nullptr);
            fail("Simulator could not allocate space for matrix.");
        }
        const int status = amatGetMatrix(&in, m);
        if (status == AmatEndOfFile) {
            abandonRead(&in, m);
            return 0;
        }
        if (status != AmatRead) {
            // The reader's text is quoted before the clean-up calls run. errorTrap is then called
            // directly, since fail would format cacheMessage into itself.
            std::snprintf(cacheMessage, sizeof cacheMessage, "Error reading matrix:\n%s\n",
                          messageBuffer);
            abandonRead(&in, m);
            errorTrap(cacheMessage);
        }
        // Each entry gets its own copy of the name, because the caller's text may be
        // splitFileName, which the next split overwrites.
        const std::size_t length = std::strlen(fileName) + 1;
        char* copy = static_cast<char*>(std::malloc(length));
        if (!copy) {
            abandonRead(&in, m);
            fail("Simulator could not allocate space for matrix.");
        }
        std::memcpy(copy, fileName, length);
        // Only a completely read record with its name copy enters the table; count goes up last,
        // so a search never sees half an entry.
        dataMatrixCache.matrices[dataMatrixCache.count] = m;
        dataMatrixCache.fileNames[dataMatrixCache.count] = copy;
        dataMatrixCache.count += 1;
        if (dataMatrixCache.count >= DataMatrixCacheCapacity) {
            abandonRead(&in, nullptr);
            fail("Simulator is not able to read all matrices from data file.");
        }
    }
}

int findDataMatrix(const char* argument, int requiredType, AmatMatrix** matrix)
{
    // Splitting at the last slash lets the file name hold directories: "dir/a.mat/M" gives file
    // "dir/a.mat" and matrix "M".
    const char* slash = std::strrchr(argument, '/');
    const char* fileName = kDefaultDataFile;
    const char* matrixName = argument;
    if (slash) {
        fileName = keepFileName(argument, static_cast<std::size_t>(slash - argument));
        matrixName = slash + 1;
    }
    int index = lookupDataMatrix(fileName, matrixName, requiredType, matrix);
    if (index >= 0) return index;
    if (loadDataFile(fileName) == 1)
        failFormatted("Simulator could not find the data file %s.", fileName);
    // The load returns no position, so the table is searched again; a miss now means that the file
    // lacks the matrix.
    index = lookupDataMatrix(fileName, matrixName, requiredType, matrix);
    if (index >= 0) return index;
    failFormatted("Simulator could not find matrix %s in file %s.", matrixName, fileName);
}

double readDataMatrix(const char* argument, double* array, int nrow, int ncol)
{
    initDataMatrixCache();
    AmatMatrix* m = nullptr;
    findDataMatrix(argument, doubleMatrix, &m);
    if (m->nrow != nrow || m->ncol != ncol)
        failFormatted("Incompatible dimension of matrix: %s\n", textOrEmpty(m->name));
    const double* data = static_cast<const double*>(m->data);
    // Turns column-major into row-major. For 2 x 3, element (1, 0) moves from data[1] to array[3].
    // The 64-bit indices keep i * ncol from overflowing int.
    for (std::int64_t i = 0; i < nrow; ++i)
        for (std::int64_t j = 0; j < ncol; ++j) array[i * ncol + j] = data[i + nrow * j];
    return 1.0;
}

double writeDataMatrix(const char* name, const double* array, int nrow, int ncol)
{
    // A negative size asks for storage that cannot exist.
    if (nrow < 0 || ncol < 0) fail("Simulator is unfortunately out of memory.\n");
    const std::size_t count = static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol);
    // Bytes that would not fit in a size_t would wrap to a small block.
    if (count > SIZE_MAX / sizeof(double)) fail("Simulator is unfortunately out of memory.\n");
    const std::size_t nameLength = std::strlen(name);
    // An empty matrix still asks for one element, so a null result can only mean that memory ran
    // out.
    double* data = static_cast<double*>(std::malloc((count > 0 ? count : 1) * sizeof(double)));
    // sizeof ".mat" is 5 and includes the terminator, which the second memcpy below brings along.
    char* fileName = static_cast<char*>(std::malloc(nameLength + sizeof ".mat"));
    if (!data || !fileName) {
        std::free(data);
        std::free(fileName);
        fail("Simulator is unfortunately out of memory.\n");
    }
    for (std::int64_t i = 0; i < nrow; ++i)
        for (std::int64_t j = 0; j < ncol; ++j) data[i + nrow * j] = array[i * ncol + j];
    std::memcpy(fileName, name, nameLength);
    std::memcpy(fileName + nameLength, ".mat", sizeof ".mat");

    AmatMatrix m;
    amatMatrixSet(const_cast<char*>(name), nrow, ncol, doubleMatrix, data, &m);
    const int failed = amatPutFile(fileName, binaryFormat, m);
    // Both blocks go before the result is tested, because failFormatted does not return; its text
    // therefore quotes name, not fileName.
    std::free(data);
    std::free(fileName);
    if (failed != 0) failFormatted("Error writing matrix: %s\n%s\n", name, messageBuffer);
    return 1.0;
}
