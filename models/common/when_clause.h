// When-clauses: a body that runs once at the instant its condition becomes
// true, in an event phase.
#pragma once

namespace common {

// The committed and working armed flags of a model's when-clauses.
struct WhenFlags {
    int* armed;
    int* armedNext;
    int count;
};

// When-clause i with condition c at its place in the equations; true when the
// clause fires (its body is to run). An initial call arms every clause it
// reaches; a false condition re-arms a fired clause.
bool whenClause(const WhenFlags& flags, int i, bool condition);

// The flags' part of the memory update of an event call: before the equations
// (phase 0) the working flags start from the committed ones, after them
// (phase 1) they are committed.
void commitWhenFlags(const WhenFlags& flags, int phase);

void resetWhenFlags(const WhenFlags& flags);

}  // namespace common
