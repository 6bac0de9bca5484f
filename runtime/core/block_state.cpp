// The block's static settings and the event driver's state.
#include "block_state.h"

// Holds the single copy of the settings and driver state that the runtime sources share as
// globals; constinit gives each its value before any dynamic initialiser runs.
constinit const int directFeedthrough = 1;
// The extern declarations in block_state.h give these const objects external linkage; without that
// include they would be private here.
constinit const int inlineIntegration = 0;
constinit const double inlineStepSize = 0.0;
constinit int initialisationNeeded = 1;
constinit int eventsInUpdate = 1;
constinit int fixedStepSolverFlag = 0;
constinit int extrapolateStartValues = 0;
constinit int logToStdout = 0;
constinit double blockStartTime = 0.0;
constinit int solverNeedsReset = 0;

constinit double currentTime = 0.0;
constinit double startTime = 0.0;
constinit int initialCall = 0;
constinit int parameterPhase = 0;
constinit int eventPhase = 0;
constinit int discreteChanged = 0;
constinit int reevaluateRequest = 0;
constinit int firstPass = 0;
constinit int eventPassCounter = 0;
constinit int maxEventIterations = 0;
constinit double eventEpsilon = 0.0;
constinit double nonlinearTolerance = 0.0;
constinit int logFlags = 0;
constinit int initialisationCounter = 0;
constinit int runtimeErrorCode = 0;
constinit std::jmp_buf errorJumpBuffer = {};
constinit int startTimeCallCount = 0;
constinit int lastStartTimeCallCount = 0;
constinit DriverSizes driverSizes = {};
// Zero at load, so errorTrap aborts until a handler is armed.
constinit int errorHandlerArmed = 0;
