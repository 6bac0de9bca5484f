// The pending time event: the earliest future instant that run-time or model
// code asked the host to step to, and the phase query such code needs.
//
// It sits on the ground floor because the time tables register their
// breakpoints here as well as the block's samplers and the models.
#pragma once

// nextTimeEvent when no time event is pending.
inline constexpr double kNoTimeEvent = 1e37;

extern double nextTimeEvent;      // kNoTimeEvent when no time event is pending
extern double earliestTimeEvent;  // private to registerTimeEvent
extern double timeScale;          // widens the time-event tolerances

// Registers a future time event. Candidates within six units of the double
// precision (relative to |t| + timeScale) of the earliest one are merged into
// the latest of them; later candidates are ignored until the next event call.
void registerTimeEvent(double t);

// The driver's eventPhase.
int isEventPhase();
