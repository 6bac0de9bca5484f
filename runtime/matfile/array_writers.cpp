#include "array_writers.h"

#include <cstdarg>
#include <cstring>

#include "amat_writer.h"
#include "modellib/integer_array.h"
#include "modellib/real_array.h"
#include "modellib/string_array.h"
#include "modellib/temp_pools.h"

namespace {

// Sizes of the matrix an array is written as.
template <class T>
std::int32_t firstSize(ArrayRecord<T> a)
{
    return a.ndims >= 1 ? a.dims[0] : 1;
}

template <class T>
std::int32_t secondSize(ArrayRecord<T> a)
{
    return a.ndims >= 2 ? a.dims[1] : 1;
}

std::int64_t roomFor(const double*)
{
    return kRealPoolCapacity - (tempPoolState.realTop - realPool);
}
std::int64_t roomFor(const std::int32_t*)
{
    return kIntegerPoolCapacity - (tempPoolState.integerTop - integerPool);
}
std::int64_t roomFor(char* const*)
{
    return kStringPointerPoolCapacity - (tempPoolState.stringPointerTop - stringPointerPool);
}

TempPoolKind poolOf(const double*) { return TempPoolReal; }
TempPoolKind poolOf(const std::int32_t*) { return TempPoolInteger; }
TempPoolKind poolOf(char* const*) { return TempPoolStringPointer; }

// True when the first two sizes of a cover no more elements than it holds;
// not so when a later size is 0, and the matrix written would then be read
// from beyond its elements.
template <class T>
bool coversItsElements(ArrayRecord<T> a)
{
    const std::int64_t rows = firstSize(a), columns = secondSize(a);
    return rows < 0 || columns < 0 || rows * columns <= arrayCount(a);
}

// The matrix view and the column-major copy of an array take 4 sizes and
// d1 * d2 elements from the pools, and the view needs the array to hold its
// d1 * d2 elements. When they do not fit, or the sizes disagree, the output
// is closed before the pools or the view report it, so that the unwinding of
// errorTrap leaves no file open.
template <class T>
void reserveOrReport(AmatOutput* out, va_list* groups, ArrayRecord<T> a)
{
    const std::int64_t rows = firstSize(a), columns = secondSize(a);
    const bool negative = rows < 0 || columns < 0;
    const bool sizesFit = kDimsPoolCapacity - (tempPoolState.dimsTop - dimsPool) >= 4;
    const bool elementsFit = !negative && rows * columns <= roomFor(static_cast<const T*>(nullptr));
    const bool covered = coversItsElements(a);
    if (sizesFit && elementsFit && covered) return;
    amatPutClose(out);
    va_end(*groups);
    if (!sizesFit) tempPoolExhausted(TempPoolDims);
    if (negative) tempPoolNegativeCount();
    if (!covered) arraySizeError();
    tempPoolExhausted(poolOf(static_cast<const T*>(nullptr)));
}

// Writes one scalar or array group; false for a kind that cannot be read.
bool writeGroup(AmatOutput* out, va_list* groups)
{
    char* name = const_cast<char*>(va_arg(*groups, const char*));
    const int kind = va_arg(*groups, int);
    const int isArray = va_arg(*groups, int);
    AmatMatrix m;
    if (!isArray) {
        switch (kind) {
        case doubleMatrix: {
            double value = va_arg(*groups, double);
            amatMatrixSet(name, 1, 1, doubleMatrix, &value, &m);
            amatPut(out, m);
            return true;
        }
        case integerMatrix: {
            std::int32_t value = va_arg(*groups, int);
            amatMatrixSet(name, 1, 1, integerMatrix, &value, &m);
            amatPut(out, m);
            return true;
        }
        case charMatrix: {
            char* row = const_cast<char*>(va_arg(*groups, const char*));
            amatMatrixSet(name, 1, row ? static_cast<std::int32_t>(std::strlen(row)) : 0,
                          charMatrix, &row, &m);
            amatPutPad(out, m, '\0');
            return true;
        }
        default: return false;
        }
    }
    switch (kind) {
    case doubleMatrix: {
        RealArray a = va_arg(*groups, RealArray);
        reserveOrReport(out, groups, a);
        TempPoolState saved = tempPoolMark();
        RealArray copy = realArrayToColumnMajor(realArrayMatrixView(a));
        amatMatrixSet(name, firstSize(a), secondSize(a), doubleMatrix, copy.data, &m);
        amatPut(out, m);
        tempPoolRestore(saved);
        return true;
    }
    case integerMatrix: {
        IntegerArray a = va_arg(*groups, IntegerArray);
        reserveOrReport(out, groups, a);
        TempPoolState saved = tempPoolMark();
        IntegerArray copy = integerArrayToColumnMajor(integerArrayMatrixView(a));
        amatMatrixSet(name, firstSize(a), secondSize(a), integerMatrix, copy.data, &m);
        amatPut(out, m);
        tempPoolRestore(saved);
        return true;
    }
    case charMatrix: {
        StringArray a = va_arg(*groups, StringArray);
        reserveOrReport(out, groups, a);
        TempPoolState saved = tempPoolMark();
        StringArray copy = stringArrayToColumnMajor(stringArrayMatrixView(a));
        // The first nrow texts of the column-major copy: the first column.
        const std::int32_t rows = firstSize(a);
        std::int32_t longest = 0;
        for (std::int32_t k = 0; k < rows; ++k) {
            const std::size_t length = copy.data[k] ? std::strlen(copy.data[k]) : 0;
            if (length > static_cast<std::size_t>(longest))
                longest = static_cast<std::int32_t>(length);
        }
        amatMatrixSet(name, rows, longest, charMatrix, copy.data, &m);
        amatPut(out, m);
        tempPoolRestore(saved);
        return true;
    }
    default: return false;
    }
}

}  // namespace

void writeMatrixVariables(const char* fileName, int count, ...)
{
    AmatOutput out{};
    if (amatPutOpen(fileName, binaryFormat, binNormal, "", "", "", &out) != 0) return;
    va_list groups;
    va_start(groups, count);
    for (int k = 0; k < count; ++k)
        if (!writeGroup(&out, &groups)) break;
    va_end(groups);
    amatPutClose(&out);
}

int realArrayWriteMatrix(const char* fileName, const char* matrixName, RealArray a)
{
    // The copy of an array with a later size 0 has no elements to write as
    // its first two sizes.
    if (!coversItsElements(a)) arraySizeError();
    TempPoolState saved = tempPoolMark();
    RealArray copy = realArrayToColumnMajor(a);
    AmatMatrix m;
    amatMatrixSet(const_cast<char*>(matrixName), firstSize(a), secondSize(a), doubleMatrix,
                  copy.data, &m);
    const int failed = amatPutFile(fileName, binaryFormat, m);
    tempPoolRestore(saved);
    return failed == 0 ? 1 : 0;
}
