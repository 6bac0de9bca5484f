// The host's numbers in and out: result values must be the bytes that the C
// library's printf writes for "%.16g", and a number on the command line must
// be the double that the C library's strtod makes of it (subnormal numbers
// included), or be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "options.h"
#include "results.h"

namespace {

double fromBits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint64_t toBits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Compares formatValue with snprintf for each value; reports the first few
// that differ and counts them all.
struct FormatCheck {
    long checked = 0;
    long differing = 0;

    void operator()(double v)
    {
        ++checked;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.16g", v);
        // formatValue may write kMaxValueLength characters; a guard beyond
        // them must stay untouched.
        char written[kMaxValueLength + 8];
        std::memset(written, '#', sizeof written);
        char* end = formatValue(written, v);
        const std::ptrdiff_t length = end - written;
        const bool inBounds = length >= 1 && length <= kMaxValueLength &&
                              std::all_of(written + kMaxValueLength, written + sizeof written,
                                          [](char c) { return c == '#'; });
        const std::string got = inBounds ? std::string(written, end) : std::string("<out of bounds>");
        if (got != expected && ++differing <= 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << toBits(v) << ": printf \"" << expected
                          << "\", formatValue \"" << got << "\"";
        }
    }
};

void withNeighbours(FormatCheck& check, double v, int steps)
{
    double up = v, down = v;
    check(v);
    check(-v);
    for (int k = 0; k < steps; ++k) {
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        check(up);
        check(down);
        check(-up);
        check(-down);
    }
}

TEST(ResultValues, SpecialAndExtremeValuesAsPrintfWritesThem)
{
    FormatCheck check;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, inf, -inf, nan, -nan,
                     std::numeric_limits<double>::signaling_NaN(), fromBits(0x7ff0000000000001ull),
                     fromBits(0xfff8000000000abcull), DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
                     std::numeric_limits<double>::denorm_min(), DBL_EPSILON, 1.0, -1.0})
        check(v);
    // Every power of two from the smallest subnormal to the largest, with
    // its neighbours: all exponents, and the subnormal range bit by bit.
    for (int e = -1074; e <= 1023; ++e) withNeighbours(check, std::ldexp(1.0, e), 2);
    // Every power of ten with a few neighbours: where the format switches
    // between fixed and exponent notation (1e-5, 1e16) and where rounding
    // to 16 digits carries into a new decade (9.9999999999999999e15).
    for (int e = -323; e <= 308; ++e) withNeighbours(check, std::pow(10.0, e), 4);
    for (int e = -323; e <= 308; ++e) {
        char text[32];
        std::snprintf(text, sizeof text, "9.9999999999999999e%d", e);
        withNeighbours(check, std::strtod(text, nullptr), 3);
        std::snprintf(text, sizeof text, "9.999999999999999e%d", e);
        withNeighbours(check, std::strtod(text, nullptr), 3);
    }
    EXPECT_EQ(check.differing, 0) << "of " << check.checked;
}

TEST(ResultValues, TiesAtTheSixteenthDigitRoundAsPrintfRounds)
{
    // n + f for 16-digit n is exactly half way between two 16-digit results
    // when f = 0.5, and so are the quarters below 1e15 at 17 digits.
    FormatCheck check;
    std::mt19937_64 random(13);
    for (int k = 0; k < 20000; ++k) {
        const double n16 = static_cast<double>(1000000000000000ll + static_cast<long long>(random() % 8000000000000000ull));
        check(n16 + 0.5);
        check(-(n16 + 0.5));
        const double n15 = static_cast<double>(100000000000000ll + static_cast<long long>(random() % 900000000000000ull));
        for (double f : {0.25, 0.75, 0.125, 0.375, 0.5})
            check(n15 + f);
    }
    // Short decimals as a run produces them: k / 10^j.
    for (int j = 0; j <= 20; ++j)
        for (int k = -2000; k <= 2000; ++k)
            check(static_cast<double>(k) / std::pow(10.0, j));
    EXPECT_EQ(check.differing, 0) << "of " << check.checked;
}

TEST(ResultValues, RandomBitPatternsAsPrintfWritesThem)
{
    FormatCheck check;
    std::mt19937_64 random(2026);
    // Any 64 bits: every exponent, NaN payloads and signs.
    for (int k = 0; k < 300000; ++k) check(fromBits(random()));
    // Values of the size results have, and subnormal ones.
    std::uniform_real_distribution<double> moderate(-1e3, 1e3);
    std::uniform_real_distribution<double> exponent(-330.0, 310.0);
    for (int k = 0; k < 200000; ++k) {
        check(moderate(random));
        check(std::pow(10.0, exponent(random)));
        check(fromBits(random() & 0x800fffffffffffffull));
    }
    EXPECT_EQ(check.differing, 0) << "of " << check.checked;
}

// Accepted numbers are strtod's value bit for bit.
TEST(CommandLineNumbers, EveryFiniteDecimalIsStrtodsValue)
{
    // The largest double written out in full, and a long fraction.
    const std::string largest = "17976931348623157" + std::string(292, '0');
    const std::string longFraction = "0." + std::string(400, '0') + "1";
    const char* accepted[] = {
        "0", "-0", "1", "+1", "-2.5", ".5", "5.", "1e5", "1E+05", "1e-5", "0.000001",
        // Below the normal range: subnormal results.
        "1e-308", "4.9e-324", "-4.9e-324", "2.2250738585072011e-308", "2.2250738585072014e-308",
        "3e-324", "1.5e-320", "-1e-310",
        // So small that they round to zero.
        "2e-324", "1e-400", "-1e-400", "1e-99999",
        // At the top of the range: the largest double and what rounds to it.
        "1.7976931348623157e308", "-1.7976931348623157e308", "1.7976931348623158e308",
"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
    };
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        double value = 12345.0;
        ASSERT_TRUE(parseReal(text, value));
        EXPECT_EQ(toBits(value), toBits(std::strtod(text, nullptr)));
    }
    double v = 0.0;
    ASSERT_TRUE(parseReal("4.9e-324", v));
    EXPECT_EQ(v, std::numeric_limits<double>::denorm_min());
    ASSERT_TRUE(parseReal("-1e-400", v));
    EXPECT_TRUE(v == 0.0 && std::signbit(v));

    // Every finite double written with 17 digits comes back unchanged.
    std::mt19937_64 random(7);
    int finite = 0;
    for (int k = 0; k < 20000; ++k) {
        const double d = fromBits(random() >> (k % 2 ? 0 : 12));  // half of them subnormal
        if (!std::isfinite(d)) continue;
        ++finite;
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        double back = 0.0;
        ASSERT_TRUE(parseReal(text, back)) << text;
        ASSERT_EQ(toBits(back), toBits(d)) << text;
    }
    EXPECT_GT(finite, 15000);
}

TEST(CommandLineNumbers, OverflowNonFiniteAndJunkAreRefused)
{
    const std::string tooLarge = "18" + std::string(308, '0');
    const char* refused[] = {
        "", " 1", "1 ", "abc", "1x", "x1", "1e", "e5", ".", "-", "+", "--1", "1..2", "1e5e5",
        "1,5", "0x10", "0x1p-1074", "inf", "-inf", "infinity", "nan", "NAN", "nan(1)",
        // Overflow: past the largest double once rounded.
        "1e309", "-1e309", "1.7976931348623159e308", "1e999", "1e99999", tooLarge.c_str(),
    };
    for (const char* text : refused) {
        double value = 12345.0;
        EXPECT_FALSE(parseReal(text, value)) << text;
        EXPECT_EQ(value, 12345.0) << text;
    }
    double value = 12345.0;
    EXPECT_FALSE(parseReal(nullptr, value));
}

// The least step size is the least double whose reciprocal is finite: it and
// everything above it are taken, the double below it is refused.
TEST(CommandLineNumbers, TheLeastStepSizeIsTheLeastWithAFiniteReciprocal)
{
    const double below = std::nextafter(kMinStepSize, 0.0);
    EXPECT_TRUE(std::isfinite(1.0 / kMinStepSize));
    EXPECT_FALSE(std::isfinite(1.0 / below));

    struct Case {
        double step;
        bool taken;
    };
    const Case cases[] = {{kMinStepSize, true}, {std::nextafter(kMinStepSize, 1.0), true},
                          {below, false}, {std::numeric_limits<double>::denorm_min(), false}};
    for (const char* solver : {"--solver=cvode", "--solver=euler"}) {
        for (const Case& c : cases) {
            char step[64];
            std::snprintf(step, sizeof step, "--step-size=%.17g", c.step);
            SCOPED_TRACE(std::string(solver) + " " + step);
            // A stop time so close that the fixed-step grid stays small.
            const char* argv[] = {"plovix-sim", solver, "--stop-time=1e-305", step, "block"};
            Options o;
            std::string error;
            const ParseResult result = parseCommandLine(5, argv, o, error);
            EXPECT_EQ(result, c.taken ? ParseResult::Run : ParseResult::Failed) << error;
            if (c.taken) EXPECT_EQ(o.stepSize, c.step);
            else EXPECT_NE(error.find("its reciprocal must be finite"), std::string::npos) << error;
        }
    }
}

}  // namespace
