// LU routines in LINPACK's form (Gaussian elimination with partial pivoting,
// column oriented), over the distribution's BLAS. The steps follow LINPACK's
// published algorithms of the same argument lists one for one, so that
// factors, pivots and condition estimates are those a LINPACK user expects.
#include "lu_routines.h"

#include <cmath>
#include <cstddef>

#include "blas_kernels.h"
#include "lapack_routines.h"

namespace {

constexpr int kOne = 1;

// Element (i, j), both from 1, of a column-major matrix.
inline double& at(double* a, int lda, int i, int j)
{
    return a[static_cast<std::ptrdiff_t>(j - 1) * lda + (i - 1)];
}
inline double at(const double* a, int lda, int i, int j)
{
    return a[static_cast<std::ptrdiff_t>(j - 1) * lda + (i - 1)];
}

// Pointer to element (i, j), for the vector kernels.
inline double* ptr(double* a, int lda, int i, int j)
{
    return a + static_cast<std::ptrdiff_t>(j - 1) * lda + (i - 1);
}
inline const double* ptr(const double* a, int lda, int i, int j)
{
    return a + static_cast<std::ptrdiff_t>(j - 1) * lda + (i - 1);
}

// Rows a band factorisation needs: 2·ml + mu + 1, computed without overflow.
inline bool bandRowsFit(int lda, int ml, int mu)
{
    return static_cast<long long>(lda) >= 2LL * ml + mu + 1;
}

// The band argument checks shared by factor and solve; 0 or minus the
// position of the refused argument.
int bandArgumentError(int lda, int ml, int mu)
{
    if (ml < 0) return -4;
    if (mu < 0) return -5;
    if (!bandRowsFit(lda, ml, mu)) return -2;
    return 0;
}

}  // namespace

int luFactor(double* a, const int* lda, const int* n, int* ipvt, int* info)
{
    const int nn = *n;
    const int ld = *lda;
    if (nn <= 0) {
        *info = 0;
        return 0;
    }
    if (ld < nn) {
        *info = -2;
        return -2;
    }
    *info = 0;
    for (int k = 1; k <= nn - 1; ++k) {
        // The pivot: the first largest magnitude at or below the diagonal.
        int len = nn - k + 1;
        int l = idamax_(&len, ptr(a, ld, k, k), &kOne) + k - 1;
        ipvt[k - 1] = l;
        if (at(a, ld, l, k) == 0.0) {
            // This column is already triangular.
            *info = k;
            continue;
        }
        if (l != k) {
            double t = at(a, ld, l, k);
            at(a, ld, l, k) = at(a, ld, k, k);
            at(a, ld, k, k) = t;
        }
        double t = -1.0 / at(a, ld, k, k);
        int below = nn - k;
        dscal_(&below, &t, ptr(a, ld, k + 1, k), &kOne);
        // Row elimination with column indexing.
        for (int j = k + 1; j <= nn; ++j) {
            double tj = at(a, ld, l, j);
            if (l != k) {
                at(a, ld, l, j) = at(a, ld, k, j);
                at(a, ld, k, j) = tj;
            }
            axpyUnit(&below, &tj, ptr(a, ld, k + 1, k), ptr(a, ld, k + 1, j));
        }
    }
    ipvt[nn - 1] = nn;
    if (at(a, ld, nn, nn) == 0.0) *info = nn;
    return 0;
}

int luSolve(const double* a, const int* lda, const int* n, const int* ipvt, double* b,
            const int* job)
{
    const int nn = *n;
    const int ld = *lda;
    if (nn <= 0) return 0;
    if (ld < nn) return -2;
    // A pivot outside k..n would move an element from outside b.
    for (int k = 1; k <= nn - 1; ++k)
        if (ipvt[k - 1] < k || ipvt[k - 1] > nn) return -4;

    if (*job == 0) {
        // Solve L·y = b.
        for (int k = 1; k <= nn - 1; ++k) {
            int l = ipvt[k - 1];
            double t = b[l - 1];
            if (l != k) {
                b[l - 1] = b[k - 1];
                b[k - 1] = t;
            }
            int below = nn - k;
            axpyUnit(&below, &t, ptr(a, ld, k + 1, k), b + k);
        }
        // Solve U·x = y.
        for (int k = nn; k >= 1; --k) {
            b[k - 1] /= at(a, ld, k, k);
            double t = -b[k - 1];
            int above = k - 1;
            axpyUnit(&above, &t, ptr(a, ld, 1, k), b);
        }
        return 0;
    }
    // Solve U'·y = b.
    for (int k = 1; k <= nn; ++k) {
        int above = k - 1;
        double t = dotUnit(&above, ptr(a, ld, 1, k), b);
        b[k - 1] = (b[k - 1] - t) / at(a, ld, k, k);
    }
    // Solve L'·x = y.
    for (int k = nn - 1; k >= 1; --k) {
        int below = nn - k;
        b[k - 1] += dotUnit(&below, ptr(a, ld, k + 1, k), b + k);
        int l = ipvt[k - 1];
        if (l != k) {
            double t = b[l - 1];
            b[l - 1] = b[k - 1];
            b[k - 1] = t;
        }
    }
    return 0;
}

int luFactorCondition(double* a, const int* lda, const int* n, int* ipvt, double* rcond,
                      double* z)
{
    const int nn = *n;
    const int ld = *lda;
    if (nn <= 0) {
        *rcond = 0.0;
        return 0;
    }
    if (ld < nn) {
        *rcond = 0.0;
        return -2;
    }

    // The 1-norm of A, before it is factorised.
    double anorm = 0.0;
    for (int j = 1; j <= nn; ++j) anorm = std::fmax(anorm, dasum_(n, ptr(a, ld, 1, j), &kOne));

    int info = 0;
    luFactor(a, lda, n, ipvt, &info);

    // rcond = 1/(norm(A)·(estimate of norm(inverse(A)))), the estimate being
    // norm(z)/norm(y) with A·z = y and A'·y = e, where e's components are ±1,
    // chosen to make the elements of w (U'·w = e) grow as fast as possible.

    // Solve U'·w = e.
    double ek = 1.0;
    for (int j = 0; j < nn; ++j) z[j] = 0.0;
    for (int k = 1; k <= nn; ++k) {
        if (z[k - 1] != 0.0) {
            double minusZ = -z[k - 1];
            ek = d_sign(&ek, &minusZ);
        }
        double akk = at(a, ld, k, k);
        if (!(std::fabs(ek - z[k - 1]) <= std::fabs(akk))) {
            double s = std::fabs(akk) / std::fabs(ek - z[k - 1]);
            dscal_(n, &s, z, &kOne);
            ek = s * ek;
        }
        double wk = ek - z[k - 1];
        double wkm = -ek - z[k - 1];
        double s = std::fabs(wk);
        double sm = std::fabs(wkm);
        if (akk != 0.0) {
            wk /= akk;
            wkm /= akk;
        } else {
            wk = 1.0;
            wkm = 1.0;
        }
        if (k + 1 <= nn) {
            for (int j = k + 1; j <= nn; ++j) {
                double akj = at(a, ld, k, j);
                sm += std::fabs(z[j - 1] + wkm * akj);
                z[j - 1] += wk * akj;
                s += std::fabs(z[j - 1]);
            }
            if (!(s >= sm)) {
                double t = wkm - wk;
                wk = wkm;
                for (int j = k + 1; j <= nn; ++j) z[j - 1] += t * at(a, ld, k, j);
            }
        }
        z[k - 1] = wk;
    }
    double s = 1.0 / dasum_(n, z, &kOne);
    dscal_(n, &s, z, &kOne);

    // Solve L'·y = w.
    for (int k = nn; k >= 1; --k) {
        if (k < nn) {
            int below = nn - k;
            z[k - 1] += dotUnit(&below, ptr(a, ld, k + 1, k), z + k);
        }
        if (!(std::fabs(z[k - 1]) <= 1.0)) {
            double sk = 1.0 / std::fabs(z[k - 1]);
            dscal_(n, &sk, z, &kOne);
        }
        int l = ipvt[k - 1];
        double t = z[l - 1];
        z[l - 1] = z[k - 1];
        z[k - 1] = t;
    }
    s = 1.0 / dasum_(n, z, &kOne);
    dscal_(n, &s, z, &kOne);

    double ynorm = 1.0;

    // Solve L·v = y.
    for (int k = 1; k <= nn; ++k) {
        int l = ipvt[k - 1];
        double t = z[l - 1];
        z[l - 1] = z[k - 1];
        z[k - 1] = t;
        if (k < nn) {
            int below = nn - k;
            daxpy_(&below, &t, ptr(a, ld, k + 1, k), &kOne, z + k, &kOne);
        }
        if (!(std::fabs(z[k - 1]) <= 1.0)) {
            double sk = 1.0 / std::fabs(z[k - 1]);
            dscal_(n, &sk, z, &kOne);
            ynorm = sk * ynorm;
        }
    }
    s = 1.0 / dasum_(n, z, &kOne);
    dscal_(n, &s, z, &kOne);
    ynorm = s * ynorm;

    // Solve U·z = v.
    for (int k = nn; k >= 1; --k) {
        double akk = at(a, ld, k, k);
        if (!(std::fabs(z[k - 1]) <= std::fabs(akk))) {
            double sk = std::fabs(akk) / std::fabs(z[k - 1]);
            dscal_(n, &sk, z, &kOne);
            ynorm = sk * ynorm;
        }
        if (akk != 0.0)
            z[k - 1] /= akk;
        else
            z[k - 1] = 1.0;
        double t = -z[k - 1];
        int above = k - 1;
        daxpy_(&above, &t, ptr(a, ld, 1, k), &kOne, z, &kOne);
    }
    // Make norm(z) 1.
    s = 1.0 / dasum_(n, z, &kOne);
    dscal_(n, &s, z, &kOne);
    ynorm = s * ynorm;

    *rcond = anorm != 0.0 ? ynorm / anorm : 0.0;
    return 0;
}

int bandLuFactor(double* abd, const int* lda, const int* n, const int* ml, const int* mu,
                 int* ipvt, int* info)
{
    const int nn = *n;
    const int ld = *lda;
    const int lower = *ml;
    const int upper = *mu;
    if (nn <= 0) {
        *info = 0;
        return 0;
    }
    if (int refused = bandArgumentError(ld, lower, upper); refused != 0) {
        *info = refused;
        return refused;
    }
    const int m = lower + upper + 1;
    *info = 0;

    // Clear the fill-in rows of the first columns that receive fill-in.
    const int j0 = upper + 2;
    const int j1 = (nn < m ? nn : m) - 1;
    for (int jz = j0; jz <= j1; ++jz)
        for (int i = m + 1 - jz; i <= lower; ++i) at(abd, ld, i, jz) = 0.0;
    int jz = j1;
    int ju = 0;

    for (int k = 1; k <= nn - 1; ++k) {
        // Clear the next fill-in column.
        ++jz;
        if (jz <= nn && lower >= 1)
            for (int i = 1; i <= lower; ++i) at(abd, ld, i, jz) = 0.0;

        // The pivot among the ml + 1 entries from the diagonal down.
        int lm = lower < nn - k ? lower : nn - k;
        int len = lm + 1;
        int l = idamax_(&len, ptr(abd, ld, m, k), &kOne) + m - 1;
        ipvt[k - 1] = l + k - m;

        if (at(abd, ld, l, k) == 0.0) {
            // A zero pivot: this column is already triangular.
            *info = k;
            continue;
        }
        if (l != m) {
            double t = at(abd, ld, l, k);
            at(abd, ld, l, k) = at(abd, ld, m, k);
            at(abd, ld, m, k) = t;
        }
        double t = -1.0 / at(abd, ld, m, k);
        dscal_(&lm, &t, ptr(abd, ld, m + 1, k), &kOne);

        // Row elimination with column indexing, over the columns the
        // interchanges can reach.
        int reach = upper + ipvt[k - 1];
        if (reach > ju) ju = reach;
        if (ju > nn) ju = nn;
        int mm = m;
        for (int j = k + 1; j <= ju; ++j) {
            --l;
            --mm;
            double tj = at(abd, ld, l, j);
            if (l != mm) {
                at(abd, ld, l, j) = at(abd, ld, mm, j);
                at(abd, ld, mm, j) = tj;
            }
            daxpy_(&lm, &tj, ptr(abd, ld, m + 1, k), &kOne, ptr(abd, ld, mm + 1, j), &kOne);
        }
    }
    ipvt[nn - 1] = nn;
    if (at(abd, ld, m, nn) == 0.0) *info = nn;
    return 0;
}

int bandLuSolve(const double* abd, const int* lda, const int* n, const int* ml, const int* mu,
                const int* ipvt, double* b, const int* job)
{
    const int nn = *n;
    const int ld = *lda;
    const int lower = *ml;
    const int upper = *mu;
    if (nn <= 0) return 0;
    if (int refused = bandArgumentError(ld, lower, upper); refused != 0) return refused;
    const int m = lower + upper + 1;
    // Pivots are read only when there are subdiagonals; each lies within
    // the ml rows below its diagonal.
    if (lower > 0)
        for (int k = 1; k <= nn - 1; ++k) {
            int last = k + lower < nn ? k + lower : nn;
            if (ipvt[k - 1] < k || ipvt[k - 1] > last) return -6;
        }

    if (*job == 0) {
        // Solve L·y = b.
        if (lower != 0)
            for (int k = 1; k <= nn - 1; ++k) {
                int lm = lower < nn - k ? lower : nn - k;
                int l = ipvt[k - 1];
                double t = b[l - 1];
                if (l != k) {
                    b[l - 1] = b[k - 1];
                    b[k - 1] = t;
                }
                daxpy_(&lm, &t, ptr(abd, ld, m + 1, k), &kOne, b + k, &kOne);
            }
        // Solve U·x = y.
        for (int k = nn; k >= 1; --k) {
            b[k - 1] /= at(abd, ld, m, k);
            int lm = (k < m ? k : m) - 1;
            int la = m - lm;
            int lb = k - lm;
            double t = -b[k - 1];
            daxpy_(&lm, &t, ptr(abd, ld, la, k), &kOne, b + (lb - 1), &kOne);
        }
        return 0;
    }
    // Solve U'·y = b.
    for (int k = 1; k <= nn; ++k) {
        int lm = (k < m ? k : m) - 1;
        int la = m - lm;
        int lb = k - lm;
        double t = dotUnit(&lm, ptr(abd, ld, la, k), b + (lb - 1));
        b[k - 1] = (b[k - 1] - t) / at(abd, ld, m, k);
    }
    // Solve L'·x = y.
    if (lower != 0)
        for (int k = nn - 1; k >= 1; --k) {
            int lm = lower < nn - k ? lower : nn - k;
            b[k - 1] += dotUnit(&lm, ptr(abd, ld, m + 1, k), b + k);
            int l = ipvt[k - 1];
            if (l != k) {
                double t = b[l - 1];
                b[l - 1] = b[k - 1];
                b[k - 1] = t;
            }
        }
    return 0;
}
