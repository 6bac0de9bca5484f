// Temporary: declarations of run-time routines not yet in the run-time; this
// folder goes when they land.
#pragma once
void evaluateRelation(const char* expressionText, const char* crossingText, int* result,
                      double* offset, double* signedEpsilon, double eps, double value,
                      int initial, int flags, int* changed, int lessThan, int negate,
                      int evaluatedBefore, double maximumEpsilon, int allowIncrease);
