// Lifecycle hooks of the table and delay registries, called by the block at
// each initialisation (the model's memory reset frees the delays) and after
// each initial call (delayNewPass closes the call-order allocation pass).
#pragma once

void qrvTableReset();
void delayFreeAll();
void delayNewPass();
