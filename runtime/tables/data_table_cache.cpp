#include "data_table_cache.h"

constinit DataTable2DEntry dataTable2DCache[DataMatrixCacheCapacity] = {};

void dataTable2DCacheClear()
{
    for (DataTable2DEntry& entry : dataTable2DCache) entry.built = 0;
}

// The data-file cache clears these entries at its set-up.
constinit const DataMatrixCacheHook dataMatrixCacheClearDerived = dataTable2DCacheClear;
