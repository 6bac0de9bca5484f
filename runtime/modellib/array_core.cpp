// Array core: subscript lists and linear positions.
#include "array_core.h"

#include "core/console.h"

// One table shared by all callers: each collection overwrites it from entry 0, so a list must be
// used up before the next is collected.
constinit ArrayIndexItem arrayIndexTable[kArrayIndexTableSize] = {};

// The closing IndexEnd is stored too, since arrayWalkSlice stops at it, but is not counted. The
// list IndexRange, 2, 5, IndexScalar, 3, IndexEnd returns 2 and leaves a range {2, 1, 5}, a scalar
// 3 and the end tag.
std::int32_t arrayCollectIndexItems(va_list list, const char** error)
{
    for (int i = 0; i < kArrayIndexTableSize; ++i) {
        ArrayIndexItem& item = arrayIndexTable[i];
        item.tag = va_arg(list, int);
        switch (item.tag) {
        case IndexEnd:
            return i;
        case IndexAll:
            break;
        case IndexRange:
            item.a = va_arg(list, int);
            item.b = 1;
            item.c = va_arg(list, int);
            break;
        case IndexRangeStep:
            item.a = va_arg(list, int);
            item.b = va_arg(list, int);
            item.c = va_arg(list, int);
            break;
        case IndexVector:
            // Only the record is copied; its sizes and indices stay in the caller's array, which
            // must outlive the use of the table.
            item.vector = va_arg(list, IntegerArray);
            item.a = item.vector.ndims;
            break;
        case IndexScalar:
            item.a = va_arg(list, int);
            break;
        default:
            *error = "Unknown item in an array subscript list.";
            // The number of operands after an unknown tag is not known, so the rest of the list
            // cannot be read.
            return -1;
        }
    }
    *error = "Array subscript list has more than 99 items.";
    return -1;
}

ArrayIndexItem* arrayCollectIndexSpec(va_list list)
{
    const char* error = nullptr;
    if (arrayCollectIndexItems(list, &error) < 0) errorTrap(error);
    return &arrayIndexTable[0];
}

std::int32_t arrayLinearIndex(std::int32_t ndims, const std::int32_t* dims, va_list subscripts)
{
    std::int64_t position = 0;
    for (std::int32_t j = 0; j < ndims; ++j) {
        int s = va_arg(subscripts, int);
        // For sizes {3, 4} and subscripts (2, 3) the position goes from 0 to 1, then to 1 * 4 + 2
        // = 6.
        position = position * dims[j] + (s - 1);
    }
    return static_cast<std::int32_t>(position);
}

// A negative size outranks a zero, and a zero outranks a product that is too large: {70000, 70000,
// 0} gives 0. Multiplication stops once n exceeds INT32_MAX, so n stays below 2^62 and cannot
// overflow.
std::int32_t arraySizesProduct(std::int32_t ndims, const std::int32_t* dims)
{
    std::int64_t n = 1;
    bool negative = false;
    bool empty = false;
    for (std::int32_t i = 0; i < ndims; ++i) {
        if (dims[i] < 0) negative = true;
        else if (dims[i] == 0) empty = true;
        else if (n <= INT32_MAX) n *= dims[i];
    }
    if (negative) return -1;
    if (empty) return 0;
    return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

void arrayIndexError() { errorTrap("Array subscript out of range."); }

void arraySizeError() { errorTrap(kArraySizeText); }

void arrayDimensionCountError() { errorTrap("More subscripts than array dimensions."); }

void arrayEmptyError() { errorTrap("Array has no elements."); }

std::int32_t arrayCheckedLinearIndex(std::int32_t ndims, const std::int32_t* dims,
                                     va_list subscripts)
{
    std::int64_t position = 0;
    bool outside = false;
    for (std::int32_t j = 0; j < ndims; ++j) {
        int s = va_arg(subscripts, int);
        // A subscript outside is left out of the position, and the loop reads on; the result is
        // then -1 whatever the others are. A dimension of size 0 accepts no subscript.
        if (s < 1 || s > dims[j]) outside = true;
        else position = position * dims[j] + (s - 1);
    }
    return outside ? -1 : static_cast<std::int32_t>(position);
}

// dims must hold at least items sizes, and sourceDims one for each non-scalar item; the slice
// operations compare the dimension counts before calling.
const char* arrayCheckIndexItems(std::int32_t items, const std::int32_t* dims,
                                 const std::int32_t* sourceDims)
{
    const char* const outside = "Array subscript out of range.";
    const char* const disagree = "Array sizes do not agree.";
    std::int32_t sd = 0;
    for (std::int32_t i = 0; i < items; ++i) {
        const ArrayIndexItem& item = arrayIndexTable[i];
        std::int64_t n = dims[i];
        std::int64_t selected = 0;
        switch (item.tag) {
        case IndexAll:
            selected = n;
            break;
        case IndexRange:
        case IndexRangeStep: {
            selected = arrayRangeItemCount(item);
            if (selected > 0) {
                std::int64_t first = item.a;
                // The last index reached can fall short of the written end: 1, step 3, end 9
                // selects 1, 4 and 7, which fits a dimension of 7. Checking both ends covers the
                // indices between them, for negative steps too. An empty range touches nothing, so
                // its bounds are not checked.
                std::int64_t last = first + (selected - 1) * item.b;
                if (first < 1 || first > n || last < 1 || last > n) return outside;
            }
            break;
        }
        case IndexVector: {
            // Its length is its first size; it must hold that many elements.
            if (item.vector.ndims < 1 || item.vector.dims[0] < 0 ||
                arrayCount(item.vector) < item.vector.dims[0])
                return disagree;
            selected = item.vector.dims[0];
            for (std::int64_t v = 0; v < selected; ++v)
                if (item.vector.data[v] < 1 || item.vector.data[v] > n) return outside;
            break;
        }
        default:  // IndexScalar
            if (item.a < 1 || item.a > n) return outside;
            // A scalar has no counterpart in the source, so sd stays where it is.
            continue;
        }
        if (sourceDims && sourceDims[sd] != selected) return disagree;
        ++sd;
    }
    return nullptr;
}
