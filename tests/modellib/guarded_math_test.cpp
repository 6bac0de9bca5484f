/*
 * Checks the guarded scalar operations and small model utilities by their results and by the exact
 * console text they give. The domain and long-text tests send an operation through runGuarded,
 * which arms a handler, leaves the value in guardedResult and returns true when the call trapped.
 * Two further tests raise such errors from a fake model's script, so that they pass through the
 * event driver and end as an error status on the host record. Time, log flags and the error code
 * are globals shared by the tests, so a test sets those its expected text depends on before the
 * call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "block/block_methods.h"
#include "core/block_state.h"
#include "capture.h"
#include "fake_model.h"
#include "modellib/guarded_math.h"
#include "trap_harness.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The operation under test.
struct GuardedCall {
    int power;  // 0: checkedDivide, 1: checkedPower
    const char* aText;
    double a;
    const char* bText;
    double b;
};

// Assigned only when the operation returns, so a value stored beforehand survives a trap. The
// domain table relies on this to prove that control did not come back.
double guardedResult = 0.0;

// Runs the call with a handler armed as the event driver arms it; true when
// errorTrap unwound to the handler.
bool runGuarded(const GuardedCall& c)
{
    return trapped([&] {
        // The two operations take their arguments in different orders: checkedPower wants each
        // text before its value, checkedDivide each value before its text.
        guardedResult = c.power ? checkedPower(c.aText, c.a, c.bText, c.b)
                                : checkedDivide(c.a, c.aText, c.b, c.bText);
    });
}

// Builds a detail line with the platform's own printf, because the spelling of a printed NaN (and
// its sign) may differ between C libraries and cannot be fixed in the table.
std::string format(const char* fmt, double x, double y)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, x, y);
    return buffer;
}

// The two closing lines of a trap. The time is fixed in the text, so a caller must set currentTime
// to 2.5 before the operation runs.
std::string trapLines(const char* message)
{
    return std::string("The following error was detected at time: 2.5\n") + message + "\n";
}

struct Case {
    GuardedCall call;
    int trapped;
    std::string detail;  // expected detail line when trapped
    double result;       // expected result when not trapped (NaN compares by isnan)
};

// Compares results where plain equality is not enough: NaN equals nothing, itself included, so it
// is matched by isnan.
void expectResult(double expected, double actual, const std::string& what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what;
    else
        EXPECT_EQ(expected, actual) << what << " (" << actual << ")";
    // 0.0 == -0.0 is true, so the sign of a zero has to be compared on its own. The row (-0) **
    // 0.5 thus demands +0.
    if (expected == 0.0) {
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what;
    }
}

TEST(GuardedMath, DomainTableWithExactLines)
{
    // Division traps on a zero divisor of either sign, also for 0 / 0, but lets a NaN divisor and
    // an overflow to infinity through. Power traps on a zero base with an exponent of zero or
    // below, and on a negative base with a fractional or NaN exponent. An infinite exponent
    // passes, and so does a zero base with a NaN exponent, which yields NaN.
    const Case cases[] = {
        {{0, "1", 1.0, "System.Load1.Tp", 0.0}, 1,
         "\nModel error - division by zero: (1) / (System.Load1.Tp) = (1) / (0)\n", 0},
        {{0, "x", 1.0, "y", -0.0}, 1, "\nModel error - division by zero: (x) / (y) = (1) / (-0)\n",
         0},
        {{0, "x", 0.0, "y", 0.0}, 1, "\nModel error - division by zero: (x) / (y) = (0) / (0)\n",
         0},
        {{0, "x", 1.0, "y", kNaN}, 0, "", kNaN},
        {{0, "x", 1e308, "y", 1e-308}, 0, "", kInf},
        {{0, "x", -3.0, "y", 1.5}, 0, "", -2.0},
        {{1, "a", 0.0, "b", 0.0}, 1, "\nModel error - power: (a) ** (b) = (0) ** (0)\n", 0},
        {{1, "a", 0.0, "b", -1.0}, 1, "\nModel error - power: (a) ** (b) = (0) ** (-1)\n", 0},
        {{1, "a", -0.0, "b", -2.0}, 1, "\nModel error - power: (a) ** (b) = (-0) ** (-2)\n", 0},
        {{1, "-8", -8.0, "1/3", 1.0 / 3.0}, 1,
         "\nModel error - power: (-8) ** (1/3) = (-8) ** (0.333333)\n", 0},
        {{1, "a", -2.0, "b", kNaN}, 1,
         format("\nModel error - power: (a) ** (b) = (%g) ** (%g)\n", -2.0, kNaN), 0},
        {{1, "a", 0.0, "b", 2.0}, 0, "", 0.0},
        {{1, "a", -8.0, "b", 3.0}, 0, "", -512.0},
        {{1, "a", 0.0, "b", kNaN}, 0, "", kNaN},
        {{1, "a", kNaN, "b", 2.0}, 0, "", kNaN},
        {{1, "a", -0.0, "b", 0.5}, 0, "", 0.0},
        {{1, "a", -8.0, "b", kInf}, 0, "", kInf},
        {{1, "a", 2.0, "b", 0.5}, 0, "", std::sqrt(2.0)},
    };
    ConsoleCapture console;
    currentTime = 2.5;
    // The whole table runs twice: LogQuiet must silence the text without changing which rows trap
    // or what they return.
    for (int quiet = 0; quiet <= 1; ++quiet) {
        logFlags = quiet ? LogQuiet : 0;
        for (const Case& c : cases) {
            std::string what = std::string(c.call.power ? "power " : "divide ") + c.call.aText +
                               ", " + c.call.bText + (quiet ? " quiet" : "");
            // Both globals keep their value from row to row, so they are put back before each
            // call; otherwise an earlier trap could pass for this one.
            runtimeErrorCode = ErrorNone;
            guardedResult = 12345.0;
            EXPECT_EQ(runGuarded(c.call), c.trapped != 0) << what;
            std::string text = console.take();
            if (c.trapped) {
                EXPECT_EQ(runtimeErrorCode, ErrorFailed) << what;
                EXPECT_EQ(guardedResult, 12345.0) << what << ": control came back";
                const char* message =
                    c.call.power ? "Model error - power" : "Model error - division by zero";
                EXPECT_EQ(text, quiet ? "" : c.detail + trapLines(message)) << what;
            } else {
                EXPECT_EQ(runtimeErrorCode, ErrorNone) << what;
                expectResult(c.result, guardedResult, what);
                EXPECT_EQ(text, "") << what;
            }
        }
    }
    logFlags = 0;
}

// An operand text of 400 characters is printed whole. One of 401 is cut to its first 397 and three
// dots, which makes 400 again. The long text stands second in the division and first in the power,
// so both positions are covered.
TEST(GuardedMath, LongOperandTextsAreHeldAt400Characters)
{
    ConsoleCapture console;
    currentTime = 2.5;
    logFlags = 0;
    std::string exact(400, 'a');
    std::string longer(401, 'b');
    GuardedCall call{0, exact.c_str(), 1.0, longer.c_str(), 0.0};
    ASSERT_TRUE(runGuarded(call));
    EXPECT_EQ(console.take(), "\nModel error - division by zero: (" + exact + ") / (" +
                                  std::string(397, 'b') + "...) = (1) / (0)\n" +
                                  trapLines("Model error - division by zero"));
    GuardedCall power{1, longer.c_str(), -1.0, exact.c_str(), 0.5};
    ASSERT_TRUE(runGuarded(power));
    EXPECT_EQ(console.take(), "\nModel error - power: (" + std::string(397, 'b') + "...) ** (" +
                                  exact + ") = (-1) ** (0.5)\n" +
                                  trapLines("Model error - power"));
}

TEST(GuardedMath, SquareAndSafeSqrt)
{
    EXPECT_EQ(square(-3.0), 9.0);
    EXPECT_EQ(safeSqrt(4.0), 2.0);
    EXPECT_EQ(safeSqrt(0.0), 0.0);
    EXPECT_EQ(safeSqrt(-0.0), 0.0);
    // The equality above also accepts -0, which is what std::sqrt gives for -0, hence the separate
    // look at the sign.
    EXPECT_FALSE(std::signbit(safeSqrt(-0.0)));
    EXPECT_EQ(safeSqrt(-1.0), 0.0);
    // NaN is treated like a negative argument and gives 0, so it does not propagate.
    EXPECT_EQ(safeSqrt(kNaN), 0.0);
    EXPECT_EQ(safeSqrt(kInf), kInf);
    EXPECT_EQ(safeSqrt(1e-300), std::sqrt(1e-300));
}

// A model whose equation divides by zero from t = 1 on: the block call fails
// through the event driver's handler and the next call works again.
void divideScript(FakeArgs* args)
{
    double divisor = *args->time >= 1.0 ? 0.0 : 2.0;
    // On a trap the call does not return, so outputs[0] is not assigned in that step.
    args->outputs[0] = checkedDivide(1.0, "1", divisor, "System.Load1.Tp");
}

TEST(GuardedMath, ErrorUnwindsToTheDriverAndFailsTheBlockCall)
{
    fakeModelReset(0, 0, 1, 0, 0, 0);
    fakeModel.script = divideScript;
    TestHost host;
    host.initializeSizes(0, 0);
    host.call(HostInitializeConditions);
    ConsoleCapture console;
    host.at(0.0, 1);
    host.call(HostOutputs);
    ASSERT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(host.outputs[0], 0.5);
    EXPECT_EQ(console.take(), "");

    host.at(1.5, 0);
    host.call(HostOutputs);
    EXPECT_STREQ(host.record.errorStatus,
                 "Error encountered in S-function MEX file. See Message in Matlab window.");
    EXPECT_EQ(console.take(),
              "\nModel error - division by zero: (1) / (System.Load1.Tp) = (1) / (0)\n"
              "The following error was detected at time: 1.5\n"
              "Model error - division by zero\n");
    // The failing call must also leave the handler disarmed, since the frame it would unwind to is
    // gone once the call has returned.
    EXPECT_EQ(errorHandlerArmed, 0);

    // The handler is armed afresh by the next call.
    host.record.errorStatus = nullptr;
    // The test cleared the status itself, so a null pointer after this call shows that the call
    // raised no new error. At 0.5 the divisor is 2 again.
    host.at(0.5, 0);
    host.call(HostOutputs);
    EXPECT_EQ(host.record.errorStatus, nullptr);
    EXPECT_EQ(host.outputs[0], 0.5);
}

TEST(GuardedMath, PrintVariableIgnoresLogQuiet)
{
    ConsoleCapture console;
    logFlags = LogQuiet;
    EXPECT_EQ(printVariable("Controller.TapCon.timer[1]", 2.0, 0.5), 1.0);
    logFlags = 0;
    EXPECT_EQ(console.take(), "  Variable Controller.TapCon.timer[1] = 2 at time 0.5\n");
}

TEST(GuardedMath, StartTimeAndMemory)
{
    // A global, set back to 0 below so that later tests do not see 3.25.
    startTime = 3.25;
    EXPECT_EQ(getStartTime(), 3.25);
    startTime = 0.0;

    double m[3] = {7.0, 8.0, 9.0};
    EXPECT_EQ(getMemory(m, 3, 1), 7.0);
    // The first argument decides whether the value is stored: with 0 the memory keeps its 7, with
    // 1 it takes the 5. The return value is 0 both times. A column (3 x 1) and a row (1 x 3) both
    // count as vectors.
    EXPECT_EQ(putMemory(0, m, 3, 1, 5.0), 0.0);
    EXPECT_EQ(m[0], 7.0);
    EXPECT_EQ(putMemory(1, m, 1, 3, 5.0), 0.0);
    EXPECT_EQ(m[0], 5.0);
}

// The 1 x 1 memory errors go through errorTrap like the guarded operations.
void memoryScript(FakeArgs* args)
{
    static double cell[1] = {4.0};
    if (*args->time >= 1.0) putMemory(1, cell, 1, 1, 2.0);
    if (*args->time >= 2.0) args->outputs[0] = getMemory(cell, 1, 1);
}

TEST(GuardedMath, OneByOneMemoryIsAModelError)
{
    fakeModelReset(0, 0, 1, 0, 0, 0);
    fakeModel.script = memoryScript;
    TestHost host;
    host.initializeSizes(0, 0);
    host.call(HostInitializeConditions);
    ConsoleCapture console;
    host.at(0.0, 1);
    host.call(HostOutputs);
    ASSERT_EQ(host.record.errorStatus, nullptr);
    host.at(1.0, 0);
    host.call(HostOutputs);
    EXPECT_NE(host.record.errorStatus, nullptr);
    // Only the time and the message are expected here; unlike division and power, this error
    // prints no detail line before them.
    EXPECT_EQ(console.take(),
              "The following error was detected at time: 1\n"
              "Memory argument to putMemory must be a vector.\n");
}

// Names match exactly and case counts, so "Box" and "boxes" are not "box". Any other text gives
// 200 plus its leading integer, after blanks and a sign: "-5x" gives 195, and text without one
// gives 200. A number too large is held at INT_MAX, and the sum is formed in double because it
// exceeds int.
TEST(GuardedMath, ShapeCodes)
{
    const struct {
        const char* name;
        double code;
    } cases[] = {
        {"box", 101},       {"sphere", 102},      {"cylinder", 103}, {"cone", 104},
        {"pipe", 105},      {"beam", 106},        {"wirebox", 107},  {"gearwheel", 108},
        {"vector", 109},    {"pipecylinder", 110}, {"spring", 111},  {"tire", 112},
        {"tyre", 112},      {"Box", 200},         {"", 200},         {"12ab", 212},
        {" 12", 212},       {"-5x", 195},         {"+7", 207},       {"boxes", 200},
        {"99999999999", 200.0 + INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(shapeCode(c.name), c.code) << '"' << c.name << '"';
}

// The code packs four parts as decimal digits, two for each of the first three and one for the
// last: 0.5 throughout gives 49, 49, 49 and 4. Arguments above 1 count as 1, and negative ones and
// NaN as 0.
TEST(GuardedMath, MaterialCodes)
{
    EXPECT_EQ(materialCode(1, 1, 1, 1), 9999999.0);
    EXPECT_EQ(materialCode(0, 0, 0, 0), 0.0);
    EXPECT_EQ(materialCode(0.5, 0.5, 0.5, 0.5), 4949494.0);
    EXPECT_EQ(materialCode(2.0, -1.0, 0.5, 1.0), 9900499.0);
    EXPECT_EQ(materialCode(kNaN, 1e20, 0, 0), 99000.0);
    // The parts are 12, 99, 00 and 1. They fit a rounded hundredfold less one: 12.5 rounds to 13
    // and gives 12, while 1.1 rounds to 1 and gives 0. The last part uses tenfold instead: 2 less
    // one.
    EXPECT_EQ(materialCode(0.125, 0.999, 0.011, 0.2), 1299001.0);
}

TEST(GuardedMath, CpuTimers)
{
    double start = -1.0;
    // With flag 0 the reading is stored in start and also returned; with flag 1, below, the result
    // is the time since start.
    double reading = cpuTime(&start, 0);
    EXPECT_EQ(start, reading);
    EXPECT_GE(reading, 0.0);
    // volatile keeps the compiler from dropping the loop, whose result is not used.
    volatile double sink = 0;
    for (int k = 0; k < 2000000; ++k) sink = sink + std::sqrt(static_cast<double>(k));
    double elapsed = cpuTime(&start, 1);
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LT(elapsed, 60.0) << "seconds, not clock ticks";

    // The first call of the running timer gives the raw reading; later calls
    // the time since then.
    ASSERT_EQ(cpuTimerStarted, 0);
    double first = cpuTimeSinceStart();
    EXPECT_EQ(cpuTimerStarted, 1);
    EXPECT_EQ(first, cpuTimerStart);
    EXPECT_GT(first, 0.0);
    double later = cpuTimeSinceStart();
    EXPECT_GE(later, 0.0);
    EXPECT_LT(later, first + 60.0);
}

}  // namespace
