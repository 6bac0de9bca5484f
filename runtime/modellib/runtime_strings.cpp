// Run-time strings in the string buffer.
#include "runtime_strings.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "temp_pools.h"

using Int = std::int32_t;

constinit const char emptyString[1] = "";

namespace {

[[noreturn]] void stringBufferExhausted()
{
    errorTrap("Temporary storage for run-time strings is exhausted.");
}

std::int64_t stringBufferUsed() { return stringBufferTop - stringBuffer; }

// The room for a text of `length` characters and its NUL, or the report.
char* takeText(std::int64_t length)
{
    if (length + 1 > kStringBufferCapacity - stringBufferUsed()) stringBufferExhausted();
    char* p = stringBufferTop;
    stringBufferTop = p + length + 1;
    return p;
}

// A width whose magnitude reaches the buffer's capacity makes a text that
// can never fit; it is reported before the C library is asked to make it.
void requireWidthFits(Int width)
{
    if (width <= -kStringBufferCapacity || width >= kStringBufferCapacity) stringBufferExhausted();
}

// "%g" gives the same text for every precision from this one up: a double
// has at most 767 significant decimal digits, a value that "%g" writes in
// fixed style (at least 1e-4) has at most 66 digits after the point, and
// trailing zeros are removed. Holding larger precisions here keeps the C
// library on its own stack instead of its heap.
constexpr Int kRealPrecisionLimit = 1100;

}  // namespace

const char* stringOrEmpty(const char* s) { return s ? s : emptyString; }

char* stringAlloc(Int n)
{
    if (n < 0) errorTrap("Negative length of a run-time string.");
    return takeText(n);
}

char* stringAllocEmpty(Int n)
{
    char* p = stringAlloc(n);
    p[0] = '\0';
    return p;
}

char* stringAllocChecked(Int n)
{
    if (n < 0 || stringBufferUsed() + n + 1 >= kStringBufferCapacity) return nullptr;
    return stringAllocEmpty(n);
}

char* stringConcat(const char* a, const char* b)
{
    a = stringOrEmpty(a);
    b = stringOrEmpty(b);
    std::size_t la = std::strlen(a);
    std::size_t lb = std::strlen(b);
    if (la >= static_cast<std::size_t>(kStringBufferCapacity) ||
        lb >= static_cast<std::size_t>(kStringBufferCapacity))
        stringBufferExhausted();
    char* p = takeText(static_cast<std::int64_t>(la + lb));
    std::memcpy(p, a, la);
    std::memcpy(p + la, b, lb);
    p[la + lb] = '\0';
    return p;
}

char* realToString(double x, Int width, Int precision)
{
    requireWidthFits(width);
    if (precision > kRealPrecisionLimit) precision = kRealPrecisionLimit;
    int length = std::snprintf(nullptr, 0, "%*.*g", width, precision, x);
    if (length < 0) stringBufferExhausted();
    char* p = takeText(length);
    std::snprintf(p, static_cast<std::size_t>(length) + 1, "%*.*g", width, precision, x);
    return p;
}

char* integerToString(Int i, Int width, Int precision)
{
    requireWidthFits(width);
    // At least `precision` digits are written.
    if (precision >= kStringBufferCapacity) stringBufferExhausted();
    long value = i;
    int length = std::snprintf(nullptr, 0, "%*.*ld", width, precision, value);
    if (length < 0) stringBufferExhausted();
    char* p = takeText(length);
    std::snprintf(p, static_cast<std::size_t>(length) + 1, "%*.*ld", width, precision, value);
    return p;
}
