// String array operations: the String entry points over the generic array
// operations. Elements are char pointers; nothing here touches characters
// except the printer, which reads them.
//
// As in the Real family, the variadic entry points report only once their
// argument list is closed (array_generic.h).
#include "string_array.h"

#include "array_generic.h"
#include "core/console.h"
#include "runtime_strings.h"

using Int = std::int32_t;
using Str = char*;

// Binds each String operation to the generic array templates with char pointers as elements. Plain
// entry points forward directly. Most variadic ones let a list helper read the arguments into an
// ArrayFromList record, close the list and turn the record into the result with arrayListFinish.
// The two slice operations collect subscript items and a fault text instead, and pass both on
// after va_end. Const is cast away from incoming texts only because the element type is char*.
StringArray stringArrayCopyDims(Int k, const Int* sizes) { return arrayCopyDims<Str>(k, sizes); }

StringArray stringArrayCreateFromDims(Int k, const Int* sizes) { return arrayCreateFromDims<Str>(k, sizes); }

StringArray stringArrayCreateV(Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    // errorTrap does not return, so a report made while the list is being read would skip va_end;
    // the outcome therefore travels in r.
    ArrayFromList<Str> r = arrayCreateList<Str>(k, ap);
    va_end(ap);
    return arrayListFinish(r);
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
    // The list carries no count of its own: a.ndims decides how many subscripts are read, so a
    // caller must pass that many ints.
    Int p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    return *arrayElementAt(a, p);
}

// The value comes first because va_start needs the last named parameter, here the array. Only the
// pointer is kept, so a text from stringBuffer must not be read through the element after
// tempPoolsReset.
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
    // Elements come out in storage order; stringOrEmpty keeps a null element from reaching
    // printLine.
    for (Int p = 0; p < n; ++p) printLine(stringOrEmpty(a.data[p]));
}

StringArray stringArrayFromScalars(Int n, ...)
{
    va_list ap;
    va_start(ap, n);
    // Each argument must really have pointer type: a literal 0 meant as a null text would be
    // passed as an int.
    ArrayFromList<Str> r = arrayFromScalarsList<Str>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

StringArray stringArrayConstruct(Int n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<Str> r = arrayConstructList<Str>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

StringArray stringArrayCat(Int k, Int n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<Str> r = arrayCatList<Str>(k, n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

StringArray stringArrayPromote(StringArray a, Int n) { return arrayPromote(a, n); }

StringArray stringArrayScalarToArray(const char* s, Int n) { return arrayScalarToArray(const_cast<Str>(s), n); }

StringArray stringArraySlice(StringArray a, ...)
{
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, a);
    // A bad item is noted in fault rather than reported here, so that va_end is still reached.
    Int items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    return arraySliceAfterCollect(a, items, fault);
}

void stringArrayAssignSlice(StringArray source, StringArray destination, ...)
{
    // Without the copy, moving elements 1..2 of {a, b, c} onto 2..3 in ascending order would give
    // {a, a, a} instead of {a, a, b}. Copying before va_start also means that an exhausted pool is
    // reported with no list open.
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
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Str> r = arrayFillList<Str>(const_cast<Str>(s), k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

StringArray stringArrayFillInto(StringArray a, const char* s) { return arrayFillInto(a, const_cast<Str>(s)); }

StringArray stringArrayFillArray(StringArray a, Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Str> r = arrayFillArrayList(a, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

StringArray stringArrayVectorView(StringArray a) { return arrayVectorView(a); }

StringArray stringArrayMatrixView(StringArray a) { return arrayMatrixView(a); }

StringArray stringArraySubArray(Int leading, Int block, StringArray a) { return arraySubArray(leading, block, a); }

StringArray stringArrayTranspose(StringArray a) { return arrayTranspose(a); }

StringArray stringArraySymmetric(StringArray a) { return arraySymmetric(a); }

// With fewer than two dimensions the result is the argument itself, so storing into it changes a
// too.
StringArray stringArrayToColumnMajor(StringArray a) { return arrayToColumnMajor(a); }

void stringArrayColumnMajorFill(StringArray target, StringArray a) { arrayColumnMajorFill(target, a); }
