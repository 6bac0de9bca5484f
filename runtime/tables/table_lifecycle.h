// Lifecycle hooks of the table and delay registries, called by the block at
// each initialisation and after each initial call.
#pragma once

void qrvTableReset();
void delayFreeAll();
void delayNewPass();
