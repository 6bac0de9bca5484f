// The 2-D data tables that the grid interpolation derives from a data-file
// matrix (axes in its first row and column, values in the rest), kept per
// cache index of the data-file matrix cache, so that each matrix is derived
// once. The data-file cache's one-time set-up marks every entry not built;
// the derived vectors, once built, stay for the life of the library.
#pragma once

#include "matfile/amat_records.h"
#include "matfile/data_matrix_cache.h"

struct DataTable2DEntry {
    int built;             // 1 once dims, grid and values are derived
    AmatMatrix* dims;      // 2 x 1: the numbers of grid points of the two inputs
    AmatMatrix* grid;      // the two axes, one after the other
    AmatMatrix* values;    // the table's values, the first input slowest
};

// Indexed by data-file matrix cache index.
extern DataTable2DEntry dataTable2DCache[DataMatrixCacheCapacity];

// Marks every entry not built.
void dataTable2DCacheClear();
