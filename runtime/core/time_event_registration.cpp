// The pending time event.
#include "time_event_registration.h"

#include <cmath>

#include "block_state.h"

constinit double nextTimeEvent = 0.0;
constinit double earliestTimeEvent = 0.0;
constinit double timeScale = 0.0;

namespace {

// nextTimeEvent at or above this bound is no pending event (kNoTimeEvent, or
// a time no simulation reaches).
constexpr double kPendingBound = 1e30;

// Time events closer than this many units of the double precision (relative
// to |t| + timeScale) are one event: 6 * 2^-52.
constexpr double kMergeTolerance = 1.3322676295501878e-15;

}  // namespace

void registerTimeEvent(double t)
{
    double tol = (std::fabs(t) + timeScale) * kMergeTolerance;
    if (nextTimeEvent >= kPendingBound) earliestTimeEvent = nextTimeEvent;
    if (t >= nextTimeEvent + tol) return;
    if (t < earliestTimeEvent) {
        earliestTimeEvent = t;
        if (t + tol < nextTimeEvent) nextTimeEvent = t;
        return;
    }
    if (t <= earliestTimeEvent + tol && t > nextTimeEvent) nextTimeEvent = t;
}

int isEventPhase() { return eventPhase; }
