// The on-load tap-changer controller TapCon[k]: dead band, delay before a
// move and the mechanism's delay, as the whole model and the controller
// carry it. Each model gives its own slots, relation and when-clause numbers;
// the order in which it calls the three steps and its tap changers is its own.
//
// Boolean discrete variables hold 0.0 or 1.0. Boolean expressions are
// evaluated left to right with short-circuit, so a relation is evaluated (and
// its crossing pair refreshed) only where its expression reaches it.
#pragma once

#include "common/model_call.h"
#include "common/relation_site.h"
#include "common/when_clause.h"

namespace common {

// The tap position moves between -TapPositionLimit and TapPositionLimit.
inline constexpr double TapPositionLimit = 10.0;

// Position of each tap-changer and limiter discrete variable in commit order
// (its pre value's index), k = 1..3, m = 1..2.
namespace Pre {
constexpr int action(int k) { return k - 1; }
constexpr int idle(int k) { return 2 + k; }
constexpr int pos(int k) { return 5 + k; }
constexpr int timer(int k) { return 8 + k; }
constexpr int toohigh(int k) { return 11 + k; }
constexpr int toolow(int k) { return 14 + k; }
constexpr int wait(int k) { return 17 + k; }
constexpr int up_limit(int m) { return 20 + m; }
}  // namespace Pre

// The slots and numbers of tap changer k in one model.
struct TapChangerSite {
    int k;
    // Auxiliary slots of its discrete variables.
    int wait, timer, action, pos, idle, toohigh, toolow;
    // Its relations.
    int waitDelay, actionDelay, actionMechDelay, idleMechDelay, toohighRelation, toolowRelation;
    // Its when-clauses.
    int timerClause, positionClause;
    // Its parameters.
    int delay, mechDelay, deadBand;
};

// The model memory the tap changers read and write.
struct TapChangerMemory {
    const RelationStore* relations;
    const WhenFlags* when;
    const double* preValues;
};

// wait[k], the timer clause, action[k] (reading the timer after the clause)
// and the position clause.
void tapChangerMoves(const TapChangerMemory& memory, const TapChangerSite& site,
                     const ModelCall& call);

// idle[k].
void tapChangerIdle(const TapChangerMemory& memory, const TapChangerSite& site,
                    const ModelCall& call);

// toohigh[k] and toolow[k] from the deviation of the watched voltage from its
// set point.
void tapChangerDeadBand(const TapChangerMemory& memory, const TapChangerSite& site,
                        const ModelCall& call, double deviation);

}  // namespace common
