// Temporary: see relations.h in this folder.
#pragma once
void tempPoolsReset();
extern int tempPoolsResetCount;
