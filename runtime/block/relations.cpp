// Relations with hysteresis and the event log.
#include "relations.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/block_state.h"
#include "core/block_types.h"
#include "core/console.h"
#include "solvers/nonlinear_solver.h"

// libf2c composes the blank-padded texts of the translated-code log lines.
#include <f2c.h>
#undef abs
#undef dabs
#undef min
#undef max
#undef dmin
#undef dmax
#undef bit_test
#undef bit_clear
#undef bit_set

extern "C" {
// s_cat joins the pieces and fills the rest of the destination with blanks. Neither function
// writes a terminating zero, so each text travels with its length.
void s_cat(char* destination, char** pieces, ftnint* pieceLengths, ftnint* count,
           ftnlen destinationLength);
void s_copy(char* destination, char* source, ftnlen destinationLength, ftnlen sourceLength);
}

namespace {

constexpr int kLogLineCapacity = 1024;  // two texts of at most 400 characters and the rest
constexpr int kPaddedLength = 200;     // blank-padded texts of the translated-code lines

// A flagged relation whose value lies farther than this from zero takes a
// hysteresis band; one that changes nearer to zero does not.
constexpr double kHysteresisMagnitude = 0.1;

// A null pointer for %s is undefined behaviour, so it is replaced by an empty text.
const char* textOrEmpty(const char* text) { return text ? text : ""; }

// The change line of the relation family.
[[gnu::noinline, gnu::cold]] void logRelationChange(const char* expressionText, int value,
                                                    const char* crossingText, double crossing)
{
    char line[kLogLineCapacity];
    const char* truth = value ? "true" : "false";
    // fputs adds no line end, so the stdout text carries its own.
    if (logToStdout) {
        std::snprintf(line, sizeof line, "Expression %.400s became %s (%.400s = %g)\n",
                      textOrEmpty(expressionText), truth, textOrEmpty(crossingText), crossing);
        std::fputs(line, stdout);
    } else {
        std::snprintf(line, sizeof line, "Expression %.400s became %s ( %.400s = %g )",
                      textOrEmpty(expressionText), truth, textOrEmpty(crossingText), crossing);
        printLine(line);
    }
}

// The warning that a relation's band was widened to e.
[[gnu::noinline, gnu::cold]] void logEpsilonIncrease(const char* expressionText, double e)
{
    char line[kLogLineCapacity];
    std::snprintf(line, sizeof line, "Warning: Event epsilon of %.400s increased to %g.\n",
                  textOrEmpty(expressionText), e);
    if (logToStdout)
        std::fputs(line, stdout);
    else
        printLine(line);
}

[[gnu::noinline, gnu::cold]] void logIntegerChange(const char* expressionText, double value,
                                                   double x)
{
    char line[kLogLineCapacity];
    // One character less than the buffer is offered, which leaves room for the line end added
    // below.
    int n = std::snprintf(line, sizeof line - 1, "Expression %.400s became %g ( unrounded = %.12g )",
                          textOrEmpty(expressionText), value, x);
    if (logToStdout) {
        if (n < 0) n = 0;
        // snprintf returns the length the full text would have had, so it can exceed the buffer.
        // Clamped to 1022, the line end goes to index 1022 and the terminating zero to 1023, the
        // last one.
        if (n > kLogLineCapacity - 2) n = kLogLineCapacity - 2;
        line[n] = '\n';
        line[n + 1] = '\0';
        std::fputs(line, stdout);
    } else {
        printLine(line);
    }
}

// Joins pieces into a blank-padded text of kPaddedLength characters.
void joinPadded(char* destination, const char* const* pieces, const int* lengths, int count)
{
    // Four pieces are the most a caller passes, in logDiscreteChange. The count is not checked, so
    // a fifth piece needs larger arrays.
    char* source[4];
    ftnint sourceLengths[4];
    ftnint n = count;
    for (int k = 0; k < count; ++k) {
        // The cast only satisfies the library's prototype; s_cat reads the pieces and does not
        // write them.
        source[k] = const_cast<char*>(pieces[k]);
        sourceLengths[k] = lengths[k] > 0 ? lengths[k] : 0;
    }
    s_cat(destination, source, sourceLengths, &n, kPaddedLength);
}

// Counting stops at 200 characters, which is all a padded line can hold; null gives 0.
int boundedLength(const char* text) { return text ? static_cast<int>(strnlen(text, kPaddedLength)) : 0; }

// The change line of the sign trackers: "Expression <name> became", the value
// and the text of the new state.
void logSignChange(const char* name, int nameLength, const double* value, int state)
{
    char line[kPaddedLength];
    const char* pieces[3] = {"Expression ", textOrEmpty(name), " became "};
    // The lengths have to match the literals exactly, blanks included, because s_cat does not look
    // for a terminating zero.
    const int lengths[3] = {11, name ? nameLength : 0, 8};
    joinPadded(line, pieces, lengths, 3);
    // The longest state text fills all 9 characters and leaves no room for a terminating zero;
    // stateLength marks the end instead.
    char stateText[9];
    ftnlen stateLength;
    if (state == 0) {
        stateLength = 9;
        s_copy(stateText, const_cast<char*>(" ( == 0)."), stateLength, 9);
    } else if (state > 0) {
        stateLength = 8;
        s_copy(stateText, const_cast<char*>(" ( > 0)."), stateLength, 8);
    } else {
        stateLength = 8;
        s_copy(stateText, const_cast<char*>(" ( < 0)."), stateLength, 8);
    }
    printMessageLineRealText(line, value, stateText, kPaddedLength, stateLength);
}

// The new offset after a change (or at the initial call); warns when the band
// was widened.
void offsetAfterChange(const char* expressionText, double* offset, double signedEpsilon,
                       double eps, double value, int flip, int evaluatedBefore,
                       double maximumEpsilon, int allowIncrease, int flags)
{
    // A relation that changes again close to zero gets a band ten times wider, limited by
    // maximumEpsilon but never below eps. With eps 1e-10, maximumEpsilon 1e-4 and an offset of
    // 1e-10 the new band is 1e-9, then 1e-8 at the next such change, which damps repeated
    // switching.
    if (evaluatedBefore && std::fabs(value) < maximumEpsilon && allowIncrease) {
        double wide = eps > maximumEpsilon ? eps : maximumEpsilon;
        double tenfold = 10.0 * std::fabs(*offset);
        double grown = eps > tenfold ? eps : tenfold;
        double e = wide < grown ? wide : grown;
        if (e > eps && (flags & LogEvents)) logEpsilonIncrease(expressionText, e);
        *offset = flip ? -e : e;
    } else if (evaluatedBefore) {
        // Away from zero, or when widening is not allowed, a band that was widened earlier keeps
        // its width and only its sign follows the new side.
        double a = std::fabs(*offset);
        double m = a > eps ? a : eps;
        *offset = flip ? -m : m;
    } else {
        *offset = std::fabs(value) < 100.0 * eps ? signedEpsilon : signedEpsilon * 1e-6;
    }
}

// The offset of a relation met without a change that was not evaluated before.
void offsetWithoutChange(double* offset, double signedEpsilon, double eps, double value,
                         double maximumEpsilon)
{
    double a = std::fabs(value);
    // Between the two limits the offset stays as it was. With eps 1e-10 and maximumEpsilon 1e-4, a
    // value of 5e-11 gives the full epsilon, 0.3 gives 1e-16 in magnitude, and 1e-6 changes
    // nothing.
    if (a < eps)
        *offset = signedEpsilon;
    else if (a > maximumEpsilon && a > 100.0 * eps)
        *offset = signedEpsilon * 1e-6;
}

// The warning that a sign tracker's band was widened to e.
[[gnu::noinline, gnu::cold]] void logSignEpsilonIncrease(const char* name, double e)
{
    char line[kPaddedLength];
    const char* pieces[3] = {"Warning: Event epsilon of ", textOrEmpty(name), " increased to "};
    const int lengths[3] = {26, boundedLength(name), 14};
    joinPadded(line, pieces, lengths, 3);
    printMessageLineReal(line, &e, kPaddedLength);
}

// A sign tracker in state `from` (-1 or 1) whose value came within the band
// towards the other side: the band is widened tenfold, at most to `wide`,
// and put on the far side of zero; a value beyond the widened band moves the
// tracker to the other state, with the band back on the near side.
void widenSignBand(const char* name, int from, double value, double wide, int flags, int* state,
                   double* upper, double* lower)
{
    const bool rising = from < 0;  // towards the positive side
    const double tenfold = 10.0 * std::fabs(*upper);
    // With an upper bound of 1e-10 and wide at 1e-4, e becomes 1e-9. A rising value of 5e-10 then
    // stays in state -1 with both bounds at 1e-9, while 2e-9 moves to state 1 with both bounds at
    // -1e-9.
    const double e = tenfold < wide ? tenfold : wide;
    *upper = *lower = rising ? e : -e;
    if (flags & LogEvents) logSignEpsilonIncrease(name, e);
    if (rising ? value > e : value < -e) {
        *state = rising ? 1 : -1;
        *upper = *lower = rising ? -e : e;
    }
}

}  // namespace

// Tests the value against a threshold shifted away from the side it is on, so that it has to pass
// zero by the offset before the result changes. The caller keeps result and offset between calls,
// since each call starts from what the last one left.
void evaluateRelation(const char* expressionText, const char* crossingText, int* result,
                      double* offset, double* signedEpsilon, double eps, double value,
                      int initial, int flags, int* changed, int lessThan, int negate,
                      int evaluatedBefore, double maximumEpsilon, int allowIncrease)
{
    // The offset counts only once the relation has been evaluated; before that it may belong to an
    // older situation, and the raw value decides.
    double v = evaluatedBefore ? value - *offset : value;
    int b = lessThan ? (v < 0) : (v > 0);
    // flip is 1 on the positive side for both directions of the relation, which makes the offset
    // negative there. A true value > 0 with eps 1e-10 thus stays true until the value falls to
    // -1e-10. It is taken before negate, because it describes the side and not the reported
    // result.
    int flip = b != (lessThan != 0);
    *signedEpsilon = flip ? -eps : eps;
    if (negate) b = !b;
    if (*result != b || initial) {
        // An initial call sets the result for the first time, so it is not reported as a change.
        if (!initial) *changed = 1;
        offsetAfterChange(expressionText, offset, *signedEpsilon, eps, value, flip,
                          evaluatedBefore, maximumEpsilon, allowIncrease, flags);
        if ((flags & LogEvents) && (!initial || (flags & LogInitialEvents)))
            logRelationChange(expressionText, b, crossingText, value);
    } else if (!evaluatedBefore) {
        offsetWithoutChange(offset, *signedEpsilon, eps, value, maximumEpsilon);
    }
    *result = b;
}

// Works like evaluateRelation but with a band that is not widened: after a change the offset has
// the size of eps, or a millionth of it when a relation not evaluated before is at least 100 eps
// from zero.
void evaluateRelationPlain(const char* expressionText, const char* crossingText, int* result,
                           double* offset, double* signedEpsilon, double eps, double value,
                           int initial, int flags, int* changed, int lessThan, int negate,
                           int evaluatedBefore)
{
    double v = evaluatedBefore ? value - *offset : value;
    int b = lessThan ? (v < 0) : (v > 0);
    int flip = b != (lessThan != 0);
    *signedEpsilon = flip ? -eps : eps;
    if (negate) b = !b;
    if (*result != b || initial) {
        if (!initial) *changed = 1;
        *offset = std::fabs(value) >= 100.0 * eps && !evaluatedBefore ? *signedEpsilon * 1e-6
                                                                       : *signedEpsilon;
        // Unlike evaluateRelation, this logs initial results without asking for LogInitialEvents.
        if (flags & LogEvents) logRelationChange(expressionText, b, crossingText, value);
    } else if (!evaluatedBefore && std::fabs(value) < eps) {
        *offset = *signedEpsilon;
    }
    *result = b;
}

// Keeps truth, band and pending change as bits of one word. While a band is set, the truth changes
// only in an event phase or an initial call, so between events the model continues on the same
// branch. A relation without a band follows its value directly. The crossing pair shows when the
// value leaves the band.
int evaluateRelationFlagged(const char* expressionText, const char* crossingText, int* word,
                            double* offset, double* signedEpsilon, double eps, double value,
                            double crossingPair[2], int initial, int eventPhase,
                            int hysteresisEnable, int flags, int* changed, int lessThan,
                            int negate, int* evaluatedMark, double maximumEpsilon,
                            int allowIncrease)
{
    const int active = eventPhase || initial;
    // The offset needs a mark from an earlier evaluation, an active phase and a band; without any
    // one of them the raw value is compared with zero.
    double v = *evaluatedMark && active && (*word & RelationHysteresis) ? value - *offset : value;
    int b = lessThan ? (v < 0) : (v > 0);
    int flip = b != (lessThan != 0);
    // Outside an active phase the stored sign stays as it is, unless a band is set up below.
    if (active) *signedEpsilon = flip ? -eps : eps;
    if (negate) b = !b;
    const double magnitude = std::fabs(value);

    // A relation with neither bit set may gain a band here. If its truth agrees with the stored
    // one and its value is beyond 0.1, it gets a band of eps; if the truth differs, the change is
    // only marked as pending.
    if (hysteresisEnable && !(*word & (RelationHysteresis | RelationPending))) {
        if ((*word & RelationValue) == b) {
            if (magnitude > kHysteresisMagnitude) {
                *word = b | RelationHysteresis;
                *signedEpsilon = flip ? -eps : eps;
                *offset = *signedEpsilon;
            }
        } else {
            *word |= RelationPending;
        }
    }

    // Near zero and without a band a new truth is not reported as a change: at a value of 0.05 it
    // is simply stored further down, so it causes no further event pass by itself.
    int change = eventPhase && ((*word & RelationHysteresis) || magnitude > kHysteresisMagnitude) &&
                 b != (*word & RelationValue);
    if (change || initial) {
        if (!initial) *changed = 1;
        offsetAfterChange(expressionText, offset, *signedEpsilon, eps, value, flip,
                          *evaluatedMark, maximumEpsilon, allowIncrease, flags);
        if ((flags & LogEvents) && (!initial || (flags & LogInitialEvents)))
            logRelationChange(expressionText, b, crossingText, value);
        *word = b | (*evaluatedMark ? *word & RelationHysteresis : 0);
        // The band of an already marked relation survives the change; a value beyond 0.1 sets one
        // in either case.
        if (magnitude > kHysteresisMagnitude) *word |= RelationHysteresis;
    } else {
        // The first evaluation in an event phase decides the band afresh: at 0.1 or nearer to zero
        // the relation loses it, along with a pending change.
        if (!*evaluatedMark && eventPhase) {
            if (magnitude <= kHysteresisMagnitude) *word &= RelationValue;
            offsetWithoutChange(offset, *signedEpsilon, eps, value, maximumEpsilon);
        }
        // A word with a band is left untouched here, which holds its truth between events. Without
        // a band the new truth is stored, and outside an event phase the pending mark is kept with
        // it.
        if (!(*word & RelationHysteresis))
            *word = eventPhase ? b : (b | (*word & RelationPending));
    }

    *evaluatedMark = 1;
    if (!(*word & RelationHysteresis)) {
        crossingPair[0] = crossingPair[1] = kCrossingWithoutBand;
    } else {
        double band = std::fabs(*offset);
        // The choice makes the crossing positive while the value is on its current side and zero
        // at the far edge of the band. For a true value > 0 with value 0.3 and band 1e-10 it is
        // 0.3 + 1e-10, and it reaches zero when the value is -1e-10.
        double c = (*word & RelationValue) == (lessThan == negate) ? band + value : band - value;
        crossingPair[0] = crossingPair[1] = c;
    }
    // The stored truth is returned, not b, because the two differ while a band holds the old
    // result.
    return *word & RelationValue;
}

// Sorts the value into state -1, 0 or 1 and sets the bounds around zero to plus and minus eps in
// each call. changed is only set here, so the caller has to clear it.
int trackSign(const char* name, int* state, double* upper, double* lower, const double* value,
              const int* initial, const int* flags, const double* eps, const void*, int* changed,
              int nameLength)
{
    // The zero state is far narrower than the bounds: with eps 1e-10 it covers values up to 1e-15
    // in magnitude.
    const double tol = *eps / 100000.0;
    *upper = *eps;
    *lower = -*eps;
    // A value that practically equals a bound would put its distance to the bound at zero, so that
    // bound is drawn in to 0.9 eps.
    const double g = 10.0 * epsmch;
    if (std::fabs(*value - *upper) <= g)
        *upper = 0.9 * *eps;
    else if (std::fabs(*value - *lower) <= g)
        *lower = -0.9 * *eps;
    // -2 is none of the three states, so an initial call takes up a state for each ordinary value.
    // A NaN fails all comparisons and leaves the state unchanged.
    if (*initial) *state = -2;
    const int old = *state;
    int next = old;
    if (-tol <= *value && *value <= tol && *state != 0)
        next = 0;
    else if (*value > tol && *state != 1)
        next = 1;
    else if (*value < -tol && *state != -1)
        next = -1;
    if (next != old) {
        *state = next;
        if (*flags & LogEvents) logSignChange(name, nameLength, value, next);
    }
    if (*state != old && !*initial) *changed = 1;
    return 0;
}

// Tracks the sign like trackSign, but during events near zero it can replace the two bounds by a
// single threshold, which the value has to pass before the state changes. The widened threshold is
// carried from call to call in upper and lower.
void trackSignWidening(const char* name, int* state, double* upper, double* lower, double value,
                       int initial, int flags, double eps, int, int, int* changed, int eventPhase,
                       double maximumEpsilon, int allowIncrease)
{
    const double tol = eps / 100000.0;
    // An initial call within an event phase keeps the state, so the tests on the old state below
    // still apply.
    if (initial && !eventPhase) *state = -2;
    const int old = *state;
    const double wide = eps > maximumEpsilon ? eps : maximumEpsilon;

    // The band was widened before and the value has not passed it: the tracker stays in its state
    // and both bounds return to the far side of zero. The next branch is the mirror case for state
    // 1.
    if (old == -1 && std::fabs(value) < maximumEpsilon && eventPhase && std::fabs(*upper) > eps &&
        value < *upper) {
        *upper = *lower = std::fabs(*upper);
    } else if (old == 1 && std::fabs(value) < maximumEpsilon && eventPhase &&
               std::fabs(*upper) > eps && value > *lower) {
        *upper = *lower = -std::fabs(*upper);
    } else if (eventPhase && allowIncrease &&
               ((old == -1 && value < maximumEpsilon && value > *upper) ||
                (old == 1 && -maximumEpsilon < value && value < *lower))) {
        // Here the value has passed the threshold but is still within maximumEpsilon on the other
        // side, so the band grows before a change of state is accepted.
        widenSignBand(name, old, value, wide, flags, state, upper, lower);
    } else {
        // In an event phase a widened band keeps its width but becomes symmetric again; otherwise
        // the bounds go back to eps.
        if (eventPhase && std::fabs(*upper) > eps) {
            *upper = std::fabs(*upper);
            *lower = -*upper;
        } else {
            *upper = eps;
            *lower = -eps;
            // The bounds are moved off a value that coincides with them, as in trackSign.
            const double g = 10.0 * epsmch;
            if (std::fabs(value - *upper) <= g)
                *upper = 0.9 * eps;
            else if (std::fabs(value - *lower) <= g)
                *lower = -0.9 * eps;
        }
        // The state follows the value against tol and not against the bounds, so a wide band does
        // not delay the change here.
        if (-tol <= value && value <= tol)
            *state = 0;
        else if (value > tol)
            *state = 1;
        else if (value < -tol)
            *state = -1;
    }

    if ((flags & LogEvents) && *state != old && (!initial || (flags & LogInitialEvents)))
        logSignChange(name, boundedLength(name), &value, *state);
    // The first state of an initial call is stored but not reported as a change.
    if (*state != old && !initial) *changed = 1;
}

// Calls f on x and reports when the result differs from the stored one. u is passed on unchanged
// through unroundedOut, while the log shows x as the unrounded value.
void checkIntegerExpression(const char* expressionText, double (*f)(double), double x,
                            double* stored, double* unroundedOut, double u, int, int, int,
                            int initial, int flags, int* changed)
{
    double r = f(x);
    *unroundedOut = u;
    // The comparison is exact, so the smallest difference in the result of f counts as a change.
    if (r != *stored) {
        if (!initial) *changed = 1;
        if ((flags & LogEvents) && (!initial || (flags & LogInitialEvents)))
            logIntegerChange(expressionText, r, x);
    }
    *stored = r;
}

// Compares two discrete values and only reports the difference. Neither value is written, so
// taking over the new one is left to the caller. There is no initial flag: a difference counts in
// each call.
int logDiscreteChange(const char* name, const int* oldValue, const int* newValue,
                      const int* flags, int* changed, int nameLength)
{
    if (*oldValue != *newValue) {
        *changed = 1;
        if (*flags & LogEvents) {
            char line[kPaddedLength];
            const char* pieces[4] = {"Variable ", textOrEmpty(name), " changed to ",
                                     *newValue ? "true." : "false."};
            // The last length has to follow the chosen text: 5 characters for true. and 6 for
            // false.
            const int lengths[4] = {9, name ? nameLength : 0, 12, *newValue ? 5 : 6};
            joinPadded(line, pieces, lengths, 4);
            printMessageLine(line, kPaddedLength);
        }
    }
    return 0;
}
