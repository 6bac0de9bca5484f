// The table registry holds nothing in builds whose models use no tables, so
// its reset has nothing to free.
#include "table_lifecycle.h"

void qrvTableReset() {}
