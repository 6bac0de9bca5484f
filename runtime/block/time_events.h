// Time events: the next instant the host must step to, and sample triggers.
#pragma once

extern double nextTimeEvent;      // 1e37 when no time event is pending
extern double earliestTimeEvent;  // private to registerTimeEvent
extern double timeScale;          // widens the time-event tolerances

void registerTimeEvent(double t);
int isEventPhase();
int sampleTrigger(double t, double start, double interval, int k, int initialising, int active);
int sampleTriggerWithPre(double t, double start, double interval, int k, int initialising,
                         int active);
double intervalsUntil(double a, double b, double c);
