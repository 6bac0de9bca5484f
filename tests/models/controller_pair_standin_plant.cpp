// A stand-in for the plant block in tests of the wired pair: the plant's
// ports (14 inputs, 3 states, 78 parameters; the first 8 outputs), with
// simple algebraic voltages instead of the network:
//   Vgen[m]  = 1.02 + 0.27 (Efd[m] - 1.55) - 0.02 LoadStep[m+1]
//   Vload[k] = 0.985 + 0.0125 TapPos[k] + 0.1 (Efd[1] + Efd[2] - 3.1)
//              - 0.05 LoadStep[k] + 0.01 ShuntOn[k] + 0.001 xp[k]
//   Vhigh[k] = Vload[k] + 0.02
//   dxp[k]/dt = (Vload[k] - 1) - xp[k] / 60
// The tap step of 0.0125 per position is less than the controller's dead
// band, so a tap changer settles.
#include "core/block_state.h"
#include "block/model_binding.h"

namespace {

constexpr int NumStates = 3, NumInputs = 14, NumOutputs = 8, NumAuxiliaries = 1,
              NumParameters = 78;


void getSizes(int* s0, int* s1, int* s2, int* s3, int* s4, int* s5, int* s6, int* s7, int* s8)
{
    *s0 = NumStates;
    *s1 = 0;
    *s2 = NumInputs;
    *s3 = NumOutputs;
    *s4 = NumAuxiliaries;
    *s5 = NumParameters;
    *s6 = 0;
    *s7 = 0;
    *s8 = 0;
}

void getDriverSizes(DriverSizes* s)
{
    *s = DriverSizes{NumStates, 0, NumInputs, NumOutputs, NumAuxiliaries, NumParameters, 0, 0, 0, 0};
}

void resetMemory() {}

int evaluate(int*, int*, double* time, double* x, double*, double* u, double* p, double*, double*,
             double* dx, double* y, double* w, double*, double*, double*, double*, int*)
{
    if (initialCall)
        for (int k = 0; k < 3; ++k) x[k] = p[k];
    const double* shunt = u;
    const double* loadStep = u + 3;
    const double* tap = u + 6;
    const double* efd = u + 9;
    for (int m = 0; m < 2; ++m) y[3 + m] = 1.02 + 0.27 * (efd[m] - 1.55) - 0.02 * loadStep[m + 1];
    for (int k = 0; k < 3; ++k) {
        y[k] = 0.985 + 0.0125 * tap[k] + 0.1 * (efd[0] + efd[1] - 3.1) - 0.05 * loadStep[k] +
               0.01 * shunt[k] + 0.001 * x[k];
        y[5 + k] = y[k] + 0.02;
        dx[k] = (y[k] - 1.0) - x[k] / 60.0;
    }
    w[0] = *time;
    return 0;
}

}  // namespace

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void*)
{
    for (int i = 0; i < NumParameters; ++i) parameters[i] = 0.0;
    for (int k = 0; k < NumStates; ++k) states[k] = 0.0;
}

// No relations, discrete variables, start-value history or nonlinear systems:
// those items of the binding stay null.
constinit const ModelBinding kxModelBinding = {
    .getModelSizes = getSizes,
    .getModelSizesForDriver = getDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = resetMemory,
    .getModelDefaults = getModelDefaults,
};
