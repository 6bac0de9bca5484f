// Fixed-step event anticipation.
//
// A fixed-step host notices an event only at the end of the step in which it
// happened. When the host integrates with a fixed step, the event driver calls
// anticipateFixedStepEvents at the end of every settled call: it learns the
// step h, predicts from nextTimeEvent and from the recent history of the
// relations' crossing functions whether an event falls within the next two
// steps, and when one falls within the current step at a fraction x of it,
// scales the derivatives of this step by x and those of the next step by
// 2 - x, so that the step lands on the event and the two steps together still
// advance the states by two steps' worth.
#pragma once

extern double fixedStepSize;           // h; 0 until learned
extern double lastEventTime;           // time of the last call in an event phase
extern double anticipationWindowStart; // [start, end): the catch-up step
extern double anticipationWindowEnd;
extern double lastAnticipationTime;    // time of the previous call
extern double stepAnchorTime;          // where the current step's advance is measured from
extern double previousStepTime;        // -1e30 (far below every time): no earlier step known
extern double stepRatio;               // advance of the last step, in steps
extern double previousStepRatio;       // advance of the step before it
extern double crossingFraction;        // the predicted fraction x
extern double catchUpScale;            // 2 - x in the catch-up step, else 1

// t, initial and eventPhase of the settled call; crossings[2m] of the m
// crossing relations (relation j owns entries 2(j-1), 2(j-1)+1); scales
// derivatives[0..n-1] in place.
void anticipateFixedStepEvents(double t, int initial, int eventPhase, const double* crossings,
                               int m, double* derivatives, int n);
