// One solve of the 18-unknown network system from a near and from a far
// start: the run-time's solver against MINPACK's hybrj (cminpack) on the same
// functions, and against the floor of one residual + Jacobian evaluation and
// one LU solve.
#include <benchmark/benchmark.h>
#include <cminpack.h>

#include <cstring>

#include "network_fixture.h"
#include "solvers/nonlinear_solver.h"

// LAPACK's Fortran entry: every argument goes by pointer and matrices are stored by columns. It
// overwrites a with the LU factors and b with the solution.
extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace {

constexpr int N = kNetworkUnknowns;

// Wraps the array so that a start can be returned by value and kept in a static.
struct Start {
    double x[N];
};

// Solves from the flat start and then moves off the solution, so the near start follows the
// equations if they change.
Start nearStart()
{
    // A solved point moved by 1e-3: the usual start from extrapolated values.
    Start s;
    networkFlatStart(s.x);
    double f[N], J[N * N], work[kNetworkWork];
    int iwork[kNetworkIntState] = {}, rc[1] = {}, jc[1] = {}, info = 0, ierr = 0;
    networkEval(s.x, f, J);
    // The solver works by reverse communication: it returns with a request, the caller evaluates
    // at s.x and calls again. Request 2 wants the Jacobian too, other nonzero values the residuals
    // alone, and 0 ends the loop. f and J are filled before the first call.
    int request = nlStartWithJacobian;
    while (request != 0 && !ierr) {
        nlSolveSystem(&request, 1, N, s.x, f, J, 1e-5, 5e-11, &info, work, kNetworkWork, iwork, 0,
                      1, 0.0, rc, jc, 1, kNetworkNames, kNetworkNominal, &ierr);
        if (request) networkEval(s.x, f, request == 2 ? J : nullptr);
    }
    // The shift repeats as -1e-3, 0, +1e-3 for i = 0, 1, 2, so one unknown in three stays at its
    // solved value.
    for (int i = 0; i < N; ++i) s.x[i] += 1e-3 * ((i % 3) - 1);
    return s;
}

Start farStart()
{
    Start s;
    networkFarStart(s.x);
    return s;
}

// Both starts are built on the first call, whichever is asked for. The benchmarks call this ahead
// of their timed loops, so the solve in nearStart is not measured.
const Start& startFor(int which)
{
    static const Start near = nearStart();
    static const Start far = farStart();
    return which == 0 ? near : far;
}

// Each iteration is a complete solve, including the first residual and Jacobian evaluation. rc and
// jc are set to zero once, outside the loop, and divided by the number of solves at the end.
void BM_PlovixSolve(benchmark::State& state, int which)
{
    const Start& start = startFor(which);
    static double x[N], f[N], J[N * N], work[kNetworkWork];
    static int iwork[kNetworkIntState];
    int rc[1] = {0}, jc[1] = {0};
    long solves = 0, failures = 0;
    for (auto _ : state) {
        std::memcpy(x, start.x, sizeof x);
        networkEval(x, f, J);
        int request = nlStartWithJacobian, info = 0, ierr = 0;
        while (request != 0 && !ierr) {
            nlSolveSystem(&request, 1, N, x, f, J, 1e-5, 5e-11, &info, work, kNetworkWork, iwork,
                          0, 1, 0.0, rc, jc, 1, kNetworkNames, kNetworkNominal, &ierr);
            if (request) networkEval(x, f, request == 2 ? J : nullptr);
        }
        // A solve that ends with ierr set also leaves the inner loop; it is judged by info like
        // the others, where anything but 1 counts as a failure.
        if (info != 1) ++failures;
        ++solves;
        benchmark::DoNotOptimize(x);
    }
    state.counters["residuals/solve"] = static_cast<double>(rc[0]) / solves;
    state.counters["jacobians/solve"] = static_cast<double>(jc[0]) / solves;
    state.counters["failures"] = static_cast<double>(failures);
}

struct HybrjCounts {
    long residuals, jacobians;
};

// Counts the calls by kind itself, through the pointer hybrj passes along, so the totals cover all
// solves of a run while nfev and njev start again with each one.
int hybrjNetwork(void* p, int n, const double* x, double* fvec, double* fjac, int ldfjac,
                 int iflag)
{
    HybrjCounts* counts = static_cast<HybrjCounts*>(p);
    if (iflag == 1) {
        networkEval(x, fvec, nullptr);
        ++counts->residuals;
    } else if (iflag == 2) {
        // Residuals of a Jacobian request land in a local array, since MINPACK forbids changing
        // fvec then.
        double f[N];
        static double Jtmp[N * N];
        networkEval(x, f, ldfjac == n ? fjac : Jtmp);
        ++counts->jacobians;
    }
    return 0;
}

void BM_HybrjSolve(benchmark::State& state, int which)
{
    const Start& start = startFor(which);
    static double x[N], f[N], fjac[N * N], diag[N], r[N * (N + 1) / 2], qtf[N], wa1[N], wa2[N],
        wa3[N], wa4[N];
    HybrjCounts counts{0, 0};
    long solves = 0, failures = 0;
    for (auto _ : state) {
        std::memcpy(x, start.x, sizeof x);
        int nfev = 0, njev = 0;
        // Mode 2 takes the scaling from the caller, so diag must be filled before the call.
        for (double& d : diag) d = 1.0;
        // hybrj1's settings: diag 1 (mode 2), factor 100; xtol 1e-10.
        int info = __cminpack_func__(hybrj)(hybrjNetwork, &counts, N, x, f, fjac, N, 1e-10,
                                            100 * (N + 1), diag, 2, 100.0, 0, &nfev, &njev, r,
                                            N * (N + 1) / 2, qtf, wa1, wa2, wa3, wa4);
        if (info != 1) ++failures;
        ++solves;
        benchmark::DoNotOptimize(x);
    }
    state.counters["residuals/solve"] = static_cast<double>(counts.residuals) / solves;
    state.counters["jacobians/solve"] = static_cast<double>(counts.jacobians) / solves;
    state.counters["failures"] = static_cast<double>(failures);
}

// The work of one Newton step from the near start. dgesv destroys J and f, so both are evaluated
// afresh in each iteration.
void BM_FloorEvaluationAndLu(benchmark::State& state)
{
    const Start& start = startFor(0);
    static double x[N], f[N], J[N * N];
    static int ipiv[N];
    const int n = N, one = 1;
    for (auto _ : state) {
        std::memcpy(x, start.x, sizeof x);
        networkEval(x, f, J);
        int info = 0;
        dgesv_(&n, &one, J, &n, ipiv, f, &n, &info);
        benchmark::DoNotOptimize(f);
    }
}

BENCHMARK_CAPTURE(BM_PlovixSolve, near, 0);
BENCHMARK_CAPTURE(BM_PlovixSolve, far, 1);
BENCHMARK_CAPTURE(BM_HybrjSolve, near, 0);
BENCHMARK_CAPTURE(BM_HybrjSolve, far, 1);
BENCHMARK(BM_FloorEvaluationAndLu);

}  // namespace

BENCHMARK_MAIN();
