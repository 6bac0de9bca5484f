// An 18-unknown network system shaped like the models' network: nine buses
// fed from a source bus, lines in a ring with a tie, shunts and
// constant-power loads. Unknowns are (va, vb) per bus, the voltage being
// (1 + va) + j vb; residuals are the current balances, real and imaginary.
#pragma once

constexpr int kNetworkUnknowns = 18;
constexpr int kNetworkWork = 317;
constexpr int kNetworkIntState = 19;

// Residuals into f and, when J is not null, the Jacobian (column-major, 18 x 18).
void networkEval(const double* x, double* f, double* J);

// Same form as the test problems (n must be 18).
void networkProblem(int n, const double* x, double* f, double* J);

// Names and nominal values as the model hands them to the solver.
extern const char* const kNetworkNames[kNetworkUnknowns];
extern const double kNetworkNominal[kNetworkUnknowns];

// Start points: the flat start (all voltages 1 + j0) and one far from the
// solution.
void networkFlatStart(double* x);
void networkFarStart(double* x);
