// The event and restart driver: calls the model in passes until its discrete
// variables settle.
#pragma once

#include "core/block_types.h"

ModelFunction eventDriver;
