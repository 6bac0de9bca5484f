// The LAPACK and BLAS routines the linear solvers and the LU routines call,
// in the calling convention of the Fortran libraries: every argument by
// address, and one hidden length (size_t, as gfortran passes it) per
// CHARACTER argument, after all the others, in the order of the texts.
//
// The distribution's reference LAPACK and BLAS are called as they are; the
// run-time defines xerbla_ itself (xerbla.cpp) so that an argument
// error returns instead of stopping the process.
#pragma once

#include <cstddef>

extern "C" {

// LAPACK.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, std::size_t transLength);
double dlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda,
               double* work, std::size_t normLength);
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, std::size_t normLength);
void dgeequ_(const int* m, const int* n, const double* a, const int* lda, double* r, double* c,
             double* rowcnd, double* colcnd, double* amax, int* info);
void dlaqge_(const int* m, const int* n, double* a, const int* lda, const double* r,
             const double* c, const double* rowcnd, const double* colcnd, const double* amax,
             char* equed, std::size_t equedLength);
// Deprecated in LAPACK, still built by the distribution (checked at configure
// time): QR with column pivoting, the RZ reduction of a trapezoid and the
// application of its reflectors.
void dgeqpf_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, int* info);
void dtzrqf_(const int* m, const int* n, double* a, const int* lda, double* tau, int* info);
void dlatzm_(const char* side, const int* m, const int* n, const double* v, const int* incv,
             const double* tau, double* c1, double* c2, const int* ldc, double* work,
             std::size_t sideLength);
void dlaic1_(const int* job, const int* j, const double* x, const double* sest, const double* w,
             const double* gamma, double* sestpr, double* s, double* c);
void dorm2r_(const char* side, const char* trans, const int* m, const int* n, const int* k,
             const double* a, const int* lda, const double* tau, double* c, const int* ldc,
             double* work, int* info, std::size_t sideLength, std::size_t transLength);

// BLAS.
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            double* b, const int* ldb, std::size_t sideLength, std::size_t uploLength,
            std::size_t transaLength, std::size_t diagLength);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, std::size_t transLength);
int idamax_(const int* n, const double* dx, const int* incx);
void dscal_(const int* n, const double* da, double* dx, const int* incx);
void daxpy_(const int* n, const double* da, const double* dx, const int* incx, double* dy,
            const int* incy);
double dasum_(const int* n, const double* dx, const int* incx);

// The argument-error routine every LAPACK and BLAS routine calls with its
// name and the position of a wrong argument. This one returns.
int xerbla_(const char* srname, const int* info, std::size_t srnameLength);

// libf2c's sign transfer: |a| with the sign of b (b = -0.0 counts as positive).
double d_sign(double* a, double* b);
}
