// Relations with hysteresis and the event log.
//
// A relation is a comparison in the model's equations whose truth value may
// change only at an event. Relation i (counted from 1) keeps its state in the
// model's arrays of the binding (relationResult, relationMark, relationOffset,
// relationEpsilon, relationCrossing, entry i) and owns the crossing pair
// 2(i-1), 2(i-1)+1 of the crossings.
//
// What a model does for relation i each time its equations reach it:
//   1. crossing value := left side - right side;
//   2. only in an event phase: evaluateRelation(expression text, crossing text,
//      &result[i], &offset[i], &signedEpsilon[i], eventEpsilon, value,
//      initialCall, logFlags, &discreteChanged, lessThan, 0, mark[i],
//      kRelationMaximumEpsilon, eventPassCounter > kRelationWideningPasses);
//   3. both crossings of relation i := value - offset[i];
//   4. mark[i] := 1;
//   5. the relation is true for the rest of the equations when result[i] != 0.
//
// None of these routines fails or unwinds. Change lines and epsilon warnings go
// to the process's standard output once the block has been initialised
// (logToStdout), to the command window before that.
#pragma once

// The limits of a model's relation site: a relation's band may widen up to
// kRelationMaximumEpsilon, and only once an event iteration has run more than
// kRelationWideningPasses passes without settling.
inline constexpr double kRelationMaximumEpsilon = 1e-4;
inline constexpr int kRelationWideningPasses = 5;

// The crossing pair of a relation that holds no hysteresis band: positive
// and constant, so that the host locates no crossing in it.
inline constexpr double kCrossingWithoutBand = 0.1;

// The relation routine every model calls. Updates *result (0 or 1), *offset
// (the hysteresis offset: the crossing function is value - *offset) and
// *signedEpsilon; raises *changed when the truth value changed outside the
// initial call.
void evaluateRelation(const char* expressionText, const char* crossingText, int* result,
                      double* offset, double* signedEpsilon, double eps, double value,
                      int initial, int flags, int* changed, int lessThan, int negate,
                      int evaluatedBefore, double maximumEpsilon, int allowIncrease);

// As evaluateRelation, without widening of the band and without its warning.
void evaluateRelationPlain(const char* expressionText, const char* crossingText, int* result,
                           double* offset, double* signedEpsilon, double eps, double value,
                           int initial, int flags, int* changed, int lessThan, int negate,
                           int evaluatedBefore);

// A relation whose result word carries the hysteresis and pending bits; writes
// its own crossing pair and evaluated mark. Returns the truth value.
int evaluateRelationFlagged(const char* expressionText, const char* crossingText, int* word,
                            double* offset, double* signedEpsilon, double eps, double value,
                            double crossingPair[2], int initial, int eventPhase,
                            int hysteresisEnable, int flags, int* changed, int lessThan,
                            int negate, int* evaluatedMark, double maximumEpsilon,
                            int allowIncrease);

// Three-state sign tracker (-1 below, 0 inside, +1 above a band of half width
// *eps; -2 undecided) in the conventions of translated code: every argument by
// reference, the blank-padded name's length last. Returns 0.
int trackSign(const char* name, int* state, double* upper, double* lower, const double* value,
              const int* initial, const int* flags, const double* eps, const void* unused,
              int* changed, int nameLength);

// Three-state sign tracker with a band that flips to the side left and widens
// in event iterations that keep switching. The name is zero-terminated.
void trackSignWidening(const char* name, int* state, double* upper, double* lower, double value,
                       int initial, int flags, double eps, int unused1, int unused2,
                       int* changed, int eventPhase, double maximumEpsilon, int allowIncrease);

// Watches an integer-valued function f(x): *stored is its last value; raises
// *changed when it changes outside the initial call. *unroundedOut := u.
void checkIntegerExpression(const char* expressionText, double (*f)(double), double x,
                            double* stored, double* unroundedOut, double u, int unused1,
                            int unused2, int unused3, int initial, int flags, int* changed);

// Logs a Boolean discrete variable that changed (translated-code conventions);
// raises *changed. *oldValue is not updated. Returns 0.
int logDiscreteChange(const char* name, const int* oldValue, const int* newValue,
                      const int* flags, int* changed, int nameLength);
