#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/block_state.h"
#include "core/block_types.h"
#include "capture.h"
#include "solvers/nonlinear_solver.h"
#include "block/relations.h"

namespace {

constexpr double kEps = 1e-10;
constexpr double kMaxEps = 1e-4;

struct RelationCase {
    const char* what;
    int lessThan, negate, evaluatedBefore, allowIncrease, initial;
    int resultIn;
    double offsetIn;
    double value;
    // expected
    int result;
    double offset;
    double signedEpsilon;
    int changed;
};

// Compares to 1e-13 relative (the offsets are products like -1e-10 * 1e-6).
void expectClose(double expected, double actual, const char* what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-13) << what;
}

TEST(Relations, EvaluateRelationTable)
{
    const RelationCase cases[] = {
        // A greater-than relation met for the first time far from zero gets a
        // millionth of eps; its crossing functions become 0.5 + 1e-16.
        {"first >, 0.5", 0, 0, 0, 0, 0, 0, 0.0, 0.5, 1, -1e-16, -1e-10, 1},
        {"first >, 0.5, initial", 0, 0, 0, 0, 1, 0, 0.0, 0.5, 1, -1e-16, -1e-10, 0},
        {"first <, -0.5", 1, 0, 0, 0, 0, 0, 0.0, -0.5, 1, 1e-16, 1e-10, 1},
        // Close to zero (below 100 eps) the full band.
        {"first >, 5e-9", 0, 0, 0, 0, 0, 0, 0.0, 5e-9, 1, -1e-10, -1e-10, 1},
        // The band holds: v = -5e-11 + 1e-10 > 0, the relation stays true.
        {"hold", 0, 0, 1, 1, 0, 1, -1e-10, -5e-11, 1, -1e-10, -1e-10, 0},
        // Switch in a late pass close to zero: the band widens tenfold.
        {"widen", 0, 0, 1, 1, 0, 1, -1e-10, -2e-10, 0, 1e-9, 1e-10, 1},
        {"widen capped", 0, 0, 1, 1, 0, 0, 5e-5, 6e-5, 1, -1e-4, -1e-10, 1},
        {"no widening before pass 6", 0, 0, 1, 0, 0, 1, -1e-10, -2e-10, 0, 1e-10, 1e-10, 1},
        {"no widening far from zero", 0, 0, 1, 1, 0, 0, 1e-9, 2e-4, 1, -1e-9, -1e-10, 1},
        {"kept band is at least eps", 0, 0, 1, 0, 0, 0, 1e-12, 0.5, 1, -1e-10, -1e-10, 1},
        // The initial call recomputes the offset but never raises a change.
        {"initial, same value", 0, 0, 1, 0, 1, 1, -3e-10, 0.5, 1, -3e-10, -1e-10, 0},
        {"initial, new value", 0, 0, 1, 1, 1, 0, 3e-10, -1e-5, 0, 3e-9, 1e-10, 0},
        // Negation: the sign of eps follows the side before negation.
        {"negated, no change", 0, 1, 0, 0, 0, 0, 0.0, 0.5, 0, -1e-16, -1e-10, 0},
        {"negated, change", 0, 1, 0, 0, 0, 1, 0.0, 0.5, 0, -1e-16, -1e-10, 1},
        {"negated <", 1, 1, 0, 0, 0, 0, 0.0, 0.25, 1, -1e-16, -1e-10, 1},
        // v = 0 lies on the positive side of a less-than relation only.
        {"zero <", 1, 0, 0, 0, 0, 0, 0.7, 0.0, 0, -1e-10, -1e-10, 0},
        {"zero >", 0, 0, 0, 0, 0, 0, 0.7, 0.0, 0, 1e-10, 1e-10, 0},
        // Without a change and not evaluated before: the three bands of |value|.
        {"tiny, no change", 0, 0, 0, 0, 0, 1, 0.7, 5e-11, 1, -1e-10, -1e-10, 0},
        {"far, no change", 0, 0, 0, 0, 0, 1, 0.7, 2e-4, 1, -1e-16, -1e-10, 0},
        {"between, no change", 0, 0, 0, 0, 0, 1, 0.7, 1e-6, 1, 0.7, -1e-10, 0},
        {"below maximum epsilon, no change", 0, 0, 0, 0, 0, 1, 0.7, 5e-5, 1, 0.7, -1e-10, 0},
        // Evaluated before and no change: the offset stays.
        {"evaluated, no change", 1, 0, 1, 1, 0, 0, 1e-10, 3.0, 0, 1e-10, -1e-10, 0},
        // The evaluated offset decides the side: v = 1e-11 - 2e-11 < 0.
        {"offset decides", 1, 0, 1, 1, 0, 0, 2e-11, 1e-11, 1, 2e-10, 1e-10, 1},
    };
    logToStdout = 0;
    for (const RelationCase& c : cases) {
        int result = c.resultIn;
        double offset = c.offsetIn;
        double signedEpsilon = 12345.0;
        int changed = 0;
        evaluateRelation("x > 0", "x", &result, &offset, &signedEpsilon, kEps, c.value, c.initial,
                         0, &changed, c.lessThan, c.negate, c.evaluatedBefore, kMaxEps,
                         c.allowIncrease);
        EXPECT_EQ(result, c.result) << c.what;
        expectClose(c.offset, offset, c.what);
        EXPECT_EQ(signedEpsilon, c.signedEpsilon) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(Relations, ChangedIsOnlyRaisedNeverCleared)
{
    int result = 1, changed = 1;
    double offset = -1e-10, signedEpsilon = 0;
    evaluateRelation("x > 0", "x", &result, &offset, &signedEpsilon, kEps, 1.0, 0, 0, &changed, 0,
                     0, 1, kMaxEps, 0);
    EXPECT_EQ(changed, 1);
}

// A relation that keeps switching in a late pass near zero: the band grows
// tenfold per change and stops at the maximum epsilon.
TEST(Relations, WideningChainStopsAtMaximumEpsilon)
{
    logToStdout = 0;
    ConsoleCapture console;
    int result = 1;
    double offset = -1e-10, signedEpsilon = 0;
    const double expected[] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-4, 1e-4};
    std::string warnings;
    for (double magnitude : expected) {
        // A value beyond the band on the other side; from 1e-4 on it lies
        // outside the maximum epsilon and the band is kept as it is.
        double value = result ? -2.0 * std::fabs(offset) : 2.0 * std::fabs(offset);
        int before = result, changed = 0;
        evaluateRelation("s > 0", "s", &result, &offset, &signedEpsilon, kEps, value, 0,
                         LogEvents, &changed, 0, 0, 1, kMaxEps, 1);
        EXPECT_EQ(changed, 1);
        EXPECT_NE(result, before);
        EXPECT_NEAR(std::fabs(offset), magnitude, magnitude * 1e-12);
        EXPECT_EQ(offset < 0, result == 1) << "the band lies on the side just left";
    }
    std::string text = console.take();
    EXPECT_NE(text.find("Warning: Event epsilon of s > 0 increased to 1e-09.\n\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning: Event epsilon of s > 0 increased to 0.0001.\n\n"), std::string::npos)
        << text;
}

TEST(Relations, LogLinesOnTheCommandWindow)
{
    logToStdout = 0;
    ConsoleCapture console;
    int result = 0, changed = 0;
    double offset = 0, signedEpsilon = 0;
    // Initial call: logged only with LogInitialEvents.
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, 0.25, 1,
                     LogEvents, &changed, 0, 0, 0, kMaxEps, 0);
    EXPECT_EQ(console.take(), "");
    result = 0;
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, 0.25, 1,
                     LogEvents | LogInitialEvents, &changed, 0, 0, 0, kMaxEps, 0);
    EXPECT_EQ(console.take(), "Expression x > 0.5 became true ( (x)-(0.5) = 0.25 )\n");
    // Not logged without LogEvents.
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, -0.25, 0,
                     LogInitialEvents, &changed, 0, 0, 1, kMaxEps, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(console.take(), "");
    // Widening: the warning and an empty line, then the change line.
    result = 1;
    offset = -1e-10;
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, -2e-10, 0,
                     LogEvents, &changed, 0, 0, 1, kMaxEps, 1);
    EXPECT_EQ(console.take(),
              "Warning: Event epsilon of x > 0.5 increased to 1e-09.\n\n"
              "Expression x > 0.5 became false ( (x)-(0.5) = -2e-10 )\n");
    // A negated relation logs its negated value.
    result = 1;
    evaluateRelation("not x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, 3.0, 0,
                     LogEvents, &changed, 0, 1, 0, kMaxEps, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(console.take(), "Expression not x > 0.5 became false ( (x)-(0.5) = 3 )\n");
}

TEST(Relations, LogLinesOnStandardOutput)
{
    logToStdout = 1;
    ConsoleCapture console;
    StdoutCapture out;
    int result = 0, changed = 0;
    double offset = 0, signedEpsilon = 0;
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, 0.25, 0,
                     LogEvents, &changed, 0, 0, 0, kMaxEps, 0);
    result = 1;
    offset = -1e-10;
    evaluateRelation("x > 0.5", "(x)-(0.5)", &result, &offset, &signedEpsilon, kEps, -2e-10, 0,
                     LogEvents, &changed, 0, 0, 1, kMaxEps, 1);
    int stored = 0;
    double value = 0;
    evaluateRelationPlain("y < 1", "(y)-(1)", &stored, &value, &signedEpsilon, kEps, -1.0, 1,
                          LogEvents, &changed, 1, 0, 0);
    EXPECT_EQ(out.finish(),
              "Expression x > 0.5 became true ((x)-(0.5) = 0.25)\n"
              "Warning: Event epsilon of x > 0.5 increased to 1e-09.\n"
              "Expression x > 0.5 became false ((x)-(0.5) = -2e-10)\n"
              "Expression y < 1 became true ((y)-(1) = -1)\n");
    EXPECT_EQ(console.take(), "");
    logToStdout = 0;
}

TEST(Relations, LongTextsAreCutAt400Characters)
{
    logToStdout = 0;
    ConsoleCapture console;
    std::string expression(500, 'e');
    std::string crossing(450, 'c');
    int result = 0, changed = 0;
    double offset = 0, signedEpsilon = 0;
    evaluateRelation(expression.c_str(), crossing.c_str(), &result, &offset, &signedEpsilon, kEps,
                     1.0, 0, LogEvents, &changed, 0, 0, 0, kMaxEps, 0);
    EXPECT_EQ(console.take(), "Expression " + std::string(400, 'e') + " became true ( " +
                                  std::string(400, 'c') + " = 1 )\n");
}

TEST(Relations, PlainRelationHasNoGrowth)
{
    struct Case {
        const char* what;
        int evaluatedBefore, initial, resultIn;
        double offsetIn, value;
        int result;
        double offset;
        int changed;
    } cases[] = {
        {"first, far", 0, 0, 0, 0.0, 0.5, 1, -1e-16, 1},
        {"first, near", 0, 0, 0, 0.0, 5e-9, 1, -1e-10, 1},
        {"evaluated, change near zero", 1, 0, 1, -1e-9, -2e-9, 0, 1e-10, 1},
        {"evaluated, change far", 1, 0, 0, 1e-10, 3.0, 1, -1e-10, 1},
        {"initial", 1, 1, 1, 0.0, 2.0, 1, -1e-10, 0},
        {"no change, tiny", 0, 0, 1, 0.3, 5e-11, 1, -1e-10, 0},
        {"no change, far", 0, 0, 1, 0.3, 3.0, 1, 0.3, 0},
        {"no change, evaluated", 1, 0, 1, 0.3, 3.0, 1, 0.3, 0},
    };
    logToStdout = 0;
    ConsoleCapture console;
    for (const Case& c : cases) {
        int result = c.resultIn, changed = 0;
        double offset = c.offsetIn, signedEpsilon = 0;
        evaluateRelationPlain("p > 0", "p", &result, &offset, &signedEpsilon, kEps, c.value,
                              c.initial, 0, &changed, 0, 0, c.evaluatedBefore);
        EXPECT_EQ(result, c.result) << c.what;
        expectClose(c.offset, offset, c.what);
        EXPECT_EQ(changed, c.changed) << c.what;
    }
    // Logged in the initial call without LogInitialEvents, and no warning.
    int result = 0, changed = 0;
    double offset = 0, signedEpsilon = 0;
    evaluateRelationPlain("p > 0", "p", &result, &offset, &signedEpsilon, kEps, 2.0, 1, LogEvents,
                          &changed, 0, 0, 0);
    EXPECT_EQ(console.take(), "Expression p > 0 became true ( p = 2 )\n");
}

TEST(Relations, FlaggedRelationTable)
{
    struct Case {
        const char* what;
        int word, mark, eventPhase, initial, hysteresis;
        double offsetIn, value;
        // expected
        int wordOut, truth;
        double offset, pair;
        double signedEpsilon;
        int changed;
    } cases[] = {
        // Far from zero on the stored side: the hysteresis pair starts.
        {"hysteresis starts", 1, 0, 1, 0, 1, 0.0, 0.5, 3, 1, -1e-16, 0.5 + 1e-16, -1e-10, 0},
        // A different value outside an event phase is only pending.
        {"pending", 0, 1, 0, 0, 1, 0.0, 0.5, 5, 1, 0.0, 0.1, 99.0, 0},
        // A change inside the band keeps the pair on the new side.
        {"change", 3, 1, 1, 0, 0, -1e-10, -5e-10, 2, 0, 1e-10, 6e-10, 1e-10, 1},
        // Close to zero without a pair: the value follows without a change.
        {"small, no pair", 0, 0, 1, 0, 0, 0.3, 0.05, 1, 1, -1e-16, 0.1, -1e-10, 0},
        // The initial call sets the value and raises no change.
        {"initial", 0, 0, 0, 1, 0, 0.0, -0.5, 2, 0, 1e-16, 0.5 + 1e-16, 1e-10, 0},
    };
    logToStdout = 0;
    for (const Case& c : cases) {
        int word = c.word, mark = c.mark, changed = 0;
        double offset = c.offsetIn, signedEpsilon = 99.0, pair[2] = {0, 0};
        int truth = evaluateRelationFlagged("f > 0", "f", &word, &offset, &signedEpsilon, kEps,
                                            c.value, pair, c.initial, c.eventPhase, c.hysteresis,
                                            0, &changed, 0, 0, &mark, kMaxEps, 0);
        EXPECT_EQ(word, c.wordOut) << c.what;
        EXPECT_EQ(truth, c.truth) << c.what;
        EXPECT_EQ(mark, 1) << c.what;
        expectClose(c.offset, offset, c.what);
        expectClose(c.pair, pair[0], c.what);
        EXPECT_EQ(pair[0], pair[1]) << c.what;
        EXPECT_EQ(signedEpsilon, c.signedEpsilon) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(Relations, SignTrackers)
{
    nlSolverInitConstants();
    ConsoleCapture console;
    int state = 5, changed = 0, initial = 1, flags = LogEvents;
    double upper = 0, lower = 0, eps = 1e-3, value = 0.5;
    trackSign("sig", &state, &upper, &lower, &value, &initial, &flags, &eps, nullptr, &changed, 3);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(changed, 0) << "no change in the initial call";
    EXPECT_EQ(upper, 1e-3);
    EXPECT_EQ(lower, -1e-3);
    initial = 0;
    value = 1e-9;  // within eps / 100000
    trackSign("sig", &state, &upper, &lower, &value, &initial, &flags, &eps, nullptr, &changed, 3);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(changed, 1);
    value = -1e-3;  // on the lower bound: the band shrinks on that side
    changed = 0;
    trackSign("sig", &state, &upper, &lower, &value, &initial, &flags, &eps, nullptr, &changed, 3);
    EXPECT_EQ(state, -1);
    EXPECT_DOUBLE_EQ(lower, -0.9e-3);
    EXPECT_EQ(upper, 1e-3);
    // No change, nothing logged.
    trackSign("sig", &state, &upper, &lower, &value, &initial, &flags, &eps, nullptr, &changed, 3);
    EXPECT_EQ(console.take(),
              "Expression sig became 0.5 ( > 0).\n"
              "Expression sig became 1E-09 ( == 0).\n"
              "Expression sig became -0.001 ( < 0).\n");

    // The widening tracker: below the band in an event iteration that keeps
    // switching, the band grows tenfold and the state crosses to +1.
    state = -1;
    upper = lower = 1e-10;
    changed = 0;
    trackSignWidening("w", &state, &upper, &lower, 5e-9, 0, LogEvents, 1e-10, 0, 0, &changed, 1,
                      1e-4, 1);
    EXPECT_EQ(state, 1);
    EXPECT_DOUBLE_EQ(upper, -1e-9);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(console.take(),
              "Warning: Event epsilon of w increased to 1E-09\n"
              "Expression w became 5E-09 ( > 0).\n");
    // Back inside the wide band: the band flips to the side left, no change.
    changed = 0;
    trackSignWidening("w", &state, &upper, &lower, 5e-10, 0, LogEvents, 1e-10, 0, 0, &changed, 1,
                      1e-4, 1);
    EXPECT_EQ(state, 1);
    EXPECT_DOUBLE_EQ(upper, -1e-9);
    EXPECT_EQ(changed, 0);
    // Outside an event phase the band is eps again and the state follows.
    trackSignWidening("w", &state, &upper, &lower, -1.0, 0, 0, 1e-10, 0, 0, &changed, 0, 1e-4, 1);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(upper, 1e-10);
    EXPECT_EQ(lower, -1e-10);
    EXPECT_EQ(changed, 1);
    // The initial call outside an event phase starts undecided, raises nothing.
    changed = 0;
    trackSignWidening("w", &state, &upper, &lower, -1.0, 1, 0, 1e-10, 0, 0, &changed, 0, 1e-4, 1);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(console.take(), "");
}

double floorOf(double x) { return std::floor(x); }

TEST(Relations, IntegerAndDiscreteWatchers)
{
    logToStdout = 0;
    ConsoleCapture console;
    double stored = 2.0, unrounded = 0.0;
    int changed = 0;
    checkIntegerExpression("floor(x)", floorOf, 2.7, &stored, &unrounded, 2.7, 0, 0, 0, 0,
                           LogEvents, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(unrounded, 2.7);
    checkIntegerExpression("floor(x)", floorOf, 3.25, &stored, &unrounded, 3.25, 0, 0, 0, 0,
                           LogEvents, &changed);
    EXPECT_EQ(stored, 3.0);
    EXPECT_EQ(changed, 1);
    changed = 0;
    checkIntegerExpression("floor(x)", floorOf, -0.5, &stored, &unrounded, -0.5, 0, 0, 0, 1,
                           LogEvents, &changed);
    EXPECT_EQ(stored, -1.0);
    EXPECT_EQ(changed, 0) << "initial call";
    EXPECT_EQ(console.take(), "Expression floor(x) became 3 ( unrounded = 3.25 )\n");

    int oldValue = 0, newValue = 1, flags = LogEvents;
    changed = 0;
    EXPECT_EQ(logDiscreteChange("sw", &oldValue, &newValue, &flags, &changed, 2), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(oldValue, 0) << "the old value is the caller's";
    oldValue = 1;
    newValue = 0;
    logDiscreteChange("sw", &oldValue, &newValue, &flags, &changed, 2);
    changed = 0;
    logDiscreteChange("sw", &newValue, &newValue, &flags, &changed, 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(console.take(), "Variable sw changed to true.\nVariable sw changed to false.\n");

    logToStdout = 1;
    StdoutCapture out;
    changed = 0;
    checkIntegerExpression("floor(x)", floorOf, 7.5, &stored, &unrounded, 7.5, 0, 0, 0, 0,
                           LogEvents, &changed);
    EXPECT_EQ(out.finish(), "Expression floor(x) became 7 ( unrounded = 7.5 )\n");
    logToStdout = 0;
}

}  // namespace
