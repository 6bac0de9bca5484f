// String array operations: the String entry points over the generic array
// operations. Elements are char pointers; nothing here touches characters
// except the printer, which reads them.
//
// As in the Real family, the variadic entry points take their pool storage
// before or after reading their argument list, never while it is open.
#include "string_array.h"

#include "array_generic.h"
#include "core/console.h"
#include "runtime_strings.h"

using Int = std::int32_t;
using Str = char*;

StringArray stringArrayCopyDims(Int k, const Int* sizes) { return arrayCopyDims<Str>(k, sizes); }

StringArray stringArrayCreateFromDims(Int k, const Int* sizes) { return arrayCreateFromDims<Str>(k, sizes); }

StringArray stringArrayCreateV(Int k, ...)
{
    StringArray r = arrayNewDims<Str>(k);
    va_list ap;
    va_start(ap, k);
    arrayReadSizes(r.dims, k, ap);
    va_end(ap);
    arrayNewElements(&r);
    return r;
}

StringArray stringArrayCreateMatrix(Int rows, Int columns) { return arrayCreateMatrix<Str>(rows, columns); }

StringArray stringArrayCreateVector(Int n) { return arrayCreateVector<Str>(n); }

StringArray stringArrayCreateLike(StringArray a) { return arrayCreateLike(a); }

StringArray stringArrayCopy(StringArray a) { return arrayCopy(a); }

void stringArrayAssign(StringArray target, StringArray source) { arrayAssign(target, source); }

const char* stringArrayGet(StringArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    Int p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    return *arrayElementAt(a, p);
}

void stringArraySet(const char* value, StringArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    Int p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    *arrayElementAt(a, p) = const_cast<Str>(value);
}

Int stringArraySizeDim(StringArray a, Int i) { return arraySizeDim(a, i); }

IntegerArray stringArraySize(StringArray a) { return arraySize(a); }

const char* stringArrayScalar(StringArray a) { return arrayScalar(a); }

void stringArrayPrint(StringArray a)
{
    printLabelInteger("Dims: ", a.ndims);
    for (Int i = 0; i < a.ndims; ++i) printLabelInteger(" ", a.dims[i]);
    Int n = arrayCount(a);
    for (Int p = 0; p < n; ++p) printLine(stringOrEmpty(a.data[p]));
}

StringArray stringArrayFromScalars(Int n, ...)
{
    StringArray r = arrayCreateVector<Str>(n);
    va_list ap;
    va_start(ap, n);
    arrayReadElements(r.data, n, ap);
    va_end(ap);
    return r;
}

StringArray stringArrayConstruct(Int n, ...)
{
    arrayRequireOperands(n);
    va_list ap;
    va_start(ap, n);
    StringArray first = arrayReadFirst<Str>(ap);
    va_end(ap);
    StringArray r = arrayConstructBegin(n, first);
    va_start(ap, n);
    bool agree = arrayConstructFrom(r, n, ap);
    va_end(ap);
    if (!agree) arraySizeError();
    return r;
}

StringArray stringArrayCat(Int k, Int n, ...)
{
    arrayRequireOperands(n);
    StringArray first;
    std::int64_t total = 0;
    va_list ap;
    va_start(ap, n);
    bool agree = arrayCatMeasure(k, n, ap, &first, &total);
    va_end(ap);
    StringArray r = arrayCatBegin(first, k, arrayCatTotal(agree, total));
    va_start(ap, n);
    arrayCatFrom(r, k, n, ap);
    va_end(ap);
    return r;
}

StringArray stringArrayPromote(StringArray a, Int n) { return arrayPromote(a, n); }

StringArray stringArrayScalarToArray(const char* s, Int n) { return arrayScalarToArray(const_cast<Str>(s), n); }

StringArray stringArraySlice(StringArray a, ...)
{
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, a);
    Int items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    return arraySliceAfterCollect(a, items, fault);
}

void stringArrayAssignSlice(StringArray source, StringArray destination, ...)
{
    StringArray copy = arrayCopy(source);  // the source may overlap the destination
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, destination);
    Int items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    arrayAssignSliceAfterCollect(copy, destination, items, fault);
}

StringArray stringArrayFill(const char* s, Int k, ...)
{
    StringArray r = arrayNewDims<Str>(k);
    va_list ap;
    va_start(ap, k);
    arrayReadSizes(r.dims, k, ap);
    va_end(ap);
    arrayNewElements(&r);
    return arrayFillInto(r, const_cast<Str>(s));
}

StringArray stringArrayFillInto(StringArray a, const char* s) { return arrayFillInto(a, const_cast<Str>(s)); }

StringArray stringArrayFillArray(StringArray a, Int k, ...)
{
    StringArray r = arrayFillArrayBegin(a, k);
    va_list ap;
    va_start(ap, k);
    arrayReadSizes(r.dims, k, ap);
    va_end(ap);
    return arrayFillArrayFinish(r, k, a);
}

StringArray stringArrayVectorView(StringArray a) { return arrayVectorView(a); }

StringArray stringArrayMatrixView(StringArray a) { return arrayMatrixView(a); }

StringArray stringArraySubArray(Int leading, Int block, StringArray a) { return arraySubArray(leading, block, a); }

StringArray stringArrayTranspose(StringArray a) { return arrayTranspose(a); }

StringArray stringArraySymmetric(StringArray a) { return arraySymmetric(a); }

StringArray stringArrayToColumnMajor(StringArray a) { return arrayToColumnMajor(a); }

void stringArrayColumnMajorFill(StringArray target, StringArray a) { arrayColumnMajorFill(target, a); }
