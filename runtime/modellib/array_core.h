// Array records and the core on which every array family rests: element
// counts, shape comparison, linear positions and the subscript items through
// which slices are described.
//
// Records are passed and returned by value and never own their storage: the
// sizes and elements live in the temporary pools, in another array (views)
// or in a caller's buffer (wrappers). Elements are row-major; subscripts
// count from 1, linear positions from 0.
#pragma once

#include <cstdarg>
#include <cstdint>

template <class T>
struct ArrayRecord {
    std::int32_t ndims;
    std::int32_t* dims;
    T* data;
};

using RealArray = ArrayRecord<double>;
using IntegerArray = ArrayRecord<std::int32_t>;  // Boolean arrays hold 0 and 1
using StringArray = ArrayRecord<char*>;          // pointers to NUL-terminated strings

// Subscript items. In a call a subscript list is a sequence of items, each a
// tag followed by its operands, closed by IndexEnd:
//   IndexAll                      every index of the dimension
//   IndexRange, start, end        start, start+1, ..., end
//   IndexRangeStep, start, step, end
//   IndexVector, IntegerArray     the listed 1-based indices, in order
//   IndexScalar, index            the one index; the dimension is dropped
constexpr std::int32_t IndexAll = 0;
constexpr std::int32_t IndexRange = 1;
constexpr std::int32_t IndexRangeStep = 2;
constexpr std::int32_t IndexVector = 3;
constexpr std::int32_t IndexScalar = 4;
constexpr std::int32_t IndexEnd = 5;

// {tag, a, b, c}: a range is {start, step, end} (step 1 for IndexRange), a
// scalar its index in a; an index vector has its ndims in a and its record
// (pointer-sized dims and data) in vector.
struct ArrayIndexItem {
    std::int32_t tag;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    IntegerArray vector;
};

constexpr int kArrayIndexTableSize = 100;
constexpr int kArrayIndexMaxItems = kArrayIndexTableSize - 1;  // before IndexEnd
extern ArrayIndexItem arrayIndexTable[kArrayIndexTableSize];

// Reads a subscript list from a variable argument list into arrayIndexTable
// and returns its first entry. A list of more than 99 items or with an
// unknown tag is reported through errorTrap.
ArrayIndexItem* arrayCollectIndexSpec(va_list list);
// The same without the report: returns the number of items before IndexEnd,
// or -1 with *error set to the message when the list is rejected.
std::int32_t arrayCollectIndexItems(va_list list, const char** error);

// Number of indices an IndexRange or IndexRangeStep item selects: the
// truncating quotient (end - start) / step + 1, 0 when below 1 or when the
// step is 0.
inline std::int64_t arrayRangeItemCount(const ArrayIndexItem& item)
{
    if (item.b == 0) return 0;
    std::int64_t n = (static_cast<std::int64_t>(item.c) - item.a) / item.b + 1;
    return n < 1 ? 0 : n;
}

// Checks the items of a collected list against the dimensions they stand for
// (the first `items` sizes of `dims`); when `sourceDims` is given (slice
// assignment) also that the source has the selected number of positions in
// each non-scalar dimension. Returns the message of the first fault, or null.
const char* arrayCheckIndexItems(std::int32_t items, const std::int32_t* dims,
                                 const std::int32_t* sourceDims);

// Row-major 0-based position of ndims subscripts read from the list; the
// subscripts are not compared with the sizes.
std::int32_t arrayLinearIndex(std::int32_t ndims, const std::int32_t* dims, va_list subscripts);

// Position of ndims subscripts read from the list, each checked against its
// dimension; -1 when one lies outside. The caller ends the list first and
// reports then.
std::int32_t arrayCheckedLinearIndex(std::int32_t ndims, const std::int32_t* dims,
                                     va_list subscripts);

// Element count of ndims sizes: the product, 1 for no sizes. A product that
// does not fit in int32 is held at INT32_MAX (no pool holds so many); -1 when
// a size is negative, so that an allocation of that count is rejected.
std::int32_t arraySizesProduct(std::int32_t ndims, const std::int32_t* dims);

template <class T>
inline std::int32_t arrayCount(ArrayRecord<T> a)
{
    return arraySizesProduct(a.ndims, a.dims);
}

template <class T>
inline std::int32_t arraySameDims(ArrayRecord<T> a, ArrayRecord<T> b)
{
    if (a.ndims != b.ndims) return 0;
    for (std::int32_t i = 0; i < a.ndims; ++i)
        if (a.dims[i] != b.dims[i]) return 0;
    return 1;
}

// The text of arraySizeError, for code that reports it later.
inline constexpr const char kArraySizeText[] = "Array sizes do not agree.";

// Reports of the array operations' checks (through errorTrap).
[[noreturn]] void arrayIndexError();         // a subscript outside its dimension
[[noreturn]] void arraySizeError();          // operands whose sizes do not agree
[[noreturn]] void arrayDimensionCountError();  // more subscripts than dimensions
[[noreturn]] void arrayEmptyError();         // an element of an array that has none

inline std::int32_t realArraySameDims(RealArray a, RealArray b) { return arraySameDims(a, b); }
inline std::int32_t realArrayCount(RealArray a) { return arrayCount(a); }
