// Static state of the block: its settings, the event driver's phase flags,
// run-time constants and counters. One block per loaded library; every item
// is constant-initialised.
#pragma once

#include <csetjmp>

#include "block_types.h"

// Block settings.
extern const int directFeedthrough;
extern const int inlineIntegration;
extern const double inlineStepSize;
extern int initialisationNeeded;
extern int eventsInUpdate;
extern int fixedStepSolverFlag;
extern int extrapolateStartValues;
extern int logToStdout;
extern double blockStartTime;
extern int solverNeedsReset;

// Driver state.
extern double currentTime;
extern double startTime;
extern int initialCall;
extern int parameterPhase;
extern int eventPhase;
extern int discreteChanged;
extern int reevaluateRequest;
extern int firstPass;
extern int eventPassCounter;
extern int maxEventIterations;
extern double eventEpsilon;
extern double nonlinearTolerance;
extern int logFlags;
extern int initialisationCounter;
extern int runtimeErrorCode;
extern std::jmp_buf errorJumpBuffer;
extern int startTimeCallCount;
extern int lastStartTimeCallCount;
extern DriverSizes driverSizes;

// Set while a handler is armed in errorJumpBuffer (from the driver's setjmp to
// its return). errorTrap refuses to jump otherwise.
extern int errorHandlerArmed;
