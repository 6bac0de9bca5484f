// Time events: the next instant the host must step to, and sample triggers.
//
// The block reports nextTimeEvent - t as its last zero crossing, so that the
// host's step ends there and an event call follows. evaluateBlock clears the
// pending event at every initialisation and at the start of every event block
// call; the routines that know future time events register them again during
// the call.
#pragma once

// kNoTimeEvent, nextTimeEvent, registerTimeEvent and isEventPhase.
#include "core/time_event_registration.h"

// A periodic sample at start + n * interval, counted in the model's sample
// count k. With initialising set the count is placed at the current time;
// with active set the sample fires (result 1) once t has reached it within the
// tolerance, and the next sample is registered as a time event.
int sampleTrigger(double t, double start, double interval, int k, int initialising, int active);
// As sampleTrigger, but the tick is counted in entry k + 1, a copy of entry k,
// so that every pass of an event iteration sees the same count; the model
// commits the copy. initialising 2 returns 0 and does nothing.
int sampleTriggerWithPre(double t, double start, double interval, int k, int initialising,
                         int active);

// ceil((a - b) / c).
double intervalsUntil(double a, double b, double c);
