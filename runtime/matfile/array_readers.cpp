#include "array_readers.h"

#include <cstdlib>
#include <cstring>

#include "amat_open.h"
#include "matrix_reader.h"
#include "modellib/integer_array.h"
#include "modellib/real_array.h"
#include "modellib/string_array.h"
#include "modellib/temp_pools.h"

namespace {

// Shared by every null row and empty scalar result: never released, never
// written beyond its terminator.
constinit char emptyText[1] = "";

// Reads the matrices of the file in order until one is named matrixName; true
// with it in *found, which the caller releases. A file that does not open, a
// failed read (the end of the file included) and an absent name end the
// search. The input is closed either way, so that the conversions into the
// pools, whose exhaustion unwinds through errorTrap, run with no file open.
bool readNamedMatrix(const char* fileName, const char* matrixName, int strip, AmatMatrix* found)
{
    amatMatrixInit(found);
    AmatInput in{};
    if (amatOpen(fileName, "NoClass", nullptr, &in) != 0) return false;
    bool isFound = false;
    for (;;) {
        AmatMatrix m;
        amatMatrixInit(&m);
        if (amatGetMatrixCore(&in, &m, 0, nullptr, strip) != AmatRead) break;
        if (m.name && std::strcmp(m.name, matrixName) == 0) {
            *found = m;
            isFound = true;
            break;
        }
        amatMatrixFree(&m);
    }
    amatClose(&in);
    return isFound;
}

std::int64_t elementCount(const AmatMatrix& m)
{
    return static_cast<std::int64_t>(m.nrow) * static_cast<std::int64_t>(m.ncol);
}

// Element k (column-major) of a numeric matrix as a double; 0 for the others.
double elementAsDouble(const AmatMatrix& m, std::int64_t k)
{
    switch (m.type) {
    case integerMatrix: return static_cast<const std::int32_t*>(m.data)[k];
    case realMatrix: return static_cast<const float*>(m.data)[k];
    case doubleMatrix: return static_cast<const double*>(m.data)[k];
    default: return 0.0;
    }
}

// Before a matrix read from file goes into a pool: when the pool cannot take
// n more elements, the matrix is released first and the pool's own report
// raised, so that the unwinding leaves nothing behind.
void reserveOrReport(AmatMatrix* m, std::int64_t n, std::int64_t room, TempPoolKind pool)
{
    if (n <= room) return;
    amatMatrixFree(m);
    tempPoolExhausted(pool);
}

std::int64_t realRoom() { return kRealPoolCapacity - (tempPoolState.realTop - realPool); }
std::int64_t integerRoom()
{
    return kIntegerPoolCapacity - (tempPoolState.integerTop - integerPool);
}
std::int64_t stringPointerRoom()
{
    return kStringPointerPoolCapacity - (tempPoolState.stringPointerTop - stringPointerPool);
}

// A record of ndims sizes from the dims pool, every size 0.
template <class T>
ArrayRecord<T> emptyResult(std::int32_t ndims)
{
    ArrayRecord<T> r;
    r.ndims = ndims;
    r.dims = tempAllocDims(ndims);
    for (std::int32_t i = 0; i < ndims; ++i) r.dims[i] = 0;
    r.data = nullptr;
    return r;
}

}  // namespace

RealArray realArrayReadMatrixSized(const char* fileName, const char* matrixName, std::int32_t r,
                                   std::int32_t c)
{
    RealArray result = realArrayCreateMatrix(r, c);
    const std::int64_t rows = r, columns = c;
    for (std::int64_t k = 0; k < rows * columns; ++k) result.data[k] = 0.0;
    AmatMatrix m;
    if (!readNamedMatrix(fileName, matrixName, 1, &m)) return result;
    const std::int64_t usedRows = m.nrow < r ? m.nrow : r;
    const std::int64_t usedColumns = m.ncol < c ? m.ncol : c;
    for (std::int64_t i = 0; i < usedRows; ++i)
        for (std::int64_t j = 0; j < usedColumns; ++j)
            result.data[i * columns + j] = elementAsDouble(m, i + m.nrow * j);
    amatMatrixFree(&m);
    return result;
}

IntegerArray readMatrixSize(const char* fileName, const char* matrixName)
{
    IntegerArray result = integerArrayCreateVector(2);
    result.data[0] = result.data[1] = 0;
    AmatMatrix m;
    if (!readNamedMatrix(fileName, matrixName, 1, &m)) return result;
    result.data[0] = m.nrow;
    result.data[1] = m.ncol;
    amatMatrixFree(&m);
    return result;
}

RealArray realArrayReadMatrix(const char* fileName, const char* matrixName, std::int32_t vectorFlag)
{
    RealArray result = emptyResult<double>(2);
    result.data = tempAllocReal(0);
    AmatMatrix m;
    if (readNamedMatrix(fileName, matrixName, 1, &m)) {
        const std::int64_t n = elementCount(m);
        reserveOrReport(&m, n, realRoom(), TempPoolReal);
        result.data = tempAllocReal(static_cast<std::int32_t>(n));
        result.dims[0] = m.nrow;
        result.dims[1] = m.ncol;
        for (std::int64_t i = 0; i < m.nrow; ++i)
            for (std::int64_t j = 0; j < m.ncol; ++j)
                result.data[i * m.ncol + j] = elementAsDouble(m, i + m.nrow * j);
        amatMatrixFree(&m);
    }
    return vectorFlag == 1 ? realArrayVectorView(result) : result;
}

IntegerArray integerArrayReadMatrix(const char* fileName, const char* matrixName,
                                    std::int32_t vectorFlag)
{
    IntegerArray result = emptyResult<std::int32_t>(2);
    result.data = tempAllocInteger(0);
    AmatMatrix m;
    if (readNamedMatrix(fileName, matrixName, 1, &m)) {
        const std::int64_t n = elementCount(m);
        reserveOrReport(&m, n, integerRoom(), TempPoolInteger);
        result.data = tempAllocInteger(static_cast<std::int32_t>(n));
        result.dims[0] = m.nrow;
        result.dims[1] = m.ncol;
        const auto* values = static_cast<const std::int32_t*>(m.data);
        for (std::int64_t i = 0; i < m.nrow; ++i)
            for (std::int64_t j = 0; j < m.ncol; ++j)
                result.data[i * m.ncol + j] = m.type == integerMatrix ? values[i + m.nrow * j] : 0;
        amatMatrixFree(&m);
    }
    return vectorFlag == 1 ? integerArrayVectorView(result) : result;
}

StringArray stringArrayReadVector(const char* fileName, const char* matrixName,
                                  std::int32_t vectorFlag)
{
    StringArray result = emptyResult<char*>(1);
    result.data = tempAllocStringPtr(0);
    AmatMatrix m;
    // Strip 0: binary rows lose only their trailing NULs, not their blanks.
    if (readNamedMatrix(fileName, matrixName, 0, &m)) {
        if (m.type != charMatrix) {
            amatMatrixFree(&m);
        } else {
            reserveOrReport(&m, m.nrow, stringPointerRoom(), TempPoolStringPointer);
            result.data = tempAllocStringPtr(m.nrow);
            result.dims[0] = m.nrow;
            // The rows the read allocated become the array's texts; only the
            // row array and the name are released.
            char** rows = static_cast<char**>(m.data);
            for (std::int32_t k = 0; k < m.nrow; ++k)
                result.data[k] = rows[k] ? rows[k] : emptyText;
            std::free(rows);
            std::free(m.name);
        }
    }
    return vectorFlag == 1 ? stringArrayVectorView(result) : result;
}

double realReadScalar(const char* fileName, const char* matrixName)
{
    RealArray a = realArrayReadMatrix(fileName, matrixName, 2);
    return realArrayCount(a) > 0 ? a.data[0] : 0.0;
}

std::int32_t integerReadScalar(const char* fileName, const char* matrixName)
{
    IntegerArray a = integerArrayReadMatrix(fileName, matrixName, 2);
    return integerArrayCount(a) > 0 ? a.data[0] : 0;
}

const char* stringReadScalar(const char* fileName, const char* matrixName)
{
    StringArray a = stringArrayReadVector(fileName, matrixName, 1);
    return stringArrayCount(a) > 0 ? a.data[0] : emptyText;
}
