// The level-1 kernels below the LU routines and the linear-system solver.
#include "blas_kernels.h"

#include <cstddef>

// Computes dot products and a scaled vector addition in a fixed order, since another order could
// round differently. The functions share no state and allocate nothing.
double dotProductUnrolled(const int* n, const double* x, const int* incx, const double* y,
                          const int* incy)
{
    const int nn = *n;
    double sum = 0.0;
    if (nn <= 0) return sum;
    if (*incx == 1 && *incy == 1) {
        int i = 0;
        // For nn = 7 one group takes indices 0 to 4 and the tail loop adds 5 and 6.
        for (; i + 5 <= nn; i += 5)
            sum = sum + x[i] * y[i] + x[i + 1] * y[i + 1] + x[i + 2] * y[i + 2] +
                  x[i + 3] * y[i + 3] + x[i + 4] * y[i + 4];
        for (; i < nn; ++i) sum += x[i] * y[i];
        return sum;
    }
    const std::ptrdiff_t sx = *incx, sy = *incy;
    // For nn = 4 and sx = -2 the start is 6, and the walk visits 6, 4, 2, 0.
    std::ptrdiff_t ix = sx < 0 ? (1 - nn) * sx : 0;
    std::ptrdiff_t iy = sy < 0 ? (1 - nn) * sy : 0;
    for (int i = 0; i < nn; ++i) {
        sum += x[ix] * y[iy];
        ix += sx;
        iy += sy;
    }
    return sum;
}

double dotUnit(const int* n, const double* x, const double* y)
{
    double sum = 0.0;
    for (int i = 0; i < *n; ++i) sum += x[i] * y[i];
    return sum;
}

void axpyUnit(const int* n, const double* alpha, const double* x, double* y)
{
    const double a = *alpha;
    // With a zero factor, NaN or infinity in x never reaches y.
    if (*n <= 0 || a == 0.0) return;
    for (int i = 0; i < *n; ++i) y[i] += a * x[i];
}
