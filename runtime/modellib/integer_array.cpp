// Integer array operations: the Integer entry points over the generic array
// operations, and the range and conversion that only Integer arrays have.
//
// As in the Real family, the variadic entry points report only once their
// argument list is closed (array_generic.h).
#include "integer_array.h"

#include <cmath>

#include "array_generic.h"
#include "temp_pools.h"

using Int = std::int32_t;

// Fixes the element type of the array_generic.h templates to int32, so that callers get plain
// function names while the algorithms and contract checks stay in one place. Records are passed by
// value but point to their sizes and elements, so a store through a parameter reaches the caller's
// data. Variadic functions first turn their argument list into an intermediate result, close the
// list, and only then finish or report. Only the range and the conversion from doubles loop over
// elements here; both bring each value into the int32 range before it is stored.
IntegerArray integerArrayCopyDims(Int k, const Int* sizes) { return arrayCopyDims<Int>(k, sizes); }

IntegerArray integerArrayCreateFromDims(Int k, const Int* sizes)
{
    return arrayCreateFromDims<Int>(k, sizes);
}

IntegerArray integerArrayCreateV(Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    // The outcome of reading the k sizes, good or bad, travels in r across va_end. Keep
    // arrayListFinish after va_end: it may leave through errorTrap, and then nothing behind it
    // would run.
    ArrayFromList<Int> r = arrayCreateList<Int>(k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayCreateMatrix(Int rows, Int columns) { return arrayCreateMatrix<Int>(rows, columns); }

IntegerArray integerArrayCreateVector(Int n) { return arrayCreateVector<Int>(n); }

IntegerArray integerArrayCreateLike(IntegerArray a) { return arrayCreateLike(a); }

IntegerArray integerArrayCopy(IntegerArray a) { return arrayCopy(a); }

void integerArrayAssign(IntegerArray target, IntegerArray source) { arrayAssign(target, source); }

Int integerArrayGet(IntegerArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    // The list must hold one int per dimension of a, since a.ndims decides how many subscripts are
    // expected. The position goes to arrayElementAt only after va_end, so the two calls should not
    // be merged into one expression.
    Int p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    return *arrayElementAt(a, p);
}

void integerArraySet(Int value, IntegerArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    Int p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    *arrayElementAt(a, p) = value;
}

Int integerArraySizeDim(IntegerArray a, Int i) { return arraySizeDim(a, i); }

IntegerArray integerArraySize(IntegerArray a) { return arraySize(a); }

Int integerArrayScalar(IntegerArray a) { return arrayScalar(a); }

void integerArrayPrint(IntegerArray a) { arrayPrint(a); }

IntegerArray integerArrayFromScalars(Int n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<Int> r = arrayFromScalarsList<Int>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayConstruct(Int n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<Int> r = arrayConstructList<Int>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayCat(Int k, Int n, ...)
{
    va_list ap;
    // The list starts behind n, the last named parameter. The dimension k is therefore not part of
    // it, and n counts only the arrays that follow.
    va_start(ap, n);
    ArrayFromList<Int> r = arrayCatList<Int>(k, n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayPromote(IntegerArray a, Int n) { return arrayPromote(a, n); }

IntegerArray integerArrayScalarToArray(Int x, Int n) { return arrayScalarToArray(x, n); }

IntegerArray integerArraySlice(IntegerArray a, ...)
{
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, a);
    // A bad subscript item is noted in fault instead of being reported here. Both the item count
    // and the fault are handed on once the list is closed, and the slice is built from them there.
    Int items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    return arraySliceAfterCollect(a, items, fault);
}

// Works on a private copy of the source, which costs pool storage on each call. With elements 1,
// 2, 3, 4 and the first three assigned to positions 2 to 4, the result is 1, 1, 2, 3; without the
// copy, an element could be overwritten before it is read.
void integerArrayAssignSlice(IntegerArray source, IntegerArray destination, ...)
{
    IntegerArray copy = arrayCopy(source);  // the source may overlap the destination
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, destination);
    Int items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    arrayAssignSliceAfterCollect(copy, destination, items, fault);
}

IntegerArray integerArrayFill(Int s, Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Int> r = arrayFillList<Int>(s, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayFillInto(IntegerArray a, Int s) { return arrayFillInto(a, s); }

IntegerArray integerArrayFillArray(IntegerArray a, Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Int> r = arrayFillArrayList(a, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

// No elements are copied, so a store through the view also changes a. Use integerArrayCopy where
// the result must be independent.
IntegerArray integerArrayVectorView(IntegerArray a) { return arrayVectorView(a); }

IntegerArray integerArrayMatrixView(IntegerArray a) { return arrayMatrixView(a); }

IntegerArray integerArraySubArray(Int leading, Int block, IntegerArray a)
{
    return arraySubArray(leading, block, a);
}

// The length of the buffer is not passed, so nothing here can compare it with the sizes: the
// caller must make sure that it holds d1 * ... * dk ints.
IntegerArray integerArrayWrap(Int* buffer, Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Int> r = arrayWrapList(buffer, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

IntegerArray integerArrayToColumnMajor(IntegerArray a) { return arrayToColumnMajor(a); }

void integerArrayColumnMajorFill(IntegerArray target, IntegerArray a) { arrayColumnMajorFill(target, a); }

IntegerArray integerArrayAddInto(IntegerArray target, IntegerArray a, IntegerArray b)
{
    return arrayAddInto(target, a, b);
}

IntegerArray integerArraySubInto(IntegerArray target, IntegerArray a, IntegerArray b)
{
    return arraySubInto(target, a, b);
}

IntegerArray integerArrayScaleInto(IntegerArray target, IntegerArray a, Int s)
{
    return arrayScaleInto(target, a, s);
}

IntegerArray integerArrayNegInto(IntegerArray target, IntegerArray a) { return arrayNegInto(target, a); }

// The Into form does the work on a fresh target shaped like a, so neither operand is changed. The
// subtraction, scaling and negation below are built the same way.
IntegerArray integerArrayAdd(IntegerArray a, IntegerArray b) { return arrayAddInto(arrayCreateLike(a), a, b); }

IntegerArray integerArraySub(IntegerArray a, IntegerArray b) { return arraySubInto(arrayCreateLike(a), a, b); }

IntegerArray integerArrayScale(IntegerArray a, Int s) { return arrayScaleInto(arrayCreateLike(a), a, s); }

// The one value without a counterpart is INT32_MIN: its negation wraps around to INT32_MIN itself.
IntegerArray integerArrayNeg(IntegerArray a) { return arrayNegInto(arrayCreateLike(a), a); }

Int integerArraySum(IntegerArray a) { return arraySum(a); }

Int integerArraySumAbs(IntegerArray a) { return arraySumAbs(a); }

// Wrapping can hide a large result completely: the elements 65536 and 65536 give 2^32, which is
// returned as 0.
Int integerArrayProduct(IntegerArray a) { return arrayProduct(a); }

Int integerArrayMax(IntegerArray a) { return arrayMax(a); }

Int integerArrayMin(IntegerArray a) { return arrayMin(a); }

Int integerArrayDot(IntegerArray u, IntegerArray v) { return arrayDot(u, v); }

IntegerArray integerArrayOuterProduct(IntegerArray u, IntegerArray v) { return arrayOuterProduct(u, v); }

IntegerArray integerArrayMulMMInto(IntegerArray target, IntegerArray a, IntegerArray b)
{
    return arrayMulMMInto(target, a, b);
}

IntegerArray integerArrayMulMVInto(IntegerArray target, IntegerArray a, IntegerArray v)
{
    return arrayMulMVInto(target, a, v);
}

IntegerArray integerArrayMulVMInto(IntegerArray target, IntegerArray v, IntegerArray a)
{
    return arrayMulVMInto(target, v, a);
}

IntegerArray integerArrayMulMM(IntegerArray a, IntegerArray b) { return arrayMulMM(a, b); }

IntegerArray integerArrayMulMV(IntegerArray a, IntegerArray v) { return arrayMulMV(a, v); }

IntegerArray integerArrayMulVM(IntegerArray v, IntegerArray a) { return arrayMulVM(v, a); }

IntegerArray integerArrayTranspose(IntegerArray a) { return arrayTranspose(a); }

IntegerArray integerArraySymmetric(IntegerArray a) { return arraySymmetric(a); }

IntegerArray integerArrayDiagonal(IntegerArray v) { return arrayDiagonal(v); }

IntegerArray integerArrayIdentity(Int n) { return arrayIdentity<Int>(n); }

IntegerArray integerArrayCross(IntegerArray x, IntegerArray y) { return arrayCross(x, y); }

IntegerArray integerArraySkew(IntegerArray x) { return arraySkew(x); }

// For k = 1 the result shares its elements with a, so a later store into it changes a as well.
// Other callers of the result should not assume fresh storage.
IntegerArray integerArrayPower(IntegerArray a, Int k) { return arrayPower(a, k); }

// Counts the elements first and then computes each from its index. 1 to 10 by 3 has span 9 and
// count 4, giving 1, 4, 7, 10; 10 to 1 by -4 has count floor(2.25) + 1 = 3, giving 10, 6, 2.
IntegerArray integerArrayRange(Int start, Int end, Int step)
{
    // The difference of two int32 values always fits in 64 bits, and so in
    // a double exactly; floor of the rounded quotient is then the exact
    // floor, since a quotient of such integers lies no closer than 1/|step|
    // to the next integer while its rounding error is below that.
    double span = static_cast<double>(static_cast<std::int64_t>(end) - start);
    // One formula serves both directions, because span and step have the same sign when the range
    // runs toward end. When it runs away, the count is zero or negative: 1 to 5 by -1 gives -3. A
    // zero step gives an infinity or NaN.
    double count = std::floor(span * 1.0 / step) + 1.0;
    Int n = 0;
    // The tests must come before the cast, which is undefined for values outside int32. What fails
    // them keeps n = 0 and gives an empty vector, such as the full int32 range by 1 with its 2^32
    // elements.
    if (std::isfinite(count) && count > 0.0 && count <= static_cast<double>(INT32_MAX))
        n = static_cast<Int>(count);
    IntegerArray r = arrayCreateVector<Int>(n);
    // Every element lies between start and end, so none overflows.
    for (Int i = 0; i < n; ++i) r.data[i] = static_cast<Int>(start + static_cast<std::int64_t>(i) * step);
    return r;
}

namespace {

// x truncated toward zero as int32, held at the int32 limits; NaN gives 0.
Int truncateToInteger(double x)
{
    // NaN is the only value unequal to itself. It has to be caught first, as it would fail both
    // limit tests below and reach the cast.
    if (!(x == x)) return 0;
    // Converting a double outside the int32 range is undefined, so both limits are settled before
    // the cast. Both are exact as doubles.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<Int>(x);  // in range: the conversion truncates
}

}  // namespace

IntegerArray integerArrayFromRealValues(const double* values, Int k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<Int> created = arrayCreateList<Int>(k, ap);
    va_end(ap);
    IntegerArray r = arrayListFinish(created);
    // The count comes from the sizes, not from the buffer: sizes 2 and 3 read values[0] to
    // values[5], which must all exist. 2.9 is stored as 2 and -2.9 as -2.
    Int n = arrayCount(r);
    for (Int i = 0; i < n; ++i) r.data[i] = truncateToInteger(values[i]);
    return r;
}
