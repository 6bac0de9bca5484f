// The relation site: where a model's equations reach one of its relations.
#pragma once

namespace common {

// The widest hysteresis band the run-time may widen a relation's epsilon to.
inline constexpr double RelationMaximumEpsilon = 1e-4;
// From the event pass after this one on, a relation that keeps chattering may
// have its band widened.
inline constexpr int RelationWideningPass = 5;

struct RelationText {
    const char* expression;  // the relation's source text
    const char* crossing;    // the text of its crossing value
    int lessThan;            // 1 for "<", 0 for ">"
};

// A model's relations: their texts and state, entries 1..count (entry 0
// unused), and the four crossing histories of the fixed-step anticipation
// (rows of 2 count + 1 values, current first).
struct RelationStore {
    const RelationText* texts;
    int* result;
    int* mark;
    double* offset;
    double* epsilon;
    double* crossing;
    int count;
    double* crossingHistory[4];
};

constexpr int crossingHistoryRow(const RelationStore& r) { return 2 * r.count + 1; }

// Relation site of relation i: `value` is its crossing value (left side minus
// right side). Stores it, re-decides the relation in an event phase, writes
// both crossings of relation i (the pair 2i-2, 2i-1) as value minus offset,
// sets its evaluated mark and returns its truth value. Outside an event phase
// the stored result is returned.
bool relationSite(const RelationStore& relations, double* crossings, int i, double value);

// Clears the state of every relation, entry 0 included, and the crossing
// histories.
void resetRelations(const RelationStore& relations);

// The crossing pair of relation i.
constexpr int firstCrossing(int relation) { return 2 * relation - 2; }
constexpr int secondCrossing(int relation) { return 2 * relation - 1; }

}  // namespace common
