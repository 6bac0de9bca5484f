// Guarded arithmetic and small model functions.
#include "guarded_math.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/block_state.h"
#include "core/console.h"
#include "host_block.h"

// Clock ticks, not seconds, stored by the first cpuTimeSinceStart call; meaningful only once
// cpuTimerStarted is 1.
constinit double cpuTimerStart = 0.0;
constinit int cpuTimerStarted = 0;

namespace {

// An operand text as the error lines show it: a text longer than 400
// characters is held as its first 397 characters followed by "...".
struct HeldText {
    // An int because it is passed as the precision of "%.*s", which also stops printing at 397
    // characters of a longer text.
    int length;
    const char* text;
    const char* suffix;
};

HeldText held(const char* text)
{
    if (!text) return {0, "", ""};
    // Scanning 401 characters is enough to tell "over 400" without walking a huge text. Exactly
    // 400 is shown whole; 401 becomes 397 plus "...", again 400.
    std::size_t n = strnlen(text, 401);
    if (n > 400) return {397, text, "..."};
    return {static_cast<int>(n), text, ""};
}

struct ShapeRow {
    const char* name;
    int code;
};

constexpr ShapeRow kShapes[] = {
    {"box", 101},     {"sphere", 102},  {"cylinder", 103},     {"cone", 104},
    {"pipe", 105},    {"beam", 106},    {"wirebox", 107},      {"gearwheel", 108},
    {"vector", 109},  {"pipecylinder", 110}, {"spring", 111},  {"tire", 112},
    {"tyre", 112},
};

// trunc(v * scale - 0.5) limited to 0..top; NaN gives 0.
int packedComponent(double v, double scale, int top)
{
    // With scale 100 and top 99, 1.0 gives 99.5 and so 99, 0.5 gives 49, and 0.0 gives -0.5 and so
    // 0.
    double t = std::trunc(v * scale - 0.5);
    // The negated test also catches NaN, and both limits come before the cast because converting
    // an out-of-range double to int is undefined.
    if (!(t > 0.0)) return 0;
    if (t > top) return top;
    return static_cast<int>(t);
}

}  // namespace

void divisionByZeroError(const char* dividendText, double dividend, const char* divisorText,
                         double divisor)
{
    // LogQuiet suppresses only the detailed line; errorTrap below is called either way.
    if (!(logFlags & LogQuiet)) {
        HeldText a = held(dividendText), b = held(divisorText);
        mexPrintf("\nModel error - division by zero: (%.*s%s) / (%.*s%s) = (%g) / (%g)\n",
                  a.length, a.text, a.suffix, b.length, b.text, b.suffix, dividend, divisor);
    }
    errorTrap("Model error - division by zero");
}

void powerDomainError(const char* baseText, double base, const char* exponentText,
                      double exponent)
{
    if (!(logFlags & LogQuiet)) {
        HeldText a = held(baseText), b = held(exponentText);
        mexPrintf("\nModel error - power: (%.*s%s) ** (%.*s%s) = (%g) ** (%g)\n", a.length,
                  a.text, a.suffix, b.length, b.text, b.suffix, base, exponent);
    }
    errorTrap("Model error - power");
}

double printVariable(const char* name, double value, double time)
{
    mexPrintf("  Variable %s = %g at time %g\n", name ? name : "", value, time);
    return 1.0;
}

double getStartTime() { return startTime; }

double getMemory(const double* memory, int size1, int size2)
{
    // Only a 1 by 1 argument is reported; a 1 by 5 or 5 by 1 one passes.
    if (size1 == 1 && size2 == 1) errorTrap("Memory argument to getMemory must be a vector.");
    return memory[0];
}

double putMemory(int store, double* memory, int size1, int size2, double value)
{
    if (size1 == 1 && size2 == 1) errorTrap("Memory argument to putMemory must be a vector.");
    // With store zero the memory keeps its value, but the size check above has still been made.
    if (store) memory[0] = value;
    return 0.0;
}

double shapeCode(const char* name)
{
    if (!name) name = "";
    // Names must match exactly, including case; anything else falls through to the number.
    for (const ShapeRow& row : kShapes)
        if (std::strcmp(name, row.name) == 0) return row.code;
    // The leading number as atoi reads it, held within the int range.
    int savedErrno = errno;
    // "12abc" reads as 12 and gives 212, while a text with no leading number gives 200. strtol may
    // set errno on overflow, hence the save and restore around it.
    long n = std::strtol(name, nullptr, 10);
    errno = savedErrno;
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    // Adding as double keeps INT_MAX + 200 from overflowing.
    return 200.0 + static_cast<double>(n);
}

double materialCode(double red, double green, double blue, double specular)
{
    int r = packedComponent(red, 100.0, 99);
    int g = packedComponent(green, 100.0, 99);
    int b = packedComponent(blue, 100.0, 99);
    int s = packedComponent(specular, 10.0, 9);
    // Decimal digits are packed as two each for red, green and blue, then one for specular: 1.0,
    // 0.5, 0.0, 0.5 become 99, 49, 0, 4 and give 9949004. The largest result, 9999999, fits an
    // int.
    return static_cast<double>(((r * 100 + g) * 100 + b) * 10 + s);
}

double cpuTime(double* start, int elapsed)
{
    double now = static_cast<double>(std::clock());
    // This mode returns raw clock ticks, and the stored start must be in ticks too, since the
    // elapsed branch subtracts before scaling to seconds.
    if (!elapsed) {
        if (start) *start = now;
        return now;
    }
    // Seconds; on a clock that counts milliseconds the factor is exactly 0.001.
    return (now - (start ? *start : 0.0)) * (1.0 / CLOCKS_PER_SEC);
}

double cpuTimeSinceStart()
{
    // The flag is still 0 on the first call, which records the start and returns ticks; later
    // calls return seconds since then.
    double r = cpuTime(&cpuTimerStart, cpuTimerStarted);
    cpuTimerStarted = 1;
    return r;
}
