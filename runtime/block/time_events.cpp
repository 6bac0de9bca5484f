// Time events and sample triggers.
#include "time_events.h"

#include "block_state.h"

constinit double nextTimeEvent = 0.0;
constinit double earliestTimeEvent = 0.0;
constinit double timeScale = 0.0;

int isEventPhase() { return eventPhase; }
