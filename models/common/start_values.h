// The start-value history of a network system: the two most recently stored
// solutions and their times, from which each solve takes its start values.
#pragma once

#include "common/model_call.h"

namespace common {

// The network's unknowns, the same in every model that carries it.
inline constexpr int NetworkUnknownCount = 18;

// A history time that holds no entry.
inline constexpr double HistoryNoEntry = -1e33;
// The time the newer entry takes after a failed first evaluation: far below
// every real time, so the history stops extrapolating until two new
// solutions are stored.
inline constexpr double HistoryDiscarded = -1e40;
// Times above this are real entries.
inline constexpr double HistoryEntryFloor = -1e30;
// The farthest an extrapolation reaches, in intervals between the two entries.
inline constexpr double HistoryExtrapolationLimit = 4.0;

// An unknown of the network: the name handed to the solver and where it lives
// between evaluations.
struct NetworkUnknown {
    const char* name;
    VectorSlot place;
};

// Unknowns in solver order; times of HistoryNoEntry mean no entry.
struct StartValueHistory {
    double histT0;
    double histT1;
    double histX0[NetworkUnknownCount];
    double histX1[NetworkUnknownCount];
};

inline constexpr StartValueHistory EmptyHistory = {HistoryNoEntry, HistoryNoEntry, {}, {}};

// The history's part of the memory update: an initial call, the end of an
// event call and, without extrapolation, the end of every evaluation store
// the unknowns as they stand in their slots (shifting the newer entry to the
// older one first when an event call moves on in time while extrapolating).
void storeStartValues(StartValueHistory& h, const NetworkUnknown* unknowns, const double* outputs,
                      const double* auxiliaries, double time, int phase, int initial, int event);

// The start value of each unknown: extrapolated from the two entries when
// extrapolating and both are real and ordered, else the newer entry.
void historyStartValues(const StartValueHistory& h, double* x);

// Clears the entries and their times.
void resetHistory(StartValueHistory& h);

}  // namespace common
