// The host's block record, matrix handles and console routines.
//
// The simulation host owns one HostBlock per block instance. A block reads and
// writes it only through its role-named fields; the gateway (gateway.cpp)
// hands it to the block methods. All vectors are arrays of doubles.
#pragma once

#include <cstddef>

// A dense real matrix held by the host (block parameters).
struct HostMatrix {
    std::size_t rows;
    std::size_t columns;
    double* data;  // rows * columns values, column-major; may be null when empty
};

// Size settings, written by the block's size method and read by the host.
struct HostBlockSizes {
    int numContinuousStates;
    int numDiscreteStates;
    int numOutputs;
    int numInputs;
    int directFeedthrough;
    int numSampleTimes;
    int numBlockParameters;  // how many block parameters the block expects
    int numRealWork;
    int numIntegerWork;
    int numPointerWork;
    int numNonsampledZeroCrossings;
    int numModes;
    unsigned optionBits;
};

// Method flags of the gateway.
enum HostMethod : int {
    HostInitializeSizes = 0,
    HostInitializeSampleTimes = 1,
    HostInitializeConditions = 2,
    HostOutputs = 3,
    HostUpdate = 4,
    HostDerivatives = 5,
    HostZeroCrossings = 6,
    HostTerminate = 7,
};

struct HostBlock {
    const char* blockName;  // the name the diagram gives the block

    HostBlockSizes sizes;

    // Block parameters held by the host: the parameter vector, then the
    // initial states.
    int numHeldParameters;
    const HostMatrix* const* heldParameters;

    double sampleTime;
    double sampleOffset;

    // Solver state.
    double time;
    int majorTimeStep;       // 1 in a major time step
    int variableStepSolver;  // 0 for a fixed-step solver
    int solverIndicator;     // second solver indicator (stage count of a fixed-step method)
    const char* solverName;
    int solverResetRequest;  // the block sets 1 to ask for a solver reset

    const char* errorStatus;  // set by the block; the host stops the run

    // Vectors owned by the host, sized from the size settings.
    double* realWork;
    double* continuousStates;
    double* inputs;
    double* outputs;
    double* derivatives;
    double* nonsampledZeroCrossings;
};

// The block library's gateway: dispatches a method flag to the block.
extern "C" typedef void HostGatewayFunction(int method, HostBlock* block);

// Matrix access and the console, provided by the host library.
extern "C" {
double* mxGetPr(const HostMatrix* matrix);
std::size_t mxGetM(const HostMatrix* matrix);
int mexPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
