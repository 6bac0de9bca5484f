// Run-time strings: the string buffer's byte accounting and its limits,
// exhaustion reported and leaving the buffer as it was, and the formatted
// conversions against the C library's own snprintf for a table of widths,
// precisions and values.
#include <cfloat>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "array_test_support.h"
#include "modellib/runtime_strings.h"

namespace {

using RuntimeStringTest = ArrayTest;

// Compared word for word with what trapMessage returns, so the allocators, the concatenation and
// both number conversions have to report exhaustion with this same text.
const char* const kExhausted = "Temporary storage for run-time strings is exhausted.";

// Bytes taken so far, terminating NULs included. It is 0 right after a reset, which is why the
// tests can expect absolute figures.
std::ptrdiff_t used() { return stringBufferTop - stringBuffer; }

// The C library's text for the same format and arguments.
std::string libc(const char* format, ...)
{
    // The first pass only measures: with a null buffer and size 0, vsnprintf returns the length.
    // That pass uses up the argument list, so it has to be started again before the second one
    // writes the text.
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    va_start(ap, format);
    std::vsnprintf(text.data(), text.size(), format, ap);
    va_end(ap);
    return std::string(text.data(), static_cast<std::size_t>(n));
}

TEST_F(RuntimeStringTest, EachStringTakesItsLengthAndItsNul)
{
    // Three characters and a NUL take 4 bytes, so the next string starts at offset 4.
    char* p = stringConcat("ab", "c");
    EXPECT_EQ(p, stringBuffer);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(used(), 4);
    // An empty result still takes one byte for its NUL, which moves the top from 4 to 5 and gives
    // it an address of its own.
    char* q = stringConcat("", "");
    EXPECT_EQ(q, stringBuffer + 4);
    EXPECT_STREQ(q, "");
    EXPECT_EQ(used(), 5);
    // Room for 5 characters and the NUL is taken at once, 5 + 6 = 11, although the string starts
    // out empty.
    char* e = stringAllocEmpty(5);
    EXPECT_EQ(e, stringBuffer + 5);
    EXPECT_EQ(e[0], '\0');
    EXPECT_EQ(used(), 11);
    EXPECT_EQ(stringAlloc(0), stringBuffer + 11);
    EXPECT_EQ(used(), 12);
    EXPECT_STREQ(stringConcat(p, stringConcat(nullptr, "d")), "abcd");  // null counts as empty
    EXPECT_STREQ(stringConcat("e", nullptr), "e");

    EXPECT_EQ(stringOrEmpty(nullptr), emptyString);
    EXPECT_EQ(stringOrEmpty(nullptr)[0], '\0');
    // A non-null string comes back as the same pointer, not as a copy.
    EXPECT_EQ(stringOrEmpty(p), p);

    // Marks and restores leave the string buffer alone; a reset rewinds it.
    std::ptrdiff_t before = used();
    TempPoolState saved = tempPoolMark();
    char* kept = stringConcat("kept", "");
    tempPoolRestore(saved);
    // The 4 characters of "kept" and their NUL are still counted after the restore.
    EXPECT_EQ(used(), before + 5);
    EXPECT_STREQ(kept, "kept");
    tempPoolsReset();
    EXPECT_EQ(stringAlloc(1), stringBuffer);
}

TEST_F(RuntimeStringTest, CheckedAllocationLeavesTheLastByteAndAnswersNull)
{
    char* p = stringAllocChecked(9998);  // 9999 bytes: the most it hands out
    ASSERT_EQ(p, stringBuffer);
    EXPECT_EQ(p[0], '\0');
    EXPECT_EQ(used(), 9999);
    // Even the smallest request fails here: 9999 + 0 + 1 is 10000, which is not below the limit.
    EXPECT_EQ(stringAllocChecked(0), nullptr);
    tempPoolsReset();
    EXPECT_EQ(stringAllocChecked(9999), nullptr);
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(stringAlloc(0), stringBuffer);  // starts where the top was

    // With u bytes taken, a request succeeds exactly when u + n + 1 < 10000.
    stringAlloc(4999);  // u = 5001
    // 5001 + 4999 + 1 = 10001 is refused and the top stays put; 4997 below brings the total to
    // 9999 and passes.
    EXPECT_EQ(stringAllocChecked(4999), nullptr);
    EXPECT_EQ(used(), 5001);
    EXPECT_NE(stringAllocChecked(4997), nullptr);
    EXPECT_EQ(used(), 9999);
    tempPoolsReset();
    // A negative length is answered with null here, whereas stringAlloc traps on it. INT32_MAX
    // guards the limit check against overflow, since adding 1 in 32 bits would leave the range.
    EXPECT_EQ(stringAllocChecked(-1), nullptr);
    EXPECT_EQ(stringAllocChecked(INT32_MIN), nullptr);
    EXPECT_EQ(stringAllocChecked(INT32_MAX), nullptr);
    EXPECT_EQ(used(), 0);
}

TEST_F(RuntimeStringTest, ExhaustionIsReportedAndLeavesTheBufferAsItWas)
{
    // The other allocations may use the whole buffer.
    char* whole = nullptr;
    // Unlike the checked allocation, this one may take the last byte: 9999 characters and the NUL
    // make exactly 10000.
    ASSERT_EQ(trapMessage([&] { whole = stringAlloc(9999); }), "(no trap)");
    EXPECT_EQ(whole, stringBuffer);
    EXPECT_EQ(used(), 10000);
    EXPECT_EQ(trapMessage([] { stringAlloc(0); }), kExhausted);
    EXPECT_EQ(used(), 10000);
    tempPoolsReset();

    // Takes 101 bytes first, so that a failing case which rewound the buffer to its start would
    // show up in used(). It also puts a request for 9900 just over the limit: 101 + 9901 = 10002.
    stringAlloc(100);
    struct Case {
        // A null message marks a case that must succeed. The operations are plain function
        // pointers, so their lambdas can't capture anything, and the concat case keeps its text in
        // a static array.
        const char* what;
        void (*op)();
        const char* message;
    } cases[] = {
        {"alloc", [] { stringAlloc(9900); }, kExhausted},
        {"alloc int max", [] { stringAlloc(INT32_MAX); }, kExhausted},
        {"alloc negative", [] { stringAlloc(-1); }, "Negative length of a run-time string."},
        {"alloc empty", [] { stringAllocEmpty(9900); }, kExhausted},
        {"alloc empty negative", [] { stringAllocEmpty(-5); }, "Negative length of a run-time string."},
        {"concat",
         [] {
             static char text[6001];
             std::memset(text, 'x', 6000);
             stringConcat(text, text);
         },
         kExhausted},
        {"real width", [] { realToString(1.0, 9900, 3); }, kExhausted},
        {"real width at capacity", [] { realToString(1.0, 10000, 3); }, kExhausted},
        {"real width int max", [] { realToString(1.0, INT32_MAX, 3); }, kExhausted},
        {"real width int min", [] { realToString(1.0, INT32_MIN, 3); }, kExhausted},
        {"real precision", [] { realToString(5e-324, 0, 9800); }, nullptr},
        {"integer width", [] { integerToString(1, -9900, 0); }, kExhausted},
        {"integer precision", [] { integerToString(1, 0, 9900); }, kExhausted},
        {"integer precision int max", [] { integerToString(1, 0, INT32_MAX); }, kExhausted},
    };
    for (const Case& c : cases) {
        std::ptrdiff_t before = used();
        std::string message = trapMessage(c.op);
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.what;
            // The size must be unchanged after the trap, so a conversion may not leave part of its
            // text counted in the buffer.
            EXPECT_EQ(used(), before) << c.what;
        } else {
            // The precision of 9800 fits because %g drops trailing zeros: 5e-324 has only 751
            // significant digits. The text stays in the buffer, so used() isn't compared.
            EXPECT_EQ(message, "(no trap)") << c.what;
        }
        // Puts back the 101 bytes taken, so no case depends on the one before it.
        tempPoolsReset();
        stringAlloc(100);
    }
}

TEST_F(RuntimeStringTest, FormattedNumbersAreTheCLibrarysText)
{
    // The cases the run-time is documented with.
    EXPECT_STREQ(realToString(0.5, 6, 3), "   0.5");
    EXPECT_STREQ(realToString(2.0, 0, 3), "2");
    EXPECT_STREQ(realToString(1e-5, 0, 6), "1e-05");
    EXPECT_STREQ(realToString(-0.0, 3, 2), " -0");
    // A negative width pads on the right: "3.14" gets four blanks to reach 8.
    EXPECT_STREQ(realToString(3.14159, -8, 3), "3.14    ");
    // For integers the precision is the least number of digits, so 42 becomes "042" before the
    // width adds two blanks.
    EXPECT_STREQ(integerToString(42, 5, 3), "  042");
    EXPECT_STREQ(integerToString(-7, -4, 1), "-7  ");
    // Zero with precision 0 has no digits at all; with a width, only the blanks remain.
    EXPECT_STREQ(integerToString(0, 0, 0), "");
    EXPECT_STREQ(integerToString(0, 3, 0), "   ");
    tempPoolsReset();

    const double values[] = {0.0, -0.0, 0.5, 1.0, -1.0, 2.5, 3.14159, -123.456, 1e-5, 9.999999999999999e-05,
                             1e-4, 0.1, 1.0 / 3.0, 123456789.0, 1e21, 1e300, -1e-300, DBL_MAX, DBL_MIN,
                             5e-324, INFINITY, -INFINITY, NAN, -NAN};
    const int widths[] = {0, 1, 6, 12, 40, 150, -1, -8, -30};
    // A negative precision counts as left out, which means 6 for %g and 1 for an integer.
    const int precisions[] = {-1, -20, 0, 1, 3, 6, 12, 17, 20, 60, 200, 800, 1100};
    int checked = 0;
    for (double x : values)
        for (int w : widths)
            for (int p : precisions) {
                // Starting from an empty buffer lets used() be compared with the length of this
                // one text, and keeps earlier texts from filling the buffer.
                tempPoolsReset();
                std::string expected = libc("%*.*g", w, p, x);
                char* text = nullptr;
                ASSERT_EQ(trapMessage([&] { text = realToString(x, w, p); }), "(no trap)") << w << " " << p;
                ASSERT_EQ(std::string(text), expected) << "width " << w << ", precision " << p << ", x " << x;
                // Any working space the conversion takes from the buffer has to be given back
                // before it returns.
                EXPECT_EQ(used(), static_cast<std::ptrdiff_t>(expected.size()) + 1);  // exactly its text
                ++checked;
            }
    const std::int32_t integers[] = {0, 1, -1, 7, 42, -7, 100000, INT32_MAX, INT32_MIN};
    const int integerPrecisions[] = {-1, -5, 0, 1, 3, 10, 11, 40, 200};
    for (std::int32_t i : integers)
        for (int w : widths)
            for (int p : integerPrecisions) {
                tempPoolsReset();
                // The cast matches the argument to %ld, whose long may be wider than the 32-bit
                // value.
                std::string expected = libc("%*.*ld", w, p, static_cast<long>(i));
                char* text = integerToString(i, w, p);
                ASSERT_EQ(std::string(text), expected) << "width " << w << ", precision " << p << ", i " << i;
                EXPECT_EQ(used(), static_cast<std::ptrdiff_t>(expected.size()) + 1);
                ++checked;
            }
    // Proves that the loops covered the whole table: 2808 real and 729 integer cases. Adding a
    // value, width or precision means changing these factors.
    EXPECT_EQ(checked, 24 * 9 * 13 + 9 * 9 * 9);
}

TEST_F(RuntimeStringTest, TextsUpToTheWholeBufferWithoutAFixedBuffer)
{
    // Precisions above the one the conversion holds give the same text.
    for (double x : {5e-324, DBL_MAX, 0.1, 1e-4, 9.999999999999999e-05, 2.2250738585072009e-308, 0.3}) {
        for (int p : {1101, 5000, 25000, INT32_MAX}) {
            tempPoolsReset();
            // One reference serves all four precisions: no finite double has more than 767
            // significant digits and %g drops the zeros after them. INT32_MAX also checks that a
            // huge precision isn't mistaken for a huge text.
            std::string expected = libc("%*.*g", 0, 25000, x);
            EXPECT_EQ(std::string(realToString(x, 0, p)), expected) << x << " " << p;
        }
    }
    // A text of 9999 characters and its NUL fill the empty buffer exactly.
    tempPoolsReset();
    EXPECT_EQ(std::string(realToString(1.5, 9999, 2)), libc("%*.*g", 9999, 2, 1.5));
    EXPECT_EQ(used(), 10000);
    tempPoolsReset();
    EXPECT_EQ(std::string(realToString(-2.0, -9999, 2)), libc("%*.*g", -9999, 2, -2.0));
    tempPoolsReset();
    // The sign comes on top of the digits: 1 + 9998 characters and the NUL fill the 10000 bytes.
    EXPECT_EQ(std::string(integerToString(-12, 0, 9998)), libc("%*.*ld", 0, 9998, -12L));
    EXPECT_EQ(used(), 10000);
    tempPoolsReset();
    EXPECT_EQ(std::string(integerToString(5, 150, 1)), libc("%*.*ld", 150, 1, 5L));
    EXPECT_EQ(std::string(realToString(1e300, 0, 200)), libc("%*.*g", 0, 200, 1e300));
    // One more character than there is room for.
    tempPoolsReset();
    // The sign, 9999 digits and the NUL would need 10001 bytes.
    EXPECT_EQ(trapMessage([] { integerToString(-12, 0, 9999); }), kExhausted);
    EXPECT_EQ(used(), 0);
}

#ifdef PLOVIX_COUNT_ALLOCATIONS
TEST_F(RuntimeStringTest, NoConversionTouchesTheHeap)
{
    // Everything up to the stop is counted, resets included. They are needed between the calls, as
    // a text of about 9000 characters or more leaves too little room for the next long one.
    allocationCountingStart();
    realToString(5e-324, 0, 25000);
    tempPoolsReset();
    realToString(DBL_MAX, 0, INT32_MAX);
    tempPoolsReset();
    realToString(0.1, 9999, 3);
    tempPoolsReset();
    // INT32_MIN has no positive counterpart in 32 bits, and the 9000 digits make the text far
    // longer than any small local buffer.
    integerToString(INT32_MIN, -20, 9000);
    tempPoolsReset();
    stringConcat("a", "b");
    EXPECT_EQ(allocationCountingStop(), 0);
}
#endif

}  // namespace
