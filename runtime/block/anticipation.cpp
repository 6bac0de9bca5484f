// Fixed-step event anticipation.
#include "anticipation.h"

constinit double fixedStepSize = 0.0;

// Until prediction is in place the derivatives are left as the model wrote them.
void anticipateFixedStepEvents(double, int, int, const double*, int, double*, int) {}
