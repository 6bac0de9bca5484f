// One evaluation of a 1-D and of a 2-D spline table, with inputs that move
// slowly (the usual case: the hint holds) and that jump across the table,
// and their linear counterparts for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tables/table_evaluation.h"
#include "tables/table_registry.h"

namespace {

struct Tables {
    std::vector<double> line, grid;
    double spline1D, linear1D, spline2D, linear2D;

    Tables()
    {
        // 20 rows of y = sin(x) on an uneven grid, and a 12 x 15 grid of
        // z = sin(x) cos(y), both stored row by row.
        for (int r = 0; r < 20; ++r) {
            const double x = 0.5 * r + 0.1 * std::sin(r);
            line.push_back(x);
            line.push_back(std::sin(x));
        }
        const int nx = 12, ny = 15;
        grid.assign((nx + 1) * (ny + 1), 0.0);
        for (int q = 1; q <= ny; ++q) grid[q] = 0.4 * q + 0.05 * std::cos(q);
        for (int r = 1; r <= nx; ++r) {
            grid[r * (ny + 1)] = 0.6 * r + 0.05 * std::sin(r);
            for (int q = 1; q <= ny; ++q)
                grid[r * (ny + 1) + q] = std::sin(grid[r * (ny + 1)]) * std::cos(grid[q]);
        }
        qrvTableReset();
        spline1D = qrvTableInit(Table1D, TableSpline, nullptr, nullptr, line.data(), 20, 2, 0);
        linear1D = qrvTableInit(Table1D, TableLinear, nullptr, nullptr, line.data(), 20, 2, 0);
        spline2D =
            qrvTableInit(Table2D, TableSpline, nullptr, nullptr, grid.data(), nx + 1, ny + 1, 0);
        linear2D =
            qrvTableInit(Table2D, TableLinear, nullptr, nullptr, grid.data(), nx + 1, ny + 1, 0);
    }
};

Tables& tables()
{
    static Tables t;
    return t;
}

// Inputs along a slow sweep (step 0.001 of the range) or a jumping one.
double input(long k, bool jumping, double lo, double hi)
{
    const double f = jumping ? std::fmod(k * 0.618033988749895, 1.0) : std::fmod(k * 0.001, 1.0);
    return lo + (hi - lo) * f;
}

void BM_Spline1D(benchmark::State& state)
{
    const Tables& t = tables();
    const bool jumping = state.range(0);
    long k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qrvTableValue1D(t.spline1D, 2, input(++k, jumping, -1, 11)));
}

void BM_Linear1D(benchmark::State& state)
{
    const Tables& t = tables();
    const bool jumping = state.range(0);
    long k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qrvTableValue1D(t.linear1D, 2, input(++k, jumping, -1, 11)));
}

void BM_Spline2D(benchmark::State& state)
{
    const Tables& t = tables();
    const bool jumping = state.range(0);
    long k = 0;
    for (auto _ : state) {
        ++k;
        benchmark::DoNotOptimize(qrvTableValue2D(t.spline2D, input(k, jumping, -0.5, 8.0),
                                                 input(k + 7, jumping, -0.5, 6.5)));
    }
}

void BM_Spline2DDerivative(benchmark::State& state)
{
    const Tables& t = tables();
    long k = 0;
    for (auto _ : state) {
        ++k;
        benchmark::DoNotOptimize(qrvTableDer2D(t.spline2D, input(k, false, -0.5, 8.0),
                                               input(k + 7, false, -0.5, 6.5), 1.0, 0.5));
    }
}

void BM_Linear2D(benchmark::State& state)
{
    const Tables& t = tables();
    const bool jumping = state.range(0);
    long k = 0;
    for (auto _ : state) {
        ++k;
        benchmark::DoNotOptimize(qrvTableValue2D(t.linear2D, input(k, jumping, -0.5, 8.0),
                                                 input(k + 7, jumping, -0.5, 6.5)));
    }
}

}  // namespace

BENCHMARK(BM_Spline1D)->ArgName("jumping")->Arg(0)->Arg(1);
BENCHMARK(BM_Linear1D)->ArgName("jumping")->Arg(0)->Arg(1);
BENCHMARK(BM_Spline2D)->ArgName("jumping")->Arg(0)->Arg(1);
BENCHMARK(BM_Spline2DDerivative);
BENCHMARK(BM_Linear2D)->ArgName("jumping")->Arg(0)->Arg(1);
BENCHMARK_MAIN();
