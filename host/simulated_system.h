// What the integration loops drive: one block, or (later) several blocks
// wired together. The loops see one state vector, one vector of zero
// crossings and a results row; the system calls its blocks' methods in the
// host's order.
#pragma once

#include <string>
#include <vector>

// The host's solver as the blocks see it.
struct SolverIndicators {
    int variableStep;  // 0 for a fixed-step method
    int indicator;     // second indicator: stage count of a fixed-step method
    const char* name;
};

class SimulatedSystem {
public:
    virtual ~SimulatedSystem() = default;

    virtual int numStates() const = 0;
    virtual int numCrossings() const = 0;
    virtual int numInputs() const = 0;

    // Sample times and initial conditions at t0, with the solver indicators.
    virtual bool start(double t0, const SolverIndicators& solver) = 0;

    // The external inputs (values held until the next change).
    virtual void setInputs(const std::vector<double>& inputs) = 0;

    // A major step at t with states x: outputs (major), update, and with
    // `crossings` the zero crossings. The blocks may rewrite the states
    // (start values, restart): x is updated. `resetRequested` reports a
    // solver-reset request of any block.
    virtual bool majorStep(double t, double* x, bool crossings, bool& resetRequested) = 0;

    // Derivatives at the major step just made (fixed-step methods).
    virtual bool majorDerivatives(double* dx) = 0;

    // Minor steps: outputs, then derivatives or zero crossings.
    virtual bool minorOutputs(double t, const double* x) = 0;
    virtual bool minorDerivatives(double t, const double* x, double* dx) = 0;
    virtual bool minorCrossings(double t, const double* x, double* z) = 0;

    // The row (states x, then outputs) of a minor step at (t, x), as the row
    // "before" an event. When the outputs still describe that step nothing is
    // called; otherwise, with mayCall, the outputs are evaluated (minor).
    // `have` tells whether a row was formed; false only on a block error.
    virtual bool rowBefore(double t, const double* x, bool mayCall, std::vector<double>& values,
                           bool& have) = 0;

    // Zero crossings of the last major step.
    virtual const std::vector<double>& lastCrossings() const = 0;

    // The time of the next time event announced by the blocks, from the
    // last zero-crossing entry of the last major step: the distance
    // nextTimeEvent - t that the block reports, and the time t it refers to.
    virtual bool pendingTimeEvent(double& distance, double& at) const = 0;

    virtual void terminate() = 0;

    // The error status that ended the run, or null.
    virtual const char* errorStatus() const = 0;

    // Results: column names after "time", and the current row.
    virtual void columnNames(std::vector<std::string>& names) const = 0;
    virtual void currentRow(std::vector<double>& values) const = 0;

    // Free-form trace line (solver events), when tracing.
    virtual void trace(const char* text) const = 0;
};
