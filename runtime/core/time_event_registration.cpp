// The pending time event.
#include "time_event_registration.h"

#include <cmath>

#include "block_state.h"

constinit double nextTimeEvent = 0.0;
constinit double earliestTimeEvent = 0.0;
constinit double timeScale = 0.0;

void registerTimeEvent(double t)
{
    double tol = (std::fabs(t) + timeScale) * 1.3322676295501878e-15;
    if (nextTimeEvent >= 1e30) earliestTimeEvent = nextTimeEvent;
    if (t >= nextTimeEvent + tol) return;
    if (t < earliestTimeEvent) {
        earliestTimeEvent = t;
        if (t + tol < nextTimeEvent) nextTimeEvent = t;
        return;
    }
    if (t <= earliestTimeEvent + tol && t > nextTimeEvent) nextTimeEvent = t;
}

int isEventPhase() { return eventPhase; }
