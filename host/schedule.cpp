// Input schedule and output grid.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation.h"

// Turns the options' input values and steps into start values plus later changes in time order,
// and lays out the output times. Steps at or before the start time are folded into the start
// values, so the lookups see just the later ones and rely on their order. An input without a value
// starts at 0; indices must already be below numInputs.
InputSchedule makeInputSchedule(int numInputs, const Options& options)
{
    InputSchedule s;
    s.initial.assign(static_cast<std::size_t>(numInputs), 0.0);
    for (const IndexedValue& v : options.initialInputs)
        s.initial[static_cast<std::size_t>(v.index)] = v.value;
    s.steps = options.inputSteps;
    // Stable, so of two steps of one input at the same time the one given last wins.
    std::stable_sort(s.steps.begin(), s.steps.end(),
                     [](const InputStep& a, const InputStep& b) { return a.time < b.time; });
    std::vector<InputStep> later;
    for (const InputStep& step : s.steps) {
        if (step.time <= options.startTime) s.initial[static_cast<std::size_t>(step.index)] = step.value;
        else later.push_back(step);
    }
    s.steps = later;
    return s;
}

double nextInputTime(const InputSchedule& schedule, double t)
{
    for (const InputStep& step : schedule.steps)
        if (step.time > t) return step.time;
    return std::numeric_limits<double>::infinity();
}

std::vector<double> inputsAt(const InputSchedule& schedule, double t)
{
    std::vector<double> u = schedule.initial;
    for (const InputStep& step : schedule.steps) {
        if (step.time > t) break;
        u[static_cast<std::size_t>(step.index)] = step.value;
    }
    return u;
}

bool makeTimeGrid(double start, double interval, double stop, long limit, TimeGrid& grid)
{
    grid = {start, interval, stop, 0};
    double span = (stop - start) / interval;
    // Negated so that a NaN span (0 / 0) is refused too.
    if (!(span < static_cast<double>(limit))) return false;
    // The last point before the stop time lies clearly before it; a point
    // within a millionth of an interval of the stop time is the stop time.
    long n = static_cast<long>(std::floor(span)) + 2;
    // From 0 to 1 by 0.1, n falls from 12 to 10: point 9 is 0.9 and index 10 is the stop time.
    const double margin = 1e-6 * interval;
    while (n > 0 && !(start + static_cast<double>(n - 1) * interval < stop - margin)) --n;
    grid.count = n;
    return true;
}

double gridTime(const TimeGrid& grid, long n)
{
    return n >= grid.count ? grid.stop : grid.start + static_cast<double>(n) * grid.interval;
}
