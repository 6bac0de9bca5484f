// The integration loops: fixed-step Euler and classical Runge-Kutta, and
// variable-step BDF (SUNDIALS CVODE) with zero-crossing location.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "results.h"
#include "simulated_system.h"

// Piecewise-constant external inputs: start values and steps.
struct InputSchedule {
    std::vector<double> initial;
    std::vector<InputStep> steps;  // sorted by time, stable
};

// Sorts the steps; steps at the start time become start values.
InputSchedule makeInputSchedule(int numInputs, const Options& options);
// The first step time after t, or +infinity.
double nextInputTime(const InputSchedule& schedule, double t);
// The input values in force from time t on (steps at t applied).
std::vector<double> inputsAt(const InputSchedule& schedule, double t);

// Output times: start + n * interval for n < count, then the stop time;
// computed afresh for each n, never accumulated.
struct TimeGrid {
    double start;
    double interval;
    double stop;
    long count;  // index of the stop time
};

// False when the grid would have more than `limit` points.
bool makeTimeGrid(double start, double interval, double stop, long limit, TimeGrid& grid);
double gridTime(const TimeGrid& grid, long n);

struct RunFailure {
    std::string message;         // one line
    double time = 0.0;
    int stopSignal = 0;          // the signal that stopped the run, or 0
    bool resultsFailed = false;  // a write of the results failed (out says why)
};

// True when a stop signal came (stop_signals.h) or a write of the results
// failed: the loops call it between major steps, and the run ends at t with
// the reason in failure.
bool stopRequested(double t, const ResultsWriter& out, RunFailure& failure);

// Runs the system from the start to the stop time, writing rows to out.
// Returns false with the reason of the failure, or the stop signal; rows
// written until then stay.
bool runFixedStep(SimulatedSystem& system, const Options& options, const InputSchedule& inputs,
                  ResultsWriter& out, RunFailure& failure);
bool runVariableStep(SimulatedSystem& system, const Options& options,
                     const InputSchedule& inputs, ResultsWriter& out, RunFailure& failure);
