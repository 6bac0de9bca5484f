// The event and restart driver: calls the model in passes until its discrete
// variables settle.
#pragma once

#include "block_types.h"

ModelFunction eventDriver;
