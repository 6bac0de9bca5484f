// The whole model's network: one warm NetworkSystem solve (with and without
// extrapolated start values) against cminpack's hybrj on the same residuals
// and Jacobian, and the cost of a block call by demand level.
#include <benchmark/benchmark.h>
#include <cminpack.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/block_state.h"
#include "core/block_types.h"
#include "block/event_driver.h"
#include "block/model_binding.h"
#include "network_equations.h"
#include "network_system.h"
#include "solvers/nonlinear_solver.h"
#include "whole_call.h"
#include "whole_memory.h"
#include "whole_slots.h"

namespace {

using namespace whole;

// The model's vectors, driven through the event driver.
struct Model {
    // Every vector is sized once here and keeps its length, so the pointers that drive() and
    // call() hand out stay valid for as long as the Model lives.
    std::vector<double> x = std::vector<double>(NumStates, 0.0);
    std::vector<double> u = std::vector<double>(NumInputs, 0.0);
    std::vector<double> p = std::vector<double>(NumParameters, 0.0);
    std::vector<double> dx = std::vector<double>(NumStates, 0.0);
    std::vector<double> y = std::vector<double>(NumOutputs, 0.0);
    std::vector<double> w = std::vector<double>(NumAuxiliaries, 0.0);
    std::vector<double> z = std::vector<double>(2 * NumRelations, 0.0);
    std::vector<double> user = std::vector<double>(NumInputs + 7, 0.0);
    // Filler targets for five driver arguments whose values the benchmarks here do not read.
    double spare[5] = {};
    int demand = 0, levelDone = 0, errorCode = 0;
    double time = 0.0;

    // Fills states and parameters from the model's own defaults, then sets three inputs to 1.
    // Every other input keeps the 0 it was constructed with.
    Model()
    {
        kxModelBinding.getModelDefaults(x.data(), p.data(), nullptr);
        for (int k = 1; k <= 3; ++k) u[U::TapVref(k)] = 1.0;  // shunts off: U 0..2 stay 0
    }
    // Makes one call at the given demand level and time. levelDone and errorCode are cleared
    // first, so the returned code belongs to this call and not to an earlier one.
    int drive(int level, double t)
    {
        demand = level;
        time = t;
        levelDone = 0;
        errorCode = 0;
        eventDriver(&demand, &levelDone, &time, x.data(), &spare[0], u.data(), p.data(), &spare[1],
                    &spare[2], dx.data(), y.data(), w.data(), z.data(), user.data(), &spare[3],
                    &spare[4], &errorCode);
        return errorCode;
    }
    // The result holds pointers into this Model, not copies: a solve made through it reads and
    // writes the same vectors as drive(), and the Model must outlive it.
    WholeCall call()
    {
        return {&demand,   &levelDone, &time,    x.data(), u.data(),  p.data(),
                dx.data(), y.data(),   w.data(), z.data(), &errorCode};
    }
};

// The "shunts off" case run to t = 20 s with major steps of 1 s, so that the
// history holds two solutions and the loads are recovering.
Model& warmModel()
{
    // The lambda runs on the first call; later calls return the same Model. The benchmarks
    // therefore share its vectors, and whatever one leaves in w is there when the next one starts.
    static Model* m = [] {
        static Model model;
        kxModelBinding.resetModelMemory();
        extrapolateStartValues = 1;
        maxEventIterations = 25;
        model.drive(DemandInitial, 0.0);
        // Explicit Euler with a step of 1. For s = 1 the derivatives are taken at t = 0, the
        // states advance by 1 * dx, and the event call at t = 1 closes the step. The last pass
        // closes at t = 20.
        for (int s = 1; s <= 20; ++s) {
            model.drive(DemandDerivatives, s - 1.0);
            for (int i = 0; i < NumStates; ++i) model.x[i] += model.dx[i];
            model.drive(DemandEvent, s);
        }
        // The states half a step on: the point of a minor step.
        model.drive(DemandDerivatives, 20.0);
        // Adds half of the derivatives just taken at t = 20, which puts the states at t = 20.5.
        // The solve benchmarks set currentTime to the same 20.5, so time and states agree.
        for (int i = 0; i < NumStates; ++i) model.x[i] += 0.5 * model.dx[i];
        return &model;
    }();
    return *m;
}

// Calls solveNetworkSystem directly, without the event driver, so the time and the failure flag
// that the solve works with are set by hand here. The network's counters run on across benchmarks,
// hence the differences from the values saved at the start.
void BM_NetworkSolve(benchmark::State& state)
{
    Model& m = warmModel();
    extrapolateStartValues = static_cast<int>(state.range(0));
    currentTime = 20.5;
    const WholeCall call = m.call();
    const int residualsBefore = network.residualCounts[0], jacobiansBefore = network.jacobianCounts[0];
    long solves = 0;
    std::vector<int> residuals;
    for (auto _ : state) {
        const int before = network.residualCounts[0];
        // Cleared before each solve, so the "failed" counter reports the last solve and is not a
        // sum over the run.
        solverFailure = 0;
        solveNetworkSystem(call);
        residuals.push_back(network.residualCounts[0] - before);
        ++solves;
    }
    std::sort(residuals.begin(), residuals.end());
    state.counters["residuals/solve"] = double(network.residualCounts[0] - residualsBefore) / solves;
    // The element at half the length of the sorted list: for 5 solves index 2, the middle one; for
    // 4 solves also index 2, the upper of the two middle ones.
    state.counters["residuals median"] = residuals[residuals.size() / 2];
    state.counters["jacobians/solve"] = double(network.jacobianCounts[0] - jacobiansBefore) / solves;
    state.counters["failed"] = solverFailure;
    // Puts back the setting warmModel() chose, so that benchmarks run later do not inherit this
    // one's argument.
    extrapolateStartValues = 1;
}
BENCHMARK(BM_NetworkSolve)->Arg(1)->Arg(0)->ArgName("extrapolated");

// hybrj from the same start on the same functions.
struct HybrjData {
    Model* model;
    int evaluations;
};

// Callback for hybrj, which asks for residuals with flag 1 and for the Jacobian with flag 2. The
// trial point has to be scattered into its slots of w first, because evaluateNetwork takes the
// unknowns from there.
int hybrjFunction(void* data, int n, const double* x, double* f, double* jacobian, int ldfjac,
                  int flag)
{
    HybrjData* d = static_cast<HybrjData*>(data);
    Model& m = *d->model;
    for (int i = 0; i < n; ++i) m.w[NetworkUnknownSlots[i]] = x[i];
    static double scratchF[networkSize], scratchJ[networkSize * networkSize];
    if (flag == 1) {
        ++d->evaluations;
        evaluateNetwork(m.p.data(), m.u.data(), m.x.data(), m.w.data(), f, nullptr);
    } else {
        // The residuals of a Jacobian request go to scratch: MINPACK requires that f stays
        // unaltered on such a call.
        evaluateNetwork(m.p.data(), m.u.data(), m.x.data(), m.w.data(), scratchF, scratchJ);
        // Both matrices are stored by columns but may differ in leading dimension, so the copy
        // goes element by element.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) jacobian[i + ldfjac * j] = scratchJ[i + networkSize * j];
    }
    return 0;
}

void BM_HybrjSolve(benchmark::State& state)
{
    Model& m = warmModel();
    extrapolateStartValues = static_cast<int>(state.range(0));
    currentTime = 20.5;
    double start[networkSize];
    networkStartValues(m.w.data());
    // networkStartValues leaves the start in network.x. It is taken once, ahead of the timed loop,
    // so every solve begins at the same point although the callback keeps changing w.
    std::memcpy(start, network.x, sizeof start);
    HybrjData data = {&m, 0};
    double x[networkSize], f[networkSize], fjac[networkSize * networkSize], diag[networkSize];
    double r[networkSize * (networkSize + 1) / 2], qtf[networkSize];
    double wa1[networkSize], wa2[networkSize], wa3[networkSize], wa4[networkSize];
    int nfev = 0, njev = 0;
    long solves = 0, failures = 0, evaluations = 0;
    std::vector<int> perSolve;
    for (auto _ : state) {
        std::memcpy(x, start, sizeof x);
        data.evaluations = 0;
        // In mode 1 hybrj scales the variables itself and fills diag. With nprint 0 it makes no
        // printing calls, so the callback sees no flags besides 1 and 2. An info of 1 means that
        // the tolerance on x was met.
        const int info = hybrj(hybrjFunction, &data, networkSize, x, f, fjac, networkSize, 1e-5,
                               1900, diag, 1, 100.0, 0, &nfev, &njev, r,
                               networkSize * (networkSize + 1) / 2, qtf, wa1, wa2, wa3, wa4);
        if (info != 1) ++failures;
        evaluations += nfev;
        perSolve.push_back(nfev);
        ++solves;
    }
    std::sort(perSolve.begin(), perSolve.end());
    state.counters["residuals/solve"] = double(evaluations) / solves;
    state.counters["residuals median"] = perSolve[perSolve.size() / 2];
    state.counters["failures"] = failures;
    extrapolateStartValues = 1;
}
BENCHMARK(BM_HybrjSolve)->Arg(1)->Arg(0)->ArgName("extrapolated");

// The cost of a single evaluation at the point w holds, to set against the solve times. Argument 0
// passes a null Jacobian, argument 1 a real buffer.
void BM_Evaluation(benchmark::State& state)
{
    Model& m = warmModel();
    double f[networkSize], jacobian[networkSize * networkSize];
    for (auto _ : state) {
        evaluateNetwork(m.p.data(), m.u.data(), m.x.data(), m.w.data(), f,
                        state.range(0) ? jacobian : nullptr);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Evaluation)->Arg(0)->Arg(1)->ArgName("jacobian");

// One block call through the event driver, by demand level, at a time just
// after the last major step.
void BM_BlockCall(benchmark::State& state)
{
    // Time and level are the same in each iteration, so this measures a repeated call at one
    // instant, not a simulation moving forward.
    Model& m = warmModel();
    const int level = static_cast<int>(state.range(0));
    const int before = network.residualCounts[0];
    long calls = 0;
    for (auto _ : state) {
        m.drive(level, 20.25);
        ++calls;
    }
    state.counters["residuals/call"] = double(network.residualCounts[0] - before) / calls;
    state.counters["failed"] = m.errorCode;
}
BENCHMARK(BM_BlockCall)
    ->Arg(DemandOutputs)
    ->Arg(DemandDerivatives)
    ->Arg(DemandCrossings)
    ->Arg(DemandEvent)
    ->ArgName("demand");

}  // namespace

BENCHMARK_MAIN();
