// Types and codes shared by the block methods, the event driver and the
// generated models.
#pragma once

// The model entry: seventeen pointer arguments in fixed order. The event driver
// and every model's evaluateModel have this signature; the result is 0.
typedef int ModelFunction(int* demandLevel, int* levelDone, double* time, double* states,
                          double* spare5, double* inputs, double* parameters, double* spare8,
                          double* spare9, double* derivatives, double* outputs,
                          double* auxiliaries, double* crossings, double* userArea,
                          double* spare15, double* spare16, int* errorCode);

// Demand levels of a model call.
enum : int {
    DemandInitial = 0,
    DemandOutputs = 1,
    DemandDerivatives = 2,
    DemandAuxiliaries = 3,
    DemandCrossings = 4,
    DemandEvent = 5,
    DemandTerminal = 7,
};

// Run-time error codes.
enum : int {
    ErrorNone = 0,
    ErrorFailed = 1,
    ErrorRestart = -998,
    ErrorTerminate = -999,
};

// Bits of logFlags.
enum : int {
    LogEvents = 0x2,
    LogInitialEvents = 0x4,
    LogSolverSummary = 0x40,
    LogSolverIterates = 0x80,
    LogSolverTrace = 0x100,
    LogQuiet = 0x400,
};

// Bits of a relation's result word.
enum : int {
    RelationValue = 0x1,
    RelationHysteresis = 0x2,
    RelationPending = 0x4,
};

// Marks in the times of a model's start-value history (the two most recently
// recorded solutions of its nonlinear system, from which the next start values
// are extrapolated). Both marks lie far below kHistoryMarkBound and every
// recorded time above it.
inline constexpr double kHistoryEmpty = -1e33;      // no solution recorded in this entry
inline constexpr double kHistorySuspended = -1e40;  // a first evaluation failed: no extrapolation
                                                    // until two more solutions are recorded
inline constexpr double kHistoryMarkBound = -1e30;  // a time above it is a recorded time

// The nine counts a model reports through getModelSizes.
struct ModelSizes {
    int numStates;
    int numUnknowns;
    int numInputs;
    int numOutputs;
    int numAuxiliaries;
    int numParameters;
    int numRelations;
    int reserved1;
    int reserved2;
};

// The ten counts a model reports through getModelSizesForDriver.
struct DriverSizes {
    int numStates;
    int numUnknowns;
    int numInputs;
    int numOutputs;
    int numAuxiliaries;
    int numParameters;
    int numCrossingRelations;
    int numRelations;
    int reserved1;
    int reserved2;
};

// The host's real work vector divided into its five blocks.
struct RealWorkLayout {
    double* derivatives;  // numStates
    double* outputs;      // numOutputs
    double* auxiliaries;  // numAuxiliaries
    double* crossings;    // 2 * numRelations
    double* userArea;     // numInputs + 7
};

inline int realWorkLength(const ModelSizes& s)
{
    return s.numInputs + s.numStates + s.numOutputs + s.numAuxiliaries + 2 * s.numRelations + 7;
}

inline RealWorkLayout realWorkLayout(double* realWork, const ModelSizes& s)
{
    RealWorkLayout w;
    w.derivatives = realWork;
    w.outputs = w.derivatives + s.numStates;
    w.auxiliaries = w.outputs + s.numOutputs;
    w.crossings = w.auxiliaries + s.numAuxiliaries;
    w.userArea = w.crossings + 2 * s.numRelations;
    return w;
}
