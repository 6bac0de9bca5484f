// Temporary stand-ins of run-time routines not yet in the run-time.
#include <cmath>

#include "block_types.h"
#include "console.h"
#include "guarded_arithmetic.h"
#include "relations.h"
#include "temp_pools.h"

void evaluateRelation(const char*, const char*, int* result, double* offset,
                      double* signedEpsilon, double eps, double value, int initial, int,
                      int* changed, int lessThan, int negate, int evaluatedBefore,
                      double maximumEpsilon, int allowIncrease)
{
    // The stored offset counts only when the relation was evaluated before; otherwise the raw
    // value decides.
    const double v = evaluatedBefore ? value - *offset : value;
    int b = lessThan ? (v < 0) : (v > 0);
    // Taken before negate, so the offset's sign follows the raw comparison. Example: value > 0
    // true gives flip 1 and -eps, so the test holds until value falls to -eps.
    const int flip = b != lessThan;
    *signedEpsilon = flip ? -eps : eps;
    if (negate) b = !b;
    // An initial evaluation sets the offset afresh even if the result is the same, but does not
    // report a change.
    if (*result != b || initial) {
        if (!initial) *changed = 1;
        // Repeated flips near zero widen the band tenfold, up to maximumEpsilon: eps 0.001, offset
        // 0.001 and maximum 0.1 give 0.01, then 0.1.
        if (evaluatedBefore && std::fabs(value) < maximumEpsilon && allowIncrease) {
            double e = std::fmin(std::fmax(eps, maximumEpsilon), std::fmax(eps, 10 * std::fabs(*offset)));
            *offset = flip ? -e : e;
        } else if (evaluatedBefore) {
            // Without widening, the band keeps its size, at least eps, and only its sign follows
            // the new result.
            double m = std::fmax(std::fabs(*offset), eps);
            *offset = flip ? -m : m;
        } else {
            *offset = std::fabs(value) < 100 * eps ? *signedEpsilon : *signedEpsilon * 1e-6;
        }
    } else if (!evaluatedBefore) {
        // Between the two limits neither branch applies and the old offset stays.
        if (std::fabs(value) < eps)
            *offset = *signedEpsilon;
        else if (std::fabs(value) > maximumEpsilon && std::fabs(value) > 100 * eps)
            *offset = *signedEpsilon * 1e-6;
    }
    *result = b;
}

// Zero, negative and NaN arguments all fail the comparison and give 0.
double safeSqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

double printVariable(const char* name, double value, double time)
{
    printModelTextFormatted("  Variable %s = %g at time %g\n", name, value, time);
    return 1.0;
}

int tempPoolsResetCount = 0;
void tempPoolsReset() { ++tempPoolsResetCount; }
