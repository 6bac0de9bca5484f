// Fixed-step integration: explicit Euler and classical Runge-Kutta.
//
// Major steps at start + k * h (computed afresh, never accumulated), at the
// input steps (a step is cut there) and at the stop time. Euler reports a
// one-stage method, so the block switches on its fixed-step event
// anticipation; Runge-Kutta reports four stages and the block does not.
#include <cmath>
#include <cstdio>

#include "simulation.h"

namespace {

// Stage counts the blocks see in the solver's second indicator.
constexpr int kEulerStages = 1;
constexpr int kRungeKuttaStages = 4;
// One line of the call trace.
constexpr int kTraceLength = 160;

bool blockFailed(const SimulatedSystem& system, double t, RunFailure& failure)
{
    failure.message = system.errorStatus() ? system.errorStatus() : "the block failed";
    failure.time = t;
    return false;
}

}  // namespace

bool runFixedStep(SimulatedSystem& system, const Options& o, const InputSchedule& schedule,
                  ResultsWriter& out, RunFailure& failure)
{
    const bool euler = o.solver == SolverKind::Euler;
    const SolverIndicators indicators = euler ? SolverIndicators{0, kEulerStages, "ode1"}
                                              : SolverIndicators{0, kRungeKuttaStages, "ode4"};
    const double h = o.stepSize;
    TimeGrid steps;
    // The command line has refused more steps than kMaxFixedSteps.
    if (!makeTimeGrid(o.startTime, h, o.stopTime, kMaxFixedSteps, steps)) {
        failure = {"too many steps: choose a larger step size", o.startTime};
        return false;
    }
    // Rows at every m-th step: the output interval must be a multiple of h.
    long every = 1;
    if (o.outputInterval > 0) {
        double ratio = o.outputInterval / h;
        // An interval longer than any run gives rows at the start and stop
        // only (and keeps lround in its range).
        every = ratio > static_cast<double>(kMaxFixedSteps) ? kMaxFixedSteps + 1 : std::lround(ratio);
        if (every < 1) every = 1;  // the command line checked the ratio
    }

    double t = o.startTime;
    if (!system.start(t, indicators)) return blockFailed(system, t, failure);
    system.setInputs(inputsAt(schedule, t));

    const std::size_t n = static_cast<std::size_t>(system.numStates());
    std::vector<double> x(n, 0.0), dx(n, 0.0), k2(n), k3(n), k4(n), stage(n), before;
    bool reset = false;
    if (!system.majorStep(t, x.data(), false, reset)) return blockFailed(system, t, failure);
    writeRow(out, t, system);

    long next = 1;  // index of the next step time
    long made = 0;
    char text[kTraceLength];
    while (t < o.stopTime) {
        if (stopRequested(t, out, failure)) return false;
        if (++made > o.maxSteps) {
            failure = {"more major steps than --max-steps allows", t};
            return false;
        }
        const double tGrid = gridTime(steps, next);
        const double tInput = nextInputTime(schedule, t);
        const double tNext = tInput < tGrid ? tInput : tGrid;
        // Far from zero a tiny step can round to no step at all; the run
        // would then repeat one instant with rows at the same time.
        if (!(tNext > t)) {
            failure = {"the step size is too small to advance the time here: choose a larger step "
                       "size",
                       t};
            return false;
        }
        const double step = tNext - t;

        if (!system.majorDerivatives(dx.data())) return blockFailed(system, t, failure);
        if (euler) {
            for (std::size_t i = 0; i < n; ++i) x[i] += step * dx[i];
        } else {
            const double half = 0.5 * step;
            for (std::size_t i = 0; i < n; ++i) stage[i] = x[i] + half * dx[i];
            if (!system.minorDerivatives(t + half, stage.data(), k2.data()))
                return blockFailed(system, t + half, failure);
            for (std::size_t i = 0; i < n; ++i) stage[i] = x[i] + half * k2[i];
            if (!system.minorDerivatives(t + half, stage.data(), k3.data()))
                return blockFailed(system, t + half, failure);
            for (std::size_t i = 0; i < n; ++i) stage[i] = x[i] + step * k3[i];
            if (!system.minorDerivatives(tNext, stage.data(), k4.data()))
                return blockFailed(system, tNext, failure);
            for (std::size_t i = 0; i < n; ++i)
                x[i] += step / 6.0 * (dx[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i])) {
                failure = {"a state is no longer finite: the step size is too large for the "
                           "block, or the block diverges",
                           tNext};
                return false;
            }
        }
        t = tNext;
        long index = -1;
        if (t == tGrid) index = next++;

        const bool inputEvent = t == tInput;
        if (inputEvent) {
            std::snprintf(text, sizeof text, "event t=%.17g input", t);
            system.trace(text);
            bool have = false;
            if (!system.rowBefore(t, x.data(), true, before, have))
                return blockFailed(system, t, failure);
            writeValues(out, t, before);
            system.setInputs(inputsAt(schedule, t));
        }
        if (!system.majorStep(t, x.data(), false, reset)) return blockFailed(system, t, failure);
        if (reset) {
            std::snprintf(text, sizeof text, "reset t=%.17g", t);
            system.trace(text);
        }
        if (inputEvent || (index >= 0 && (index % every == 0 || index == steps.count)))
            writeRow(out, t, system);
    }
    return true;
}
