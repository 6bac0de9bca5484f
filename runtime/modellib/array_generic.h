// Array operations written once over the element type. Each array family
// (Real, Integer and Boolean, String) is a set of thin named entry points
// over these templates: the structural operations (constructors, joining,
// slicing, filling, views, transposes, column-major copies) for every
// element type, the arithmetic ones for the numeric types.
//
// Every operation takes its storage from the temporary pools (or shares an
// argument's), never from the heap. Operands that violate an operation's
// contract (subscripts outside their dimension, sizes that do not agree,
// negative counts) are reported through errorTrap instead of reading or
// writing outside the arrays; valid operands give the same results as an
// unchecked implementation.
//
// Nothing here holds an object with a destructor: errorTrap unwinds through
// these frames.
#pragma once

#include <cstdint>

#include "array_core.h"
#include "core/console.h"
#include "temp_pools.h"

// ---- Element storage per element type ------------------------------------

template <class T>
T* arrayAllocElements(std::int32_t n);
template <>
inline double* arrayAllocElements<double>(std::int32_t n)
{
    return tempAllocReal(n);
}
template <>
inline std::int32_t* arrayAllocElements<std::int32_t>(std::int32_t n)
{
    return tempAllocInteger(n);
}
template <>
inline char** arrayAllocElements<char*>(std::int32_t n)
{
    return tempAllocStringPtr(n);
}

// ---- Element arithmetic: IEEE for doubles, two's-complement wrap for int32 --

inline double arrayElementAdd(double a, double b) { return a + b; }
inline double arrayElementSub(double a, double b) { return a - b; }
inline double arrayElementMul(double a, double b) { return a * b; }
inline double arrayElementNeg(double a) { return -a; }
inline double arrayElementAbs(double a) { return a < 0.0 ? -a : (a == 0.0 ? 0.0 : a); }

inline std::int32_t arrayElementAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t arrayElementSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t arrayElementMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t arrayElementNeg(std::int32_t a)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}
inline std::int32_t arrayElementAbs(std::int32_t a) { return a < 0 ? arrayElementNeg(a) : a; }

// ---- Constructors, access and shape --------------------------------------

// A record with k fresh sizes (not yet set) and no elements.
template <class T>
inline ArrayRecord<T> arrayNewDims(std::int32_t k)
{
    ArrayRecord<T> r;
    r.dims = tempAllocDims(k);
    r.ndims = k;
    r.data = nullptr;
    return r;
}

// Fresh elements for a record whose sizes are set; a negative size is
// rejected by the allocator.
template <class T>
inline void arrayNewElements(ArrayRecord<T>* r)
{
    r->data = arrayAllocElements<T>(arrayCount(*r));
}

template <class T>
ArrayRecord<T> arrayCopyDims(std::int32_t k, const std::int32_t* sizes)
{
    ArrayRecord<T> r = arrayNewDims<T>(k);
    for (std::int32_t i = 0; i < k; ++i) r.dims[i] = sizes[i];
    return r;
}

template <class T>
ArrayRecord<T> arrayCreateFromDims(std::int32_t k, const std::int32_t* sizes)
{
    ArrayRecord<T> r = arrayCopyDims<T>(k, sizes);
    arrayNewElements(&r);
    return r;
}

template <class T>
ArrayRecord<T> arrayCreateMatrix(std::int32_t rows, std::int32_t columns)
{
    ArrayRecord<T> r = arrayNewDims<T>(2);
    r.dims[0] = rows;
    r.dims[1] = columns;
    arrayNewElements(&r);
    return r;
}

template <class T>
ArrayRecord<T> arrayCreateVector(std::int32_t n)
{
    ArrayRecord<T> r = arrayNewDims<T>(1);
    r.dims[0] = n;
    arrayNewElements(&r);
    return r;
}

template <class T>
ArrayRecord<T> arrayCreateLike(ArrayRecord<T> a)
{
    return arrayCreateFromDims<T>(a.ndims, a.dims);
}

template <class T>
ArrayRecord<T> arrayCopy(ArrayRecord<T> a)
{
    ArrayRecord<T> r = arrayCreateLike(a);
    std::int32_t n = arrayCount(a);
    for (std::int32_t i = 0; i < n; ++i) r.data[i] = a.data[i];
    return r;
}

// The first Count(target) elements of source, in order, whatever the shapes.
template <class T>
void arrayAssign(ArrayRecord<T> target, ArrayRecord<T> source)
{
    std::int32_t n = arrayCount(target);
    if (arrayCount(source) < n) arraySizeError();
    for (std::int32_t i = 0; i < n; ++i) target.data[i] = source.data[i];
}

template <class T>
std::int32_t arraySizeDim(ArrayRecord<T> a, std::int32_t i)
{
    if (i < 1 || i > a.ndims) arrayIndexError();
    return a.dims[i - 1];
}

template <class T>
IntegerArray arraySize(ArrayRecord<T> a)
{
    IntegerArray r = arrayNewDims<std::int32_t>(1);
    r.dims[0] = a.ndims;
    r.data = tempAllocInteger(a.ndims);
    for (std::int32_t i = 0; i < a.ndims; ++i) r.data[i] = a.dims[i];
    return r;
}

template <class T>
T arrayScalar(ArrayRecord<T> a)
{
    if (arrayCount(a) < 1) arrayEmptyError();
    return a.data[0];
}

// ---- Building and joining --------------------------------------------------

// False (nothing copied) when ai holds fewer elements than a block of r.
template <class T>
bool arrayConstructPut(ArrayRecord<T> r, std::int32_t i, ArrayRecord<T> ai)
{
    std::int32_t c = arraySizesProduct(r.ndims - 1, r.dims + 1);
    if (arrayCount(ai) < c) return false;
    T* out = r.data + static_cast<std::int64_t>(i) * c;
    for (std::int32_t j = 0; j < c; ++j) out[j] = ai.data[j];
    return true;
}

// 1 when ai can be joined to first along dimension k (1-based): the same
// number of dimensions and the same sizes except size k, which must not be
// negative (the sum of the k sizes would leave too little room for the others).
template <class T>
bool arrayCatAgrees(ArrayRecord<T> first, ArrayRecord<T> ai, std::int32_t k)
{
    if (ai.ndims != first.ndims || ai.dims[k - 1] < 0) return false;
    for (std::int32_t i = 0; i < first.ndims; ++i)
        if (i != k - 1 && ai.dims[i] != first.dims[i]) return false;
    return true;
}

template <class T>
void arrayCatPut(ArrayRecord<T> r, std::int32_t k, std::int32_t* offset, ArrayRecord<T> ai)
{
    std::int64_t outer = arraySizesProduct(k - 1, r.dims);
    std::int64_t inner = arraySizesProduct(r.ndims - k, r.dims + k);
    std::int64_t size = r.dims[k - 1];
    std::int64_t own = ai.dims[k - 1];
    for (std::int64_t p = 0; p < outer; ++p)
        for (std::int64_t l = 0; l < own; ++l)
            for (std::int64_t m = 0; m < inner; ++m)
                r.data[(p * size + *offset + l) * inner + m] = ai.data[(p * own + l) * inner + m];
    *offset += static_cast<std::int32_t>(own);
}

// A with sizes of 1 appended up to n dimensions; the elements are shared.
template <class T>
ArrayRecord<T> arrayPromote(ArrayRecord<T> a, std::int32_t n)
{
    if (n < a.ndims) arraySizeError();
    ArrayRecord<T> r = arrayNewDims<T>(n);
    for (std::int32_t i = 0; i < n; ++i) r.dims[i] = i < a.ndims ? a.dims[i] : 1;
    r.data = a.data;
    return r;
}

template <class T>
ArrayRecord<T> arrayScalarToArray(T x, std::int32_t n)
{
    ArrayRecord<T> r = arrayNewDims<T>(n);
    for (std::int32_t i = 0; i < n; ++i) r.dims[i] = 1;
    r.data = arrayAllocElements<T>(1);
    r.data[0] = x;
    return r;
}

// ---- Filling ---------------------------------------------------------------

template <class T>
ArrayRecord<T> arrayFillInto(ArrayRecord<T> a, T s)
{
    std::int32_t n = arrayCount(a);
    for (std::int32_t i = 0; i < n; ++i) a.data[i] = s;
    return a;
}

// r's sizes are k leading sizes followed by a's; r receives consecutive
// copies of a's elements.
template <class T>
void arrayFillArrayElements(ArrayRecord<T> r, std::int32_t k, ArrayRecord<T> a)
{
    std::int64_t m = arraySizesProduct(k, r.dims);
    std::int64_t c = arrayCount(a);
    for (std::int64_t p = 0; p < m; ++p)
        for (std::int64_t q = 0; q < c; ++q) r.data[p * c + q] = a.data[q];
}

// ---- Slices ------------------------------------------------------------------

// Walks the positions that the items select in `selected` together with the
// matching positions of the compact array `compact` (one position per selected
// index, scalar dimensions dropped) and copies blocks of `block` elements:
// from selected to compact when gathering a slice, the other way when
// assigning one. sp/sd and cp/cd are the position and dimension reached in
// each array.
template <bool Gather, class T>
void arrayWalkSlice(const ArrayIndexItem* item, ArrayRecord<T> selected, ArrayRecord<T> compact,
                    std::int64_t block, std::int64_t sp, std::int32_t sd, std::int64_t cp,
                    std::int32_t cd)
{
    switch (item->tag) {
    case IndexAll: {
        std::int64_t n = Gather ? selected.dims[sd] : compact.dims[cd];
        for (std::int64_t v = 0; v < n; ++v)
            arrayWalkSlice<Gather>(item + 1, selected, compact, block, sp * n + v, sd + 1,
                                   cp * n + v, cd + 1);
        break;
    }
    case IndexRange:
    case IndexRangeStep: {
        std::int64_t m = compact.dims[cd];
        for (std::int64_t v = 0; v < m; ++v)
            arrayWalkSlice<Gather>(item + 1, selected, compact, block,
                                   sp * selected.dims[sd] + item->a - 1 + v * item->b, sd + 1,
                                   cp * m + v, cd + 1);
        break;
    }
    case IndexVector: {
        std::int64_t m = compact.dims[cd];
        for (std::int64_t v = 0; v < m; ++v)
            arrayWalkSlice<Gather>(item + 1, selected, compact, block,
                                   sp * selected.dims[sd] + item->vector.data[v] - 1, sd + 1,
                                   cp * m + v, cd + 1);
        break;
    }
    case IndexScalar:
        arrayWalkSlice<Gather>(item + 1, selected, compact, block,
                               sp * selected.dims[sd] + item->a - 1, sd + 1, cp, cd);
        break;
    default:  // IndexEnd
        for (std::int64_t j = 0; j < block; ++j) {
            if (Gather)
                compact.data[cp * block + j] = selected.data[sp * block + j];
            else
                selected.data[sp * block + j] = compact.data[cp * block + j];
        }
        break;
    }
}

// The slice of A that the `items` items collected in arrayIndexTable select.
template <class T>
ArrayRecord<T> arraySliceCollected(ArrayRecord<T> a, std::int32_t items)
{
    if (items > a.ndims) arrayDimensionCountError();
    if (const char* fault = arrayCheckIndexItems(items, a.dims, nullptr)) errorTrap(fault);
    std::int32_t scalars = 0;
    for (std::int32_t i = 0; i < items; ++i) scalars += arrayIndexTable[i].tag == IndexScalar;
    ArrayRecord<T> r = arrayNewDims<T>(a.ndims - scalars);
    std::int32_t rd = 0;
    for (std::int32_t i = 0; i < items; ++i) {
        const ArrayIndexItem& item = arrayIndexTable[i];
        switch (item.tag) {
        case IndexAll:
            r.dims[rd++] = a.dims[i];
            break;
        case IndexRange:
        case IndexRangeStep:
            r.dims[rd++] = static_cast<std::int32_t>(arrayRangeItemCount(item));
            break;
        case IndexVector:
            r.dims[rd++] = item.vector.dims[0];
            break;
        default:
            break;
        }
    }
    for (std::int32_t j = items; j < a.ndims; ++j) r.dims[rd++] = a.dims[j];
    std::int64_t block = arraySizesProduct(a.ndims - items, a.dims + items);
    arrayNewElements(&r);
    arrayWalkSlice<true>(arrayIndexTable, a, r, block, 0, 0, 0, 0);
    return r;
}

// Stores `source` (already a private copy, so it may have overlapped the
// destination) into the part of B that the collected items select.
template <class T>
void arrayAssignSliceCollected(ArrayRecord<T> source, ArrayRecord<T> b, std::int32_t items)
{
    if (items > b.ndims) arrayDimensionCountError();
    std::int32_t covered = 0;
    for (std::int32_t i = 0; i < items; ++i) covered += arrayIndexTable[i].tag != IndexScalar;
    if (source.ndims != covered + (b.ndims - items)) arraySizeError();
    for (std::int32_t j = 0; j < b.ndims - items; ++j)
        if (source.dims[covered + j] != b.dims[items + j]) arraySizeError();
    if (const char* fault = arrayCheckIndexItems(items, b.dims, source.dims)) errorTrap(fault);
    std::int64_t block = arraySizesProduct(source.ndims - covered, source.dims + covered);
    arrayWalkSlice<false>(arrayIndexTable, b, source, block, 0, 0, 0, 0);
}

// ---- Views, wrappers and column-major copies ---------------------------------

template <class T>
ArrayRecord<T> arrayVectorView(ArrayRecord<T> a)
{
    ArrayRecord<T> r = arrayNewDims<T>(1);
    r.dims[0] = arrayCount(a);
    r.data = a.data;
    return r;
}

// Sizes (d1, d2) of A, d2 = 1 for a vector and (1, 1) for a scalar; sizes
// beyond the second are not folded in. When one of those is 0, A has fewer
// than d1·d2 elements for the view to cover, which is reported.
template <class T>
ArrayRecord<T> arrayMatrixView(ArrayRecord<T> a)
{
    std::int32_t sizes[2] = {a.ndims >= 1 ? a.dims[0] : 1, a.ndims >= 2 ? a.dims[1] : 1};
    if (arraySizesProduct(2, sizes) > arrayCount(a)) arraySizeError();
    ArrayRecord<T> r = arrayNewDims<T>(2);
    r.dims[0] = sizes[0];
    r.dims[1] = sizes[1];
    r.data = a.data;
    return r;
}

// Block number b (from 0) among those that A's first `leading` dimensions
// index; dims and elements are A's.
template <class T>
ArrayRecord<T> arraySubArray(std::int32_t leading, std::int32_t b, ArrayRecord<T> a)
{
    if (leading < 0 || leading > a.ndims) arrayDimensionCountError();
    std::int32_t blocks = arraySizesProduct(leading, a.dims);
    if (b < 0 || b >= blocks) arrayIndexError();
    ArrayRecord<T> r;
    r.ndims = a.ndims - leading;
    r.dims = a.dims + leading;
    r.data = a.data + static_cast<std::int64_t>(b) * arraySizesProduct(r.ndims, r.dims);
    return r;
}

template <class T>
void arrayCopyOut(T* buffer, ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    for (std::int32_t i = 0; i < n; ++i) buffer[i] = a.data[i];
}

template <class T>
void arrayColumnMajorRecurse(ArrayRecord<T> target, std::int64_t tp, ArrayRecord<T> a,
                             std::int64_t ap, std::int64_t stride, std::int32_t depth)
{
    std::int64_t n = target.dims[depth];
    if (depth < a.ndims - 1) {
        for (std::int64_t v = 0; v < n; ++v)
            arrayColumnMajorRecurse(target, tp * n + v, a, ap + v * stride, stride * n, depth + 1);
    } else {
        for (std::int64_t v = 0; v < n; ++v) target.data[tp * n + v] = a.data[ap + v * stride];
    }
}

// Target (A's sizes reversed) := A's elements in column-major order.
template <class T>
void arrayColumnMajorFill(ArrayRecord<T> target, ArrayRecord<T> a)
{
    if (target.ndims != a.ndims) arraySizeError();
    for (std::int32_t i = 0; i < a.ndims; ++i)
        if (target.dims[i] != a.dims[a.ndims - 1 - i]) arraySizeError();
    if (a.ndims == 0) {
        target.data[0] = a.data[0];
        return;
    }
    arrayColumnMajorRecurse(target, 0, a, 0, 1, 0);
}

template <class T>
ArrayRecord<T> arrayToColumnMajor(ArrayRecord<T> a)
{
    if (a.ndims < 2) return a;
    ArrayRecord<T> r = arrayNewDims<T>(a.ndims);
    for (std::int32_t i = 0; i < a.ndims; ++i) r.dims[i] = a.dims[a.ndims - 1 - i];
    arrayNewElements(&r);
    arrayColumnMajorFill(r, a);
    return r;
}

// First two dimensions exchanged; trailing dimensions move as blocks.
template <class T>
ArrayRecord<T> arrayTranspose(ArrayRecord<T> a)
{
    if (a.ndims < 2) arraySizeError();
    ArrayRecord<T> r = arrayCopyDims<T>(a.ndims, a.dims);
    r.dims[0] = a.dims[1];
    r.dims[1] = a.dims[0];
    arrayNewElements(&r);
    std::int64_t d1 = a.dims[0], d2 = a.dims[1];
    std::int64_t inner = arraySizesProduct(a.ndims - 2, a.dims + 2);
    for (std::int64_t i = 0; i < d2; ++i)
        for (std::int64_t j = 0; j < d1; ++j)
            for (std::int64_t t = 0; t < inner; ++t)
                r.data[(i * d1 + j) * inner + t] = a.data[(j * d2 + i) * inner + t];
    return r;
}

template <class T>
inline void arrayRequireSquare(ArrayRecord<T> a)
{
    if (a.ndims != 2 || a.dims[0] != a.dims[1]) arraySizeError();
}

// The square matrix mirrored from A's upper triangle and diagonal.
template <class T>
ArrayRecord<T> arraySymmetric(ArrayRecord<T> a)
{
    arrayRequireSquare(a);
    ArrayRecord<T> r = arrayCreateLike(a);
    std::int64_t n = a.dims[0];
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            r.data[i * n + j] = j <= i ? a.data[j * n + i] : a.data[i * n + j];
    return r;
}

// ---- Element-wise arithmetic and reductions (numeric element types) ----------

template <class T>
inline std::int32_t arrayOperandCount(ArrayRecord<T> target, ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    if (arrayCount(target) < n) arraySizeError();
    return n;
}

template <class T>
ArrayRecord<T> arrayAddInto(ArrayRecord<T> target, ArrayRecord<T> a, ArrayRecord<T> b)
{
    std::int32_t n = arrayOperandCount(target, a);
    if (arrayCount(b) < n) arraySizeError();
    for (std::int32_t i = 0; i < n; ++i) target.data[i] = arrayElementAdd(a.data[i], b.data[i]);
    return target;
}

template <class T>
ArrayRecord<T> arraySubInto(ArrayRecord<T> target, ArrayRecord<T> a, ArrayRecord<T> b)
{
    std::int32_t n = arrayOperandCount(target, a);
    if (arrayCount(b) < n) arraySizeError();
    for (std::int32_t i = 0; i < n; ++i) target.data[i] = arrayElementSub(a.data[i], b.data[i]);
    return target;
}

template <class T>
ArrayRecord<T> arrayScaleInto(ArrayRecord<T> target, ArrayRecord<T> a, T s)
{
    std::int32_t n = arrayOperandCount(target, a);
    for (std::int32_t i = 0; i < n; ++i) target.data[i] = arrayElementMul(s, a.data[i]);
    return target;
}

template <class T>
ArrayRecord<T> arrayNegInto(ArrayRecord<T> target, ArrayRecord<T> a)
{
    std::int32_t n = arrayOperandCount(target, a);
    for (std::int32_t i = 0; i < n; ++i) target.data[i] = arrayElementNeg(a.data[i]);
    return target;
}

template <class T>
T arraySum(ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    T sum = T(0);
    for (std::int32_t i = 0; i < n; ++i) sum = arrayElementAdd(sum, a.data[i]);
    return sum;
}

template <class T>
T arraySumAbs(ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    T sum = T(0);
    for (std::int32_t i = 0; i < n; ++i) sum = arrayElementAdd(sum, arrayElementAbs(a.data[i]));
    return sum;
}

template <class T>
T arrayProduct(ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    T product = T(1);
    for (std::int32_t i = 0; i < n; ++i) product = arrayElementMul(product, a.data[i]);
    return product;
}

// From element 0, replaced only by a strictly larger (smaller) element: the
// first of equal values wins and a NaN never replaces the running value.
template <class T>
T arrayMax(ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    if (n < 1) arrayEmptyError();
    T m = a.data[0];
    for (std::int32_t i = 1; i < n; ++i)
        if (a.data[i] > m) m = a.data[i];
    return m;
}

template <class T>
T arrayMin(ArrayRecord<T> a)
{
    std::int32_t n = arrayCount(a);
    if (n < 1) arrayEmptyError();
    T m = a.data[0];
    for (std::int32_t i = 1; i < n; ++i)
        if (a.data[i] < m) m = a.data[i];
    return m;
}

template <class T>
inline std::int32_t arrayVectorLength(ArrayRecord<T> v)
{
    if (v.ndims < 1) arraySizeError();
    return v.dims[0];
}

template <class T>
T arrayDot(ArrayRecord<T> u, ArrayRecord<T> v)
{
    std::int32_t n = arrayVectorLength(u);
    if (arrayCount(u) < n || arrayCount(v) < n) arraySizeError();
    T sum = T(0);
    for (std::int32_t i = 0; i < n; ++i) sum = arrayElementAdd(sum, arrayElementMul(u.data[i], v.data[i]));
    return sum;
}

template <class T>
ArrayRecord<T> arrayOuterProduct(ArrayRecord<T> u, ArrayRecord<T> v)
{
    std::int32_t n = arrayVectorLength(u);
    std::int32_t m = arrayVectorLength(v);
    if (arrayCount(u) < n || arrayCount(v) < m) arraySizeError();
    ArrayRecord<T> r = arrayCreateMatrix<T>(n, m);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < m; ++j) r.data[i * m + j] = arrayElementMul(u.data[i], v.data[j]);
    return r;
}

// ---- Matrix products -----------------------------------------------------------

template <class T>
ArrayRecord<T> arrayMulMMInto(ArrayRecord<T> target, ArrayRecord<T> a, ArrayRecord<T> b)
{
    if (target.ndims != 2 || a.ndims != 2 || b.ndims != 2) arraySizeError();
    std::int64_t r = target.dims[0], c = target.dims[1], K = a.dims[1];
    if (a.dims[0] != r || b.dims[0] != K || b.dims[1] != c) arraySizeError();
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t j = 0; j < c; ++j) {
            T sum = T(0);
            for (std::int64_t k = 0; k < K; ++k)
                sum = arrayElementAdd(sum, arrayElementMul(a.data[i * K + k], b.data[k * c + j]));
            target.data[i * c + j] = sum;
        }
    return target;
}

template <class T>
ArrayRecord<T> arrayMulMVInto(ArrayRecord<T> target, ArrayRecord<T> a, ArrayRecord<T> v)
{
    if (a.ndims != 2) arraySizeError();
    std::int64_t r = a.dims[0], c = a.dims[1];
    if (arrayCount(target) < r || arrayCount(v) < c) arraySizeError();
    for (std::int64_t i = 0; i < r; ++i) {
        T sum = T(0);
        for (std::int64_t j = 0; j < c; ++j)
            sum = arrayElementAdd(sum, arrayElementMul(a.data[i * c + j], v.data[j]));
        target.data[i] = sum;
    }
    return target;
}

template <class T>
ArrayRecord<T> arrayMulVMInto(ArrayRecord<T> target, ArrayRecord<T> v, ArrayRecord<T> a)
{
    if (a.ndims != 2) arraySizeError();
    std::int64_t r = a.dims[0], c = a.dims[1];
    if (arrayCount(target) < c || arrayCount(v) < r) arraySizeError();
    for (std::int64_t j = 0; j < c; ++j) {
        T sum = T(0);
        for (std::int64_t i = 0; i < r; ++i)
            sum = arrayElementAdd(sum, arrayElementMul(v.data[i], a.data[i * c + j]));
        target.data[j] = sum;
    }
    return target;
}

template <class T>
ArrayRecord<T> arrayMulMM(ArrayRecord<T> a, ArrayRecord<T> b)
{
    if (a.ndims != 2 || b.ndims != 2) arraySizeError();
    return arrayMulMMInto(arrayCreateMatrix<T>(a.dims[0], b.dims[1]), a, b);
}

template <class T>
ArrayRecord<T> arrayMulMV(ArrayRecord<T> a, ArrayRecord<T> v)
{
    if (a.ndims != 2) arraySizeError();
    return arrayMulMVInto(arrayCreateVector<T>(a.dims[0]), a, v);
}

template <class T>
ArrayRecord<T> arrayMulVM(ArrayRecord<T> v, ArrayRecord<T> a)
{
    if (a.ndims != 2) arraySizeError();
    return arrayMulVMInto(arrayCreateVector<T>(a.dims[1]), v, a);
}

// ---- Special matrices and vectors ------------------------------------------------

template <class T>
ArrayRecord<T> arrayDiagonal(ArrayRecord<T> v)
{
    std::int32_t n = arrayVectorLength(v);
    if (arrayCount(v) < n) arraySizeError();
    ArrayRecord<T> r = arrayCreateMatrix<T>(n, n);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) r.data[i * n + j] = i == j ? v.data[i] : T(0);
    return r;
}

template <class T>
ArrayRecord<T> arrayIdentity(std::int32_t n)
{
    ArrayRecord<T> r = arrayCreateMatrix<T>(n, n);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) r.data[i * n + j] = i == j ? T(1) : T(0);
    return r;
}

template <class T>
ArrayRecord<T> arrayCross(ArrayRecord<T> x, ArrayRecord<T> y)
{
    if (arrayCount(x) < 3 || arrayCount(y) < 3) arraySizeError();
    ArrayRecord<T> r = arrayCreateVector<T>(3);
    const T* a = x.data;
    const T* b = y.data;
    r.data[0] = arrayElementSub(arrayElementMul(a[1], b[2]), arrayElementMul(a[2], b[1]));
    r.data[1] = arrayElementSub(arrayElementMul(a[2], b[0]), arrayElementMul(a[0], b[2]));
    r.data[2] = arrayElementSub(arrayElementMul(a[0], b[1]), arrayElementMul(a[1], b[0]));
    return r;
}

template <class T>
ArrayRecord<T> arraySkew(ArrayRecord<T> x)
{
    if (arrayCount(x) < 3) arraySizeError();
    ArrayRecord<T> r = arrayCreateMatrix<T>(3, 3);
    const T* a = x.data;
    T* s = r.data;
    s[0] = T(0);
    s[1] = arrayElementNeg(a[2]);
    s[2] = a[1];
    s[3] = a[2];
    s[4] = T(0);
    s[5] = arrayElementNeg(a[0]);
    s[6] = arrayElementNeg(a[1]);
    s[7] = a[0];
    s[8] = T(0);
    return r;
}

// A to the power k >= 0: A itself for k = 1, the identity for k = 0, else
// by halving: P·P for even k, A^(k-1)·A for odd k.
template <class T>
ArrayRecord<T> arrayPower(ArrayRecord<T> a, std::int32_t k)
{
    if (k < 0) errorTrap("Negative exponent in matrix power.");
    arrayRequireSquare(a);
    if (k == 1) return a;
    if (k == 0) return arrayIdentity<T>(a.dims[0]);
    if (k % 2 == 0) {
        ArrayRecord<T> p = arrayPower(a, k / 2);
        return arrayMulMM(p, p);
    }
    return arrayMulMM(arrayPower(a, k - 1), a);
}

// ---- Variadic arguments ---------------------------------------------------------------
//
// Each family's variadic entry point opens its argument list, hands it to one
// of the operations below and closes it, then passes what it got to
// arrayListFinish or one of the After steps, which make any report. Nothing
// that reads a list reports: an operation that needs pool storage while its
// list is open first asks the pools whether the storage fits (arrayTakeDims,
// arrayTakeElements) and, on the first fault, stops and hands back its text.
// So errorTrap never leaves a list open, and the checks, their order, the
// storage taken and the texts are those of the operation reporting in place.
// Each takes the list by value and the caller does not read it afterwards;
// a second pass over the arguments reads a copy of its own (va_copy), ended
// before the operation returns.

// One element passed through a variable argument list: doubles as double,
// Integer elements as int, strings as pointers.
template <class T>
T arrayArgument(va_list* ap);
template <>
inline double arrayArgument<double>(va_list* ap)
{
    return va_arg(*ap, double);
}
template <>
inline std::int32_t arrayArgument<std::int32_t>(va_list* ap)
{
    return va_arg(*ap, int);
}
template <>
inline char* arrayArgument<char*>(va_list* ap)
{
    // The families never write through an element, so a string passed as a
    // const text is stored as it is.
    return const_cast<char*>(va_arg(*ap, const char*));
}

// k sizes (as int) into dims.
inline void arrayReadSizes(std::int32_t* dims, std::int32_t k, va_list ap)
{
    for (std::int32_t i = 0; i < k; ++i) dims[i] = va_arg(ap, int);
}

// n elements into data.
template <class T>
void arrayReadElements(T* data, std::int32_t n, va_list ap)
{
    va_list list;  // a list of its own, whose address the element reader takes
    va_copy(list, ap);
    for (std::int32_t i = 0; i < n; ++i) data[i] = arrayArgument<T>(&list);
    va_end(list);
}

// Copies the n arrays of the list into r, whose leading size is n; false
// when one holds fewer elements than a block of r, leaving the later ones.
template <class T>
bool arrayConstructFrom(ArrayRecord<T> r, std::int32_t n, va_list ap)
{
    for (std::int32_t i = 0; i < n; ++i)
        if (!arrayConstructPut(r, i, va_arg(ap, ArrayRecord<T>))) return false;
    return true;
}

// Reads the n arrays of a join along dimension k: the first into *first and
// the sum of their sizes k into *total. False when the dimension is not one
// of the first array's or an array does not agree with it.
template <class T>
bool arrayCatMeasure(std::int32_t k, std::int32_t n, va_list ap, ArrayRecord<T>* first,
                     std::int64_t* total)
{
    *first = va_arg(ap, ArrayRecord<T>);
    if (k < 1 || k > first->ndims || first->dims[k - 1] < 0) return false;
    *total = first->dims[k - 1];
    for (std::int32_t i = 1; i < n; ++i) {
        ArrayRecord<T> ai = va_arg(ap, ArrayRecord<T>);
        if (!arrayCatAgrees(*first, ai, k)) return false;
        *total += ai.dims[k - 1];
    }
    return true;
}

// Copies the n arrays of the list, already measured, into r.
template <class T>
void arrayCatFrom(ArrayRecord<T> r, std::int32_t k, std::int32_t n, va_list ap)
{
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < n; ++i) arrayCatPut(r, k, &offset, va_arg(ap, ArrayRecord<T>));
}

// ---- Entry points shared by the families ---------------------------------------------
//
// The bodies of the variadic operations, over the open argument list of the
// family's entry point, and the steps that report once it is closed.

// The result of an operation over an argument list, or the text of its
// first fault (null when none), which arrayListFinish reports.
template <class T>
struct ArrayFromList {
    ArrayRecord<T> value;
    const char* fault;
};

template <class T>
ArrayRecord<T> arrayListFinish(ArrayFromList<T> r)
{
    if (r.fault) errorTrap(r.fault);
    return r.value;
}

// The pool an element type takes its elements from.
template <class T>
constexpr TempPoolKind arrayElementPool();
template <>
constexpr TempPoolKind arrayElementPool<double>()
{
    return TempPoolReal;
}
template <>
constexpr TempPoolKind arrayElementPool<std::int32_t>()
{
    return TempPoolInteger;
}
template <>
constexpr TempPoolKind arrayElementPool<char*>()
{
    return TempPoolStringPointer;
}

// arrayNewDims without the report: null with k fresh sizes in *r, or the
// text the sizes pool would report, taking nothing.
template <class T>
const char* arrayTakeDims(ArrayRecord<T>* r, std::int32_t k)
{
    if (const char* fault = tempPoolFault(TempPoolDims, k)) return fault;
    *r = arrayNewDims<T>(k);  // fits, so it does not report
    return nullptr;
}

// arrayNewElements without the report, likewise.
template <class T>
const char* arrayTakeElements(ArrayRecord<T>* r)
{
    std::int32_t n = arrayCount(*r);
    if (const char* fault = tempPoolFault(arrayElementPool<T>(), n)) return fault;
    r->data = arrayAllocElements<T>(n);  // fits, so it does not report
    return nullptr;
}

// A join of n arrays needs at least one, which gives the shape.
inline const char* arrayOperandsFault(std::int32_t n)
{
    if (n < 0) return kTempPoolNegativeCountText;
    if (n == 0) return kArraySizeText;
    return nullptr;
}

// A vector of the n elements of the list.
template <class T>
ArrayFromList<T> arrayFromScalarsList(std::int32_t n, va_list ap)
{
    ArrayFromList<T> out{};
    out.fault = arrayTakeDims(&out.value, 1);
    if (out.fault) return out;
    out.value.dims[0] = n;
    out.fault = arrayTakeElements(&out.value);
    if (!out.fault) arrayReadElements(out.value.data, n, ap);
    return out;
}

// A new array of the k sizes of the list; the elements are not set.
template <class T>
ArrayFromList<T> arrayCreateList(std::int32_t k, va_list ap)
{
    ArrayFromList<T> out{};
    out.fault = arrayTakeDims(&out.value, k);
    if (out.fault) return out;
    arrayReadSizes(out.value.dims, k, ap);
    out.fault = arrayTakeElements(&out.value);
    return out;
}

// A new array of the k sizes of the list, every element s.
template <class T>
ArrayFromList<T> arrayFillList(T s, std::int32_t k, va_list ap)
{
    ArrayFromList<T> out = arrayCreateList<T>(k, ap);
    if (!out.fault) arrayFillInto(out.value, s);
    return out;
}

// A record over a caller's buffer, of the k sizes of the list.
template <class T>
ArrayFromList<T> arrayWrapList(T* buffer, std::int32_t k, va_list ap)
{
    ArrayFromList<T> out{};
    out.fault = arrayTakeDims(&out.value, k);
    if (out.fault) return out;
    arrayReadSizes(out.value.dims, k, ap);
    if (arrayCount(out.value) < 0) out.fault = kTempPoolNegativeCountText;
    out.value.data = buffer;
    return out;
}

// k leading sizes read from the list, then A's; the elements are consecutive
// copies of A's. A count of sizes beyond the sizes pool is refused as the
// pool refuses it, before k + ndims could leave int32.
template <class T>
ArrayFromList<T> arrayFillArrayList(ArrayRecord<T> a, std::int32_t k, va_list ap)
{
    ArrayFromList<T> out{};
    if (k < 0) {
        out.fault = kTempPoolNegativeCountText;
        return out;
    }
    std::int64_t ndims = static_cast<std::int64_t>(k) + a.ndims;
    out.fault = arrayTakeDims(&out.value, ndims > kDimsPoolCapacity ? INT32_MAX
                                                                     : static_cast<std::int32_t>(ndims));
    if (out.fault) return out;
    arrayReadSizes(out.value.dims, k, ap);
    for (std::int32_t i = 0; i < a.ndims; ++i) out.value.dims[k + i] = a.dims[i];
    out.fault = arrayTakeElements(&out.value);
    if (!out.fault) arrayFillArrayElements(out.value, k, a);
    return out;
}

// The n arrays of the list, all of the first one's shape, joined along a new
// leading dimension of size n.
template <class T>
ArrayFromList<T> arrayConstructList(std::int32_t n, va_list ap)
{
    ArrayFromList<T> out{};
    out.fault = arrayOperandsFault(n);
    if (out.fault) return out;
    va_list list;  // the first pass, for the shape
    va_copy(list, ap);
    ArrayRecord<T> first = va_arg(list, ArrayRecord<T>);
    va_end(list);
    out.fault = arrayTakeDims(&out.value, first.ndims + 1);
    if (out.fault) return out;
    out.value.dims[0] = n;
    for (std::int32_t i = 0; i < first.ndims; ++i) out.value.dims[i + 1] = first.dims[i];
    out.fault = arrayTakeElements(&out.value);
    if (!out.fault && !arrayConstructFrom(out.value, n, ap)) out.fault = kArraySizeText;
    return out;
}

// The n arrays of the list joined along their dimension k (from 1).
template <class T>
ArrayFromList<T> arrayCatList(std::int32_t k, std::int32_t n, va_list ap)
{
    ArrayFromList<T> out{};
    out.fault = arrayOperandsFault(n);
    if (out.fault) return out;
    ArrayRecord<T> first;
    std::int64_t total = 0;
    va_list list;  // the first pass, for the sizes
    va_copy(list, ap);
    bool agree = arrayCatMeasure(k, n, list, &first, &total);
    va_end(list);
    if (!agree || total > INT32_MAX) {
        out.fault = kArraySizeText;
        return out;
    }
    out.fault = arrayTakeDims(&out.value, first.ndims);
    if (out.fault) return out;
    for (std::int32_t i = 0; i < first.ndims; ++i) out.value.dims[i] = first.dims[i];
    out.value.dims[k - 1] = static_cast<std::int32_t>(total);
    out.fault = arrayTakeElements(&out.value);
    if (!out.fault) arrayCatFrom(out.value, k, n, ap);
    return out;
}

// The slice of A for a list collected into arrayIndexTable (items < 0: the
// collection failed with *fault).
template <class T>
ArrayRecord<T> arraySliceAfterCollect(ArrayRecord<T> a, std::int32_t items, const char* fault)
{
    if (items < 0) errorTrap(fault);
    return arraySliceCollected(a, items);
}

template <class T>
void arrayAssignSliceAfterCollect(ArrayRecord<T> copy, ArrayRecord<T> destination,
                                  std::int32_t items, const char* fault)
{
    if (items < 0) errorTrap(fault);
    arrayAssignSliceCollected(copy, destination, items);
}

// The element at a position from arrayCheckedLinearIndex (-1: a subscript
// outside its dimension).
template <class T>
inline T* arrayElementAt(ArrayRecord<T> a, std::int32_t position)
{
    if (position < 0) arrayIndexError();
    return a.data + position;
}

// ---- Printing (numeric element types) -----------------------------------------------

template <class T>
void arrayPrint(ArrayRecord<T> a)
{
    printLabelInteger("Dims: ", a.ndims);
    for (std::int32_t i = 0; i < a.ndims; ++i) printLabelInteger(" ", a.dims[i]);
    std::int32_t n = arrayCount(a);
    for (std::int32_t p = 0; p < n; ++p) printMatrixElement("", p, 1, static_cast<double>(a.data[p]));
}
