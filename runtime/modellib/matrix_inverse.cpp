// Matrix inverse: one linear solve per row of the result. The solver reads
// the row-major elements column by column, that is it sees the transpose, so
// its solution for the j-th unit vector is row j of the inverse.
#include "matrix_inverse.h"

#include <cstdint>

#include "core/block_state.h"
#include "core/console.h"
#include "real_array.h"
#include "solvers/linear_solver.h"
#include "temp_pools.h"

namespace {

// A pool request that cannot be met: held at the int32 limit, so the
// allocator reports the exhausted pool instead of wrapping around.
std::int32_t poolCount(long long count)
{
    return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

}  // namespace

RealArray realArrayInverse(RealArray a)
{
    if (a.ndims != 2 || a.dims[0] != a.dims[1])
        errorTrap("Matrix inverse requires a square matrix.");

    // The result first, so that it survives the release of the workspaces.
    RealArray r = realArrayCreateLike(a);
    int n = a.dims[0];
    if (n == 0) return r;

    TempPoolState saved = tempPoolMark();
    const long long ln = n;
    double* work = tempAllocReal(poolCount(ln * ln + 6 * ln + 4));
    int* iwork = tempAllocInteger(poolCount(2 * ln + 1));

    // Factorise once (the state word persists over the rows), with the QR
    // path forced and equilibration; no warning, and the error flag is the
    // solver's own business: its report is the only output.
    const int systemNumber = 0;
    const int flags = linSysForceQr | linSysEquilibrate;
    const int warnSwitch = 0;
    const int warnLevel = 0;
    int state = linSysNoFactors;
    int ierr = 0;
    for (int j = 0; j < n; ++j) {
        double* row = r.data + static_cast<long long>(j) * n;
        for (int k = 0; k < n; ++k) row[k] = 0.0;
        row[j] = 1.0;
        linSysSolveNoNames(&systemNumber, &flags, a.data, &n, &n, row, &currentTime, &warnSwitch,
                           &warnLevel, work, iwork, &state, &ierr);
    }

    tempPoolRestore(saved);
    return r;
}
