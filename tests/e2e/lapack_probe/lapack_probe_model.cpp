// A model that reaches LAPACK from inside a block library: each evaluation
// solves a 2 x 2 system through the linear solver and then calls a LAPACK
// routine with an illegal argument. Inside a host the argument error must
// come back as info, not stop the process that loaded the block.
#include "block/model_binding.h"
#include "core/block_state.h"
#include "solvers/lapack_routines.h"
#include "solvers/linear_solver.h"

namespace {

// Outputs: the INFO of the illegal call, then the solution of
// [[2, 1], [1, 3]] x = (3, 5), which is (0.8, 1.4).
enum { OutIllegalInfo, OutX1, OutX2, NumOutputs };

constinit double work[2 * (2 + 6)] = {};
constinit int iwork[2 * 2 + 1] = {};

void sizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
           int* numAuxiliaries, int* numParameters, int* numRelations, int* r1, int* r2)
{
    *numStates = 1;
    *numUnknowns = 0;
    *numInputs = 0;
    *numOutputs = NumOutputs;
    *numAuxiliaries = 0;
    *numParameters = 1;
    *numRelations = 0;
    *r1 = *r2 = 0;
}

void probeDriverSizes(DriverSizes* s) { *s = DriverSizes{1, 0, 0, NumOutputs, 0, 1, 0, 0, 0, 0}; }

void reset() {}

int evaluate(int*, int*, double* time, double*, double*, double*, double*, double*, double*,
             double* derivatives, double* outputs, double*, double*, double*, double*, double*,
             int*)
{
    const double a[4] = {2.0, 1.0, 1.0, 3.0};  // by columns
    double x[2] = {3.0, 5.0};
    const int system = 1, flags = 0, n = 2, warnSwitch = 0, warnLevel = 0;
    int state = linSysNoFactors, ierr = 0;
    linSysSolve(&system, &flags, a, &n, &n, x, time, &warnSwitch, &warnLevel, work, iwork, &state,
                nullptr, &ierr);

    // m = -1: DGETRF's first argument is illegal.
    const int m = -1, columns = 2, lda = 2;
    double f[4] = {2.0, 1.0, 1.0, 3.0};
    int pivots[2] = {0, 0};
    int info = 0;
    dgetrf_(&m, &columns, f, &lda, pivots, &info);

    derivatives[0] = 0.0;
    outputs[OutIllegalInfo] = info;
    outputs[OutX1] = x[0];
    outputs[OutX2] = x[1];
    return 0;
}

}  // namespace

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void*)
{
    states[0] = 0.0;
    parameters[0] = 0.0;
}

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = sizes,
    .getModelSizesForDriver = probeDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = reset,
    .getModelDefaults = getModelDefaults,
};
