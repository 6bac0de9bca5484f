// One 18 × 18 solve: linSysSolve against LAPACK's drivers on the same matrix,
// the Jacobian of the 18-unknown network system at its flat start.
//   - regular path (LU, condition estimate, back-substitution, checks) against
//     dgesv (LU and back-substitution), and against the same LAPACK calls made
//     directly (norm, LU, DGECON, back-substitution): the condition estimate
//     alone costs more than dgesv, so that is the floor of this path;
//   - a solve from cached factors (back-substitution only);
//   - the rank-revealing path forced, against dgelsx with the same tolerance.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "network_fixture.h"
#include "solvers/lapack_routines.h"
#include "solvers/linear_solver.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgelsx_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, int* jpvt, const double* rcond, int* rank, double* work, int* info);
}

namespace {

constexpr int N = kNetworkUnknowns;

struct System {
    double a[N * N];
    double b[N];
    System()
    {
        double x[N];
        networkFlatStart(x);
        networkEval(x, b, a);
    }
};

const System& theSystem()
{
    static const System s;
    return s;
}

void solveWith(benchmark::State& st, int flags, bool keepFactors)
{
    const System& s = theSystem();
    double x[N], work[N * (N + 6)];
    int iwork[2 * N + 1], state = 0, ierr = 0;
    int system = 1, n = N, warnSwitch = 0, warnLevel = 0;
    double time = 0.0;
    std::memcpy(x, s.b, sizeof x);
    linSysSolve(&system, &flags, s.a, &n, &n, x, &time, &warnSwitch, &warnLevel, work, iwork,
                &state, nullptr, &ierr);
    // The benchmark is only meaningful on the path it names.
    if (ierr != 0 || (state & linSysFactorMask) != (flags & linSysForceQr ? 2 : 1)) std::abort();
    for (auto _ : st) {
        if (!keepFactors) state = 0;
        std::memcpy(x, s.b, sizeof x);
        linSysSolve(&system, &flags, s.a, &n, &n, x, &time, &warnSwitch, &warnLevel, work, iwork,
                    &state, nullptr, &ierr);
        benchmark::DoNotOptimize(x);
    }
}

void BM_LinSysSolveRegular(benchmark::State& st) { solveWith(st, 0, false); }
void BM_LinSysSolveCachedFactors(benchmark::State& st) { solveWith(st, 0, true); }
void BM_LinSysSolveForcedQr(benchmark::State& st) { solveWith(st, linSysForceQr, false); }

void BM_Dgesv(benchmark::State& st)
{
    const System& s = theSystem();
    double f[N * N], x[N];
    int ipiv[N], n = N, one = 1, info = 0;
    for (auto _ : st) {
        std::memcpy(f, s.a, sizeof f);
        std::memcpy(x, s.b, sizeof x);
        dgesv_(&n, &one, f, &n, ipiv, x, &n, &info);
        benchmark::DoNotOptimize(x);
    }
}

void BM_LapackLuWithConditionEstimate(benchmark::State& st)
{
    const System& s = theSystem();
    double f[N * N], x[N], work[4 * N], rcond = 0.0;
    int ipiv[N], iwork[N], n = N, one = 1, info = 0;
    for (auto _ : st) {
        std::memcpy(f, s.a, sizeof f);
        std::memcpy(x, s.b, sizeof x);
        double anorm = dlange_("1", &n, &n, f, &n, work, 1);
        dgetrf_(&n, &n, f, &n, ipiv, &info);
        dgecon_("1", &n, f, &n, &anorm, &rcond, work, iwork, &info, 1);
        dgetrs_("N", &n, &one, f, &n, ipiv, x, &n, &info, 1);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(rcond);
    }
}

void BM_Dgelsx(benchmark::State& st)
{
    const System& s = theSystem();
    double f[N * N], x[N], work[4 * N];
    int jpvt[N], n = N, one = 1, rank = 0, info = 0;
    const double rcond = 2.220446049250313e-09;
    for (auto _ : st) {
        std::memcpy(f, s.a, sizeof f);
        std::memcpy(x, s.b, sizeof x);
        std::memset(jpvt, 0, sizeof jpvt);
        dgelsx_(&n, &n, &one, f, &n, x, &n, jpvt, &rcond, &rank, work, &info);
        benchmark::DoNotOptimize(x);
    }
}

}  // namespace

BENCHMARK(BM_LinSysSolveRegular);
BENCHMARK(BM_Dgesv);
BENCHMARK(BM_LapackLuWithConditionEstimate);
BENCHMARK(BM_LinSysSolveCachedFactors);
BENCHMARK(BM_LinSysSolveForcedQr);
BENCHMARK(BM_Dgelsx);
BENCHMARK_MAIN();
