// Real array operations: the Real entry points over the generic array
// operations, and the operations only Real arrays have.
//
// The variadic entry points report only once their argument list is closed
// (array_generic.h), so that a report through errorTrap never leaves a list
// unfinished.
#include "real_array.h"

#include <cmath>

#include "array_generic.h"
#include "core/console.h"
#include "temp_pools.h"

// Binds the array_generic.h templates to double elements and adds the operations in which rounding
// matters: relative difference, range, linspace and the conversions to and from int32. The plain
// entry points just forward their records. The variadic ones collect their arguments into an
// intermediate value, end the list and then finish, so that step order must be kept. New arrays
// take their elements from the temporary pools, while the Into forms write into a target that the
// caller already owns.
RealArray realArrayCopyDims(std::int32_t k, const std::int32_t* sizes)
{
    return arrayCopyDims<double>(k, sizes);
}

RealArray realArrayCreateFromDims(std::int32_t k, const std::int32_t* sizes)
{
    return arrayCreateFromDims<double>(k, sizes);
}

RealArray realArrayCreateV(std::int32_t k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<double> r = arrayCreateList<double>(k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayCreateMatrix(std::int32_t rows, std::int32_t columns)
{
    return arrayCreateMatrix<double>(rows, columns);
}

RealArray realArrayCreateVector(std::int32_t n) { return arrayCreateVector<double>(n); }

RealArray realArrayCreateLike(RealArray a) { return arrayCreateLike(a); }

RealArray realArrayCopy(RealArray a) { return arrayCopy(a); }

void realArrayAssign(RealArray target, RealArray source) { arrayAssign(target, source); }

double realArrayGet(RealArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    // Subscripts are read as ints, as many as a has dimensions. The element is touched only after
    // va_end, through the position kept in p.
    std::int32_t p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    return *arrayElementAt(a, p);
}

void realArraySet(double value, RealArray a, ...)
{
    va_list ap;
    va_start(ap, a);
    std::int32_t p = arrayCheckedLinearIndex(a.ndims, a.dims, ap);
    va_end(ap);
    *arrayElementAt(a, p) = value;
}

std::int32_t realArraySizeDim(RealArray a, std::int32_t i) { return arraySizeDim(a, i); }

IntegerArray realArraySize(RealArray a) { return arraySize(a); }

double realArrayScalar(RealArray a) { return arrayScalar(a); }

void realArrayPrint(RealArray a) { arrayPrint(a); }

// The compiler does not convert arguments behind the named ones, so a literal 1 is passed as an
// int, not as 1.0. Callers must pass doubles; a float is promoted by the language.
RealArray realArrayFromScalars(std::int32_t n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<double> r = arrayFromScalarsList<double>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayConstruct(std::int32_t n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<double> r = arrayConstructList<double>(n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayCat(std::int32_t k, std::int32_t n, ...)
{
    va_list ap;
    va_start(ap, n);
    ArrayFromList<double> r = arrayCatList<double>(k, n, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayPromote(RealArray a, std::int32_t n) { return arrayPromote(a, n); }

RealArray realArrayScalarToArray(double x, std::int32_t n) { return arrayScalarToArray(x, n); }

RealArray realArraySlice(RealArray a, ...)
{
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, a);
    std::int32_t items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    return arraySliceAfterCollect(a, items, fault);
}

// The copy is taken before anything is written, so a source that is a view into the destination
// still delivers its old values. It stays in the pool until the pool is released.
void realArrayAssignSlice(RealArray source, RealArray destination, ...)
{
    RealArray copy = arrayCopy(source);  // the source may overlap the destination
    const char* fault = nullptr;
    va_list ap;
    va_start(ap, destination);
    std::int32_t items = arrayCollectIndexItems(ap, &fault);
    va_end(ap);
    arrayAssignSliceAfterCollect(copy, destination, items, fault);
}

RealArray realArrayFill(double s, std::int32_t k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<double> r = arrayFillList<double>(s, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayFillInto(RealArray a, double s) { return arrayFillInto(a, s); }

RealArray realArrayFillArray(RealArray a, std::int32_t k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<double> r = arrayFillArrayList(a, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

RealArray realArrayVectorView(RealArray a) { return arrayVectorView(a); }

RealArray realArrayMatrixView(RealArray a) { return arrayMatrixView(a); }

RealArray realArraySubArray(std::int32_t leading, std::int32_t block, RealArray a)
{
    return arraySubArray(leading, block, a);
}

RealArray realArrayWrap(double* buffer, std::int32_t k, ...)
{
    va_list ap;
    va_start(ap, k);
    ArrayFromList<double> r = arrayWrapList(buffer, k, ap);
    va_end(ap);
    return arrayListFinish(r);
}

// The buffer comes without a length: the caller must provide room for all elements of a.
void realArrayCopyOut(double* buffer, RealArray a) { arrayCopyOut(buffer, a); }

RealArray realArrayToColumnMajor(RealArray a) { return arrayToColumnMajor(a); }

void realArrayColumnMajorFill(RealArray target, RealArray a) { arrayColumnMajorFill(target, a); }

// The returned record must be the target, because realArrayAdd passes in a new array and hands
// back whatever comes out of this operation.
RealArray realArrayAddInto(RealArray target, RealArray a, RealArray b)
{
    return arrayAddInto(target, a, b);
}

RealArray realArraySubInto(RealArray target, RealArray a, RealArray b)
{
    return arraySubInto(target, a, b);
}

RealArray realArrayScaleInto(RealArray target, RealArray a, double s)
{
    return arrayScaleInto(target, a, s);
}

RealArray realArrayNegInto(RealArray target, RealArray a) { return arrayNegInto(target, a); }

RealArray realArrayAdd(RealArray a, RealArray b) { return arrayAddInto(arrayCreateLike(a), a, b); }

RealArray realArraySub(RealArray a, RealArray b) { return arraySubInto(arrayCreateLike(a), a, b); }

RealArray realArrayScale(RealArray a, double s) { return arrayScaleInto(arrayCreateLike(a), a, s); }

RealArray realArrayNeg(RealArray a) { return arrayNegInto(arrayCreateLike(a), a); }

// Divides once and then multiplies each element by the reciprocal, so the last bit can differ from
// a direct division: 49.0 over 49.0 gives 0.9999999999999999. A zero s is not reported here; the
// factor simply becomes infinite.
RealArray realArrayDivScalar(RealArray a, double s)
{
    double r = 1.0 / s;
    return realArrayScale(a, r);
}

double realArraySum(RealArray a) { return arraySum(a); }

double realArraySumAbs(RealArray a) { return arraySumAbs(a); }

double realArrayProduct(RealArray a) { return arrayProduct(a); }

double realArrayMax(RealArray a) { return arrayMax(a); }

double realArrayMin(RealArray a) { return arrayMin(a); }

// Adds |a - b| / (|a| + 1) over the elements, where the 1 keeps the divisor away from zero. For a
// = 1, 3 and b = 2, 1 this is 1/2 + 2/4 = 1. The measure is scaled by a alone, so swapping the
// arguments can change it.
double realArrayRelDiffSum(RealArray a, RealArray b)
{
    std::int32_t n = arrayCount(a);
    // Only a b that is too short is an error. Extra elements of b are ignored, and the shapes are
    // not compared.
    if (arrayCount(b) < n) arraySizeError();
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i)
        sum += std::fabs((a.data[i] - b.data[i]) / (std::fabs(a.data[i]) + 1.0));
    return sum;
}

double realArrayDot(RealArray u, RealArray v) { return arrayDot(u, v); }

RealArray realArrayOuterProduct(RealArray u, RealArray v) { return arrayOuterProduct(u, v); }

RealArray realArrayMulMMInto(RealArray target, RealArray a, RealArray b)
{
    return arrayMulMMInto(target, a, b);
}

RealArray realArrayMulMVInto(RealArray target, RealArray a, RealArray v)
{
    return arrayMulMVInto(target, a, v);
}

RealArray realArrayMulVMInto(RealArray target, RealArray v, RealArray a)
{
    return arrayMulVMInto(target, v, a);
}

RealArray realArrayMulMM(RealArray a, RealArray b) { return arrayMulMM(a, b); }

RealArray realArrayMulMV(RealArray a, RealArray v) { return arrayMulMV(a, v); }

RealArray realArrayMulVM(RealArray v, RealArray a) { return arrayMulVM(v, a); }

RealArray realArrayTranspose(RealArray a) { return arrayTranspose(a); }

RealArray realArraySymmetric(RealArray a) { return arraySymmetric(a); }

RealArray realArrayDiagonal(RealArray v) { return arrayDiagonal(v); }

RealArray realArrayIdentity(std::int32_t n) { return arrayIdentity<double>(n); }

RealArray realArrayCross(RealArray x, RealArray y) { return arrayCross(x, y); }

RealArray realArraySkew(RealArray x) { return arraySkew(x); }

RealArray realArrayPower(RealArray a, std::int32_t k) { return arrayPower(a, k); }

// Finds the number of elements with a small allowance for rounding, then computes each one from
// its index. A range that points away from end, a zero step, a NaN or a count beyond int32 gives
// an empty vector.
RealArray realArrayRange(double start, double end, double step)
{
    double span = end - start;
    double s = step;
    // A descending range is mirrored so that one count formula serves both directions: 5 to 1 by
    // -2 becomes span 4 and s = 2, hence 3 elements. The elements themselves still use the signed
    // step.
    if (step < 0.0) {
        span = -span;
        s = -s;
    }
    // The allowance stays zero when step and span are both whole numbers, so such ranges are
    // counted without any widening. Otherwise it grows with the size of the operands, as their
    // rounding errors do.
    double tolerance = 0.0;
    if (std::floor(s) != s) tolerance += std::fabs(span);
    if (std::floor(span) != span) tolerance += std::fabs(end) + std::fabs(start);
    // 0 to 0.3 by 0.1 shows the need: 0.3 / 0.1 comes out just below 3, and floor would drop the
    // last point. Here tolerance is 0.6, the sum moves just above 0.3, and the count is 4.
    double count = std::floor((tolerance * 1.11022302462516e-16 + span) / s) + 1.0;
    std::int32_t n = 0;
    if (std::isfinite(count) && count <= static_cast<double>(INT32_MAX) && count > 0.0)
        n = static_cast<std::int32_t>(count);
    RealArray r = arrayCreateVector<double>(n);
    // Multiplying by the index avoids the error that repeated addition would build up. The last
    // element can still pass end by a rounding error: 3 * 0.1 is slightly more than 0.3.
    for (std::int32_t i = 0; i < n; ++i) r.data[i] = i * step + start;
    return r;
}

RealArray realArrayLinspace(double x1, double x2, std::int32_t n)
{
    // Control does not come back from errorTrap, so the store at n - 1 below never sees a negative
    // index.
    if (n < 1) errorTrap("Linspace needs at least one point.");
    RealArray r = arrayCreateVector<double>(n);
    // For n = 1 this divides by zero, but the loop then does not run and h is never used; the
    // single point is x2.
    double h = (x2 - x1) / (n - 1);
    for (std::int32_t i = 0; i < n - 1; ++i) r.data[i] = i * h + x1;
    // Stored directly instead of computed, so the end point is exact. 0 to 1 with 5 points has h =
    // 0.25 and gives 0, 0.25, 0.5, 0.75 and then 1.
    r.data[n - 1] = x2;
    return r;
}

// Only the elements are new: the result points to the sizes of a and is valid only as long as they
// are. Every int32 is exact as a double, so no value changes.
RealArray realArrayFromInteger(IntegerArray a)
{
    std::int32_t n = arrayCount(a);
    RealArray r;
    r.ndims = a.ndims;
    r.dims = a.dims;
    r.data = tempAllocReal(n);
    for (std::int32_t i = 0; i < n; ++i) r.data[i] = a.data[i];
    return r;
}

// Like the conversion above, this shares the sizes of a and allocates elements only. Values are
// rounded down, so -2.5 becomes -3, unlike the truncation in integerArrayFromRealValues, which
// gives -2.
IntegerArray realArrayToInteger(RealArray a)
{
    std::int32_t n = arrayCount(a);
    IntegerArray r;
    r.ndims = a.ndims;
    r.dims = a.dims;
    r.data = tempAllocInteger(n);
    for (std::int32_t i = 0; i < n; ++i) r.data[i] = realFloorToInteger(a.data[i]);
    return r;
}

std::int32_t realFloorToInteger(double x)
{
    double f = std::floor(x);
    // NaN passes through floor unchanged and would fail both limit tests, so it is turned into 0
    // before them.
    if (!(f == f)) return 0;
    // Infinities and large values stop at the int32 limits here, because casting them would be
    // undefined.
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(f);
}
