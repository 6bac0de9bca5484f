// LAPACK and BLAS drivers the tests compare with (the routines the solvers
// themselves call are declared in solvers/lapack_routines.h).
#pragma once

#include <cstddef>

#include "solvers/lapack_routines.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgelsx_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, int* jpvt, const double* rcond, int* rank, double* work, int* info);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab,
             const int* ldab, int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, std::size_t transLength);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
}
