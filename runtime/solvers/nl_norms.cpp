// Guarded Euclidean norms: the scaled sum of squares, ended by the first
// element that is not finite with the largest double as the result.
#include "nl_norms.h"

#include <cmath>

namespace {

// The largest finite double rather than infinity, so the result itself still passes a finiteness
// test and compares as larger than any ordinary norm.
constexpr double kNormOfNonFinite = 1.7976931348623157e308;

double stridedNorm(int n, const double* x, int incx)
{
    if (n <= 0 || incx <= 0) return 0.0;
    if (n == 1) return std::fabs(x[0]);
    double scale = 0.0;
    double ssq = 1.0;
    for (long k = 0; k < n; ++k) {
        double v = x[k * incx];
        if (!std::isfinite(v)) return kNormOfNonFinite;
        // A leading zero would reach the else branch with scale still 0 and divide 0 by 0.
        if (v == 0.0) continue;
        double a = std::fabs(v);
        // After each element the sum of squares so far equals scale * scale * ssq, with every
        // ratio at most 1 so that no square overflows. For 3, 4: scale 3, ssq 1; then t = 0.75,
        // ssq = 1.5625, scale 4, result 4 * 1.25 = 5.
        if (scale < a) {
            double t = scale / a;
            ssq = 1.0 + ssq * t * t;
            scale = a;
        } else {
            double t = a / scale;
            ssq += t * t;
        }
    }
    return scale * std::sqrt(ssq);
}

}  // namespace

double guardedNorm2(int n, const double* x)
{
    if (n <= 0) return 0.0;
    if (n == 1) return std::fabs(x[0]);
    double scale = 0.0;
    double ssq = 1.0;
    for (int k = 0; k < n; ++k) {
        double v = x[k];
        if (!std::isfinite(v)) return kNormOfNonFinite;
        if (v == 0.0) continue;
        double a = std::fabs(v);
        if (scale < a) {
            // The reciprocal rounds twice where stridedNorm divides once, so the two can differ in
            // the last bits.
            double t = scale * (1.0 / a);
            ssq = 1.0 + ssq * t * t;
            scale = a;
        } else {
            double t = a * (1.0 / scale);
            ssq += t * t;
        }
    }
    return scale * std::sqrt(ssq);
}

double guardedNorm2Strided(int n, const double* x, int incx) { return stridedNorm(n, x, incx); }

double guardedDnrm2(const int* n, const double* x, const int* incx)
{
    return stridedNorm(*n, x, *incx);
}
