// The table and delay registries hold nothing in builds whose models use no
// tables or delays, so their lifecycle hooks have nothing to free or advance.
#include "table_lifecycle.h"

void delayFreeAll() {}
void delayNewPass() {}
