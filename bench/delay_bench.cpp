// One delay lookup and one store on a full ring of 1000 samples, as a model
// makes them at every evaluation: the store drops the oldest sample, the
// lookup starts where the last one ended. Beside them the same with a
// rejected trial step in between, a lookup jumping across the whole ring
// (the cost grows with the samples crossed), a derivative memory and a
// call-order delay.
#include <benchmark/benchmark.h>

#include "tables/call_order_delays.h"
#include "tables/delay_buffers.h"
#include "tables/derivative_memories.h"
#include "tables/table_lifecycle.h"

namespace {

constexpr double kStep = 1e-3;
constexpr double kDelay = 0.5;  // 500 samples back in a ring of 1000

// A delay whose ring of 1000 is full, the newest sample at *t.
double fullRing(double* t)
{
    delayFreeAll();
    double id = delayInit(kDelay, 1000.0, 0.0, 0.0);
    for (int k = 1; k <= 1500; ++k) {
        *t = k * kStep;
        delayBlock(id, kDelay, *t, *t);
    }
    return id;
}

void BM_DelayStore(benchmark::State& state)
{
    double t = 0.0, id = fullRing(&t);
    for (auto _ : state) {
        t += kStep;
        double u = t;
        benchmark::DoNotOptimize(delayStore(&id, &t, &u));
    }
    delayFreeAll();
}
BENCHMARK(BM_DelayStore);

void BM_DelayLookup(benchmark::State& state)
{
    // Lookups a little after the last, as the minor steps of an integrator.
    double t = 0.0, id = fullRing(&t), d = kDelay;
    double last = t;
    int k = 0;
    for (auto _ : state) {
        double at = last - 0.3 + 0.0001 * (k++ % 1000);
        benchmark::DoNotOptimize(delayLookup(&id, &d, &at));
    }
    delayFreeAll();
}
BENCHMARK(BM_DelayLookup);

void BM_DelayStoreAndLookup(benchmark::State& state)
{
    double t = 0.0, id = fullRing(&t);
    for (auto _ : state) {
        t += kStep;
        benchmark::DoNotOptimize(delayBlock(id, kDelay, t, t));
    }
    delayFreeAll();
}
BENCHMARK(BM_DelayStoreAndLookup);

void BM_DelayRejectedStepThenStore(benchmark::State& state)
{
    double t = 0.0, id = fullRing(&t);
    for (auto _ : state) {
        delayBlock(id, kDelay, t + 1.5 * kStep, t);  // the trial, dropped by the next store
        t += kStep;
        benchmark::DoNotOptimize(delayBlock(id, kDelay, t, t));
    }
    delayFreeAll();
}
BENCHMARK(BM_DelayRejectedStepThenStore);

void BM_DelayLookupAcrossTheRing(benchmark::State& state)
{
    double t = 0.0, id = fullRing(&t);
    double oldest = t - 0.999 + kStep / 2, newest = t - kStep / 2, d = 0.0;
    int k = 0;
    for (auto _ : state) {
        double at = (k++ & 1) ? oldest : newest;
        benchmark::DoNotOptimize(delayLookup(&id, &d, &at));
    }
    delayFreeAll();
}
BENCHMARK(BM_DelayLookupAcrossTheRing);

void BM_DerivativeBlock(benchmark::State& state)
{
    delayFreeAll();
    double id = derivativeInit(0.0, 0.0), t = 0.0;
    for (auto _ : state) {
        t += kStep;
        benchmark::DoNotOptimize(derivativeBlock(id, t, t * t));
    }
    delayFreeAll();
}
BENCHMARK(BM_DerivativeBlock);

void BM_CallOrderDelay(benchmark::State& state)
{
    delayFreeByOrder();
    delayAllocByOrder(kDelay, 1000.0, 0.0);
    delayNewPass();
    double t = 0.0;
    for (int k = 1; k <= 1500; ++k) {
        t = k * kStep;
        delayByOrder(kDelay, t, t, 1000.0);
    }
    for (auto _ : state) {
        t += kStep;
        benchmark::DoNotOptimize(delayByOrder(kDelay, t, t, 1000.0));
    }
    delayFreeByOrder();
}
BENCHMARK(BM_CallOrderDelay);

}  // namespace

BENCHMARK_MAIN();
