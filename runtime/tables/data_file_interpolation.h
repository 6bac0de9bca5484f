// Grid interpolation in vectors that come from data files, named as the
// data-file matrix cache names them ("file/matrix", or the matrix alone in
// "kxdata.mat"). Failures end the block call through errorTrap, those of
// finding the matrices with the cache's texts.
#pragma once

#include "matfile/amat_records.h"

// Interpolate on the dimension, grid and value vectors of three matrices.
double InterpolateFromDataFile(const char* dimsName, const char* gridName, const char* tableName,
                               const double* u, int urows, int ucols);
// Interpolate1 on an abscissa and an ordinate matrix of as many elements.
double Interpolate1FromDataFile(const char* xName, const char* yName, double u);
// Interpolate on the 2-D table of one matrix: the first input's axis down
// its first column from row 2, the second input's along its first row from
// column 2, the values in the rest (the corner is not read). The vectors are
// derived on the first call for a matrix and kept for the life of the
// library.
double interpolateDataTable2D(const char* name, double u1, double u2);

// A matrix record with storage for nrow x ncol doubles; out of memory ends
// the block call.
AmatMatrix* newDoubleMatrix(int nrow, int ncol);
