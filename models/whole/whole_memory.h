// Model memory of the whole power-system model: static storage, one instance
// per loaded library, alive from load to unload. resetModelMemory clears it at
// every (re)initialisation; between initialisations it survives every block
// call.
#pragma once

#include "whole_slots.h"

namespace whole {

// Spare capacity of the initial discrete store beyond the discrete variables.
inline constexpr int InitialStoreSpare = 10000;
inline constexpr int NumEquationTemps = 459;
// Capacity of the nonlinear-system counters (one system).
inline constexpr int QNLmax = 1;

// The two most recently stored solutions of NetworkSystem and their times,
// unknowns in solver order; a time of -1e33 means no entry.
struct StartValueHistory {
    double histT0;
    double histX0[NumUnknowns];
    double histT1;
    double histX1[NumUnknowns];
};

// Position of each discrete variable in commit order (the index of its pre
// value in preValues and of its entry in initialDiscreteStore), k = 1..3.
namespace Pre {
constexpr int action(int k) { return k - 1; }     // Controller.TapCon.action[k]
constexpr int idle(int k) { return 2 + k; }       // Controller.TapCon.idle[k]
constexpr int pos(int k) { return 5 + k; }        // Controller.TapCon.pos[k]
constexpr int timer(int k) { return 8 + k; }      // Controller.TapCon.timer[k]
constexpr int toohigh(int k) { return 11 + k; }   // Controller.TapCon.toohigh[k]
constexpr int toolow(int k) { return 14 + k; }    // Controller.TapCon.toolow[k]
constexpr int wait(int k) { return 17 + k; }      // Controller.TapCon.wait[k]
constexpr int up_limit(int m) { return 20 + m; }  // Controller.up_limit[m]
}  // namespace Pre

// pre() value of each discrete variable, in commit order.
extern double preValues[NumDiscrete];
// Holds the discrete variables, in commit order, during the initial discrete
// section (only the first NumDiscrete entries are used).
extern double initialDiscreteStore[InitialStoreSpare + NumDiscrete];
// Committed and working armed flags of the when-clauses.
extern int whenArmed[NumWhenClauses];
extern int whenArmedNext[NumWhenClauses];
extern StartValueHistory startValueHistory;
// Temporaries of the generated equations (free layout).
extern double equationTemps[NumEquationTemps];
// Code of the last failed network solve of the fixed-point loop.
extern int solverFailure;
// Outcome of the last section or level test; carries the level-1 gate of
// evaluateModel into evaluateEquations.
extern int sectionGate;

// Storage the run-time reaches through the model binding.
// Relation state, entries 1..NumRelations (entry 0 unused).
extern int relationResult[NumRelations + 1];
extern int relationMark[NumRelations + 1];
extern double relationOffset[NumRelations + 1];
extern double relationEpsilon[NumRelations + 1];
extern double relationCrossing[NumRelations + 1];
// Crossing histories of the fixed-step anticipation.
extern double crossingHistory[4][2 * NumRelations + 1];
// Evaluation counters of NetworkSystem (system number 1 at index 0).
extern int nlResidualCounts[QNLmax];
extern int nlJacobianCounts[QNLmax];

}  // namespace whole
