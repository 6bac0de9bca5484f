// The committed oracle cases of make_delay_cases.py (fixtures/delay_cases.inc).
#pragma once

namespace {

struct DelayStep {
    double time, u, delayTime, expected;
    int outcome;  // 1: the lookup fails with the past text
};
struct DelayCase {
    const char* name;
    int size;
    double delayTime, t0, u0;
    const DelayStep* steps;
    int stepCount;
    const double (*kept)[2];  // the samples kept at the end, oldest first
    int keptCount;
};
struct WindowStep {
    int op;  // 0 read, 1 write, 2 read then write
    double position, inLeft, inRight, outLeft, outRight;
};
struct WindowCase {
    const char* name;
    int bufferSize, direction;
    double x0, u0;
    const WindowStep* steps;
    int stepCount;
    const double (*kept)[2];
    int keptCount;
};

#include "fixtures/delay_cases.inc"

}  // namespace
