// LU factorisation and solution of dense and band matrices in LINPACK's form,
// over BLAS and the shared kernels of blas_kernels.h.
//
// Translated numeric code: every argument by address, arrays indexed from 1
// in the descriptions, matrices stored by columns with a leading dimension.
// L is kept as negated multipliers below the diagonal (so that the solves
// add), U on and above it; ipvt(k) is the row interchanged with row k at step
// k, and ipvt(n) = n.
//
// Band storage (ml subdiagonals, mu superdiagonals, m = ml + mu + 1): a(i, j)
// is abd(i - j + m, j) of an array with at least 2·ml + mu + 1 rows; rows 1
// to ml are work space for the fill-in and need not be set on entry.
//
// info of a factorisation: 0 when every pivot is nonzero, else the index of
// the last exactly zero pivot; the factorisation still completes, so the
// caller must look at info (or rcond) before solving. An order n <= 0 leaves
// everything untouched with info 0. Arguments that would make a routine read
// or write outside the caller's arrays are refused before anything is
// touched: a factorisation sets info to minus the position of the first such
// argument, and every routine returns that value (0 otherwise).
//
// job of a solve: 0 solves A·x = b, any other value A'·x = b; b is
// overwritten by x.
#pragma once

// Gaussian elimination with partial pivoting.
int luFactor(double* a, const int* lda, const int* n, int* ipvt, int* info);

// Solves with the factors of luFactor (or luFactorCondition). Pivots outside
// their possible range are refused, b untouched.
int luSolve(const double* a, const int* lda, const int* n, const int* ipvt, double* b,
            const int* job);

// luFactor with an estimate of the reciprocal of the 1-norm condition number
// (0 when the 1-norm of A is 0, and for n <= 0); z returns an approximate
// null vector when A is close to singular. The pivot information of the
// factorisation is not returned: look at rcond.
int luFactorCondition(double* a, const int* lda, const int* n, int* ipvt, double* rcond,
                      double* z);

// The same pair on band storage.
int bandLuFactor(double* abd, const int* lda, const int* n, const int* ml, const int* mu,
                 int* ipvt, int* info);
int bandLuSolve(const double* abd, const int* lda, const int* n, const int* ml, const int* mu,
                const int* ipvt, double* b, const int* job);
