// Model memory of the whole power-system model: static storage, one instance
// per loaded library, alive from load to unload. resetModelMemory clears it at
// every (re)initialisation; between initialisations it survives every block
// call.
#pragma once

#include "common/discrete_store.h"
#include "common/network_solve.h"
#include "common/start_values.h"
#include "common/tap_changer.h"
#include "whole_slots.h"

namespace whole {

// Spare capacity of the initial discrete store beyond the discrete variables.
inline constexpr int InitialStoreSpare = 10000;
inline constexpr int NumEquationTemps = 459;

// The two most recently stored solutions of NetworkSystem and their times,
// unknowns in solver order.
using common::StartValueHistory;

// Position of each discrete variable in commit order (the index of its pre
// value in preValues and of its entry in initialDiscreteStore), k = 1..3:
// Controller.TapCon.action[k], idle[k], pos[k], timer[k], toohigh[k],
// toolow[k], wait[k], then Controller.up_limit[m].
namespace Pre = common::Pre;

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

// The discrete variables with their memory, and the when-clause flags.
const common::DiscreteSet& discreteSet();
const common::WhenFlags& whenFlags();

// Storage the run-time reaches through the model binding.
// Relation state, entries 1..NumRelations (entry 0 unused).
extern int relationResult[NumRelations + 1];
extern int relationMark[NumRelations + 1];
extern double relationOffset[NumRelations + 1];
extern double relationEpsilon[NumRelations + 1];
extern double relationCrossing[NumRelations + 1];
// Crossing histories of the fixed-step anticipation.
extern double crossingHistory[4][2 * NumRelations + 1];
// The solver's state of NetworkSystem, with its evaluation counters.
extern common::NetworkSystem network;

}  // namespace whole
