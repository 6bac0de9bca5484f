// The controller block: the three on-load tap-changer controllers TapCon[1..3]
// and the exciters of the two generators, each with its field-voltage limiter
// and a first-order lag between exciter command and field voltage.
//
// Inputs are the generator and load-bus voltages; outputs the field voltages
// and tap positions (wired to the plant block's inputs) and the tap-changer
// and limiter states. Slots are named as the whole model's (whole_slots.h):
// an element of an array variable by a helper of its subscript, tap changers
// k and generators m counted from 1 as in the model's names.
#pragma once

#include "block/model_binding.h"
#include "common/discrete_store.h"
#include "common/exciter.h"
#include "common/relation_site.h"
#include "common/tap_changer.h"

// Writes the 36 default parameters and the two state start values (0.0).
PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused);

namespace controller {

inline constexpr int NumStates = 2;
inline constexpr int NumUnknowns = 0;
inline constexpr int NumInputs = 11;
inline constexpr int NumOutputs = 19;
inline constexpr int NumAuxiliaries = 31;
inline constexpr int NumParameters = 36;
inline constexpr int NumRelations = 22;
inline constexpr int NumDiscrete = 23;
inline constexpr int NumWhenClauses = 6;
// Spare capacity of the initial discrete store beyond the discrete variables.
inline constexpr int InitialStoreSpare = 10000;

// Parameter vector.
namespace P {
constexpr int Efd0(int m) { return m - 1; }        // exciter command at zero voltage error; start of tEfd[m]
constexpr int Efmax(int m) { return 1 + m; }       // field-voltage ceiling
constexpr int spare(int j) { return 3 + j; }       // j = 1..4, not read
constexpr int up_limit0(int m) { return 7 + m; }   // start value of up_limit[m]
constexpr int GenVref(int m) { return 9 + m; }     // exciter voltage set point
constexpr int idle0(int k) { return 11 + k; }      // start value of TapCon.idle[k]
constexpr int wait0(int k) { return 14 + k; }      // start value of TapCon.wait[k]
constexpr int action0(int k) { return 17 + k; }    // start value of TapCon.action[k]
constexpr int pos0(int k) { return 20 + k; }       // start value of TapCon.pos[k]
constexpr int timer0(int k) { return 23 + k; }     // start value of TapCon.timer[k]
constexpr int Delay(int k) { return 26 + k; }      // TapCon.Delay[k]: delay before a tap move
constexpr int MechDelay(int k) { return 29 + k; }  // TapCon.MechDelay[k]: duration of the move
constexpr int DB(int k) { return 32 + k; }         // TapCon.DB[k]: full width of the dead band
}  // namespace P

// Input vector.
namespace U {
constexpr int Vgen(int m) { return m - 1; }     // terminal voltage magnitude of G2 (m = 1), G3 (m = 2)
constexpr int Vload(int k) { return 1 + k; }    // load-bus voltage magnitude watched by tap changer k
constexpr int spare(int j) { return 4 + j; }    // j = 1..3, not read
constexpr int TapVref(int k) { return 7 + k; }  // voltage set point of tap changer k
}  // namespace U

// State vector (and derivatives).
namespace X {
constexpr int tEfd(int m) { return m - 1; }  // lagged field voltage of generator m
}  // namespace X

// Output vector.
namespace Y {
constexpr int tEfd(int m) { return m - 1; }
constexpr int pos(int k) { return 1 + k; }
constexpr int timer(int k) { return 4 + k; }
constexpr int idle(int k) { return 7 + k; }
constexpr int wait(int k) { return 10 + k; }
constexpr int action(int k) { return 13 + k; }
// The limiters are discrete variables held in these output slots; they have no
// auxiliary of their own.
constexpr int up_limit(int m) { return 16 + m; }
}  // namespace Y

// Auxiliary vector.
namespace W {
inline constexpr int one = 0;                    // 1.0
constexpr int tapMax(int k) { return k; }        // 10.0
constexpr int tapMin(int k) { return 3 + k; }    // -10.0
constexpr int idle(int k) { return 6 + k; }
constexpr int wait(int k) { return 9 + k; }
constexpr int action(int k) { return 12 + k; }
constexpr int pos(int k) { return 15 + k; }
constexpr int timer(int k) { return 18 + k; }
constexpr int toohigh(int k) { return 21 + k; }
constexpr int toolow(int k) { return 24 + k; }
constexpr int posCopy(int k) { return 27 + k; }
}  // namespace W

// Relation numbers (from 1); relation i owns the crossing pair 2i-2, 2i-1.
namespace Rel {
constexpr int fieldCeiling(int m) { return 2 * m - 1; }      // tEfd[m] > Efmax[m]
constexpr int voltageAboveSet(int m) { return 2 * m; }       // Vgen[m] > GenVref[m]
constexpr int waitDelay(int k) { return 3 * k + 2; }         // time-pre(timer[k]) < Delay[k]
constexpr int actionDelay(int k) { return 3 * k + 3; }       // time-timer[k] > Delay[k]
constexpr int actionMechDelay(int k) { return 3 * k + 4; }   // time-timer[k] < Delay[k]+MechDelay[k]
constexpr int idleMechDelay(int k) { return 13 + k; }        // time-timer[k] > Delay[k]+MechDelay[k]
constexpr int toohigh(int k) { return 2 * k + 15; }          // Vload[k]-TapVref[k] > 0.5*DB[k]
constexpr int toolow(int k) { return 2 * k + 16; }           // Vload[k]-TapVref[k] < (-0.5)*DB[k]
}  // namespace Rel

// When-clause indices, in order of appearance.
namespace When {
constexpr int timerClause(int k) { return 2 * (k - 1); }
constexpr int positionClause(int k) { return 2 * (k - 1) + 1; }
}  // namespace When

// Position of each discrete variable in commit order (its pre value's index).
namespace Pre = common::Pre;

// Fixed numbers of the equations.
using common::ExciterGain;
inline constexpr double LagRate = 100.0;     // 1 / time constant of the field-voltage lag

// The relation texts, entry i for relation i (entry 0 unused).
using common::RelationText;
extern const RelationText relationTexts[NumRelations + 1];

// The discrete variables in commit order.
using common::DiscreteVariable;
extern const DiscreteVariable discreteVariables[NumDiscrete];

// Model memory, one instance per loaded library (exposed for tests).
extern double preValues[NumDiscrete];
extern double initialDiscreteStore[InitialStoreSpare + NumDiscrete];
extern int whenArmed[NumWhenClauses];
extern int whenArmedNext[NumWhenClauses];
extern int relationResult[NumRelations + 1];
extern int relationMark[NumRelations + 1];
extern double relationOffset[NumRelations + 1];
extern double relationEpsilon[NumRelations + 1];
extern double relationCrossing[NumRelations + 1];
extern double crossingHistory[4][2 * NumRelations + 1];
extern double historyTime0;
extern double historyTime1;
extern int sectionGate;

// The model routines.
int evaluateModel(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                  double* inputs, double* parameters, double* spare8, double* spare9,
                  double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                  double* userArea, double* spare15, double* spare16, int* errorCode);
void getModelSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
                   int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
                   int* reserved2);
void fillModelDefaults(double* states, double* parameters, void* unused);
void resetModelMemory();
void updateModelMemory(double* time, double* states, double* spare5, double* inputs,
                       double* parameters, double* spare8, double* spare9, double* derivatives,
                       double* outputs, double* auxiliaries, double* crossings, double* userArea,
                       double* spare15, double* spare16, int phase, int initial, int event);

}  // namespace controller
