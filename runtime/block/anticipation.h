// Fixed-step event anticipation: scales the derivatives so that fixed steps
// land just past predicted events.
#pragma once

extern double fixedStepSize;

void anticipateFixedStepEvents(double t, int initial, int eventPhase, const double* crossings,
                               int m, double* derivatives, int n);
