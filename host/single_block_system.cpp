// One block simulated on its own.
#include "single_block_system.h"

#include <cstring>

// Drives one block through its record: each step puts time, step kind and states into the block,
// calls its methods in order and copies the results out. Major steps may change the caller's
// states and can keep the zero crossings for pendingTimeEvent; minor steps take the states as
// given. A false return means that the block's error status is set.
int SingleBlockSystem::numStates() const { return block_.record.sizes.numContinuousStates; }

int SingleBlockSystem::numCrossings() const
{
    return block_.record.sizes.numNonsampledZeroCrossings;
}

int SingleBlockSystem::numInputs() const { return block_.record.sizes.numInputs; }

// The status is not cleared beforehand, so an error left by an earlier call also gives false.
bool SingleBlockSystem::call(int method)
{
    callBlock(block_, method);
    return block_.record.errorStatus == nullptr;
}

void SingleBlockSystem::setStates(double t, const double* x, int major)
{
    HostBlock& r = block_.record;
    r.time = t;
    r.majorTimeStep = major;
    // Nothing to copy when x already is the block's own array.
    if (!block_.states.empty() && x != block_.states.data())
        std::memcpy(block_.states.data(), x, sizeof(double) * block_.states.size());
}

// Solver indicators and time are in the record before the first call, so both methods can read
// them.
bool SingleBlockSystem::start(double t0, const SolverIndicators& solver)
{
    HostBlock& r = block_.record;
    r.variableStepSolver = solver.variableStep;
    r.solverIndicator = solver.indicator;
    r.solverName = solver.name;
    r.time = t0;
    r.majorTimeStep = 1;
    if (!call(HostInitializeSampleTimes)) return false;
    return call(HostInitializeConditions);
}

// Surplus values on either side are ignored. The outputs were computed from the old inputs, so
// they are marked as out of date.
void SingleBlockSystem::setInputs(const std::vector<double>& inputs)
{
    std::size_t n = block_.inputs.size() < inputs.size() ? block_.inputs.size() : inputs.size();
    for (std::size_t i = 0; i < n; ++i) block_.inputs[i] = inputs[i];
    block_.outputsCurrent = false;
}

bool SingleBlockSystem::majorStep(double t, double* x, bool crossings, bool& resetRequested)
{
    HostBlock& r = block_.record;
    setStates(t, x, 1);
    resetRequested = false;
    // Cleared before and after each call, so that a request from either method is collected and
    // none carries over into a later step.
    r.solverResetRequest = 0;
    bool ok = call(HostOutputs);
    if (r.solverResetRequest) resetRequested = true;
    r.solverResetRequest = 0;
    if (ok) {
        ok = call(HostUpdate);
        if (r.solverResetRequest) resetRequested = true;
        r.solverResetRequest = 0;
    }
    // Copied back even after a failed call, since the block may have rewritten its states by then.
    if (!block_.states.empty())
        std::memcpy(x, block_.states.data(), sizeof(double) * block_.states.size());
    if (ok && crossings) {
        ok = call(HostZeroCrossings);
        // Without crossings the values of an earlier step stay, which is why their time is kept
        // with them.
        majorCrossings_ = block_.zeroCrossings;
        majorCrossingTime_ = t;
        haveMajorCrossings_ = ok;
    }
    return ok;
}

// Takes no time or states: it relies on those majorStep left in the block, so no minor step may
// come between.
bool SingleBlockSystem::majorDerivatives(double* dx)
{
    block_.record.majorTimeStep = 1;
    if (!call(HostDerivatives)) return false;
    if (!block_.derivatives.empty())
        std::memcpy(dx, block_.derivatives.data(), sizeof(double) * block_.derivatives.size());
    return true;
}

bool SingleBlockSystem::minorOutputs(double t, const double* x)
{
    setStates(t, x, 0);
    return call(HostOutputs);
}

bool SingleBlockSystem::minorDerivatives(double t, const double* x, double* dx)
{
    // Outputs come first, as they also put t and x into the block for the second call.
    if (!minorOutputs(t, x) || !call(HostDerivatives)) return false;
    if (!block_.derivatives.empty())
        std::memcpy(dx, block_.derivatives.data(), sizeof(double) * block_.derivatives.size());
    return true;
}

bool SingleBlockSystem::minorCrossings(double t, const double* x, double* z)
{
    if (!minorOutputs(t, x) || !call(HostZeroCrossings)) return false;
    std::memcpy(z, block_.zeroCrossings.data(), sizeof(double) * block_.zeroCrossings.size());
    return true;
}

bool SingleBlockSystem::rowBefore(double t, const double* x, bool mayCall,
                                  std::vector<double>& values, bool& have)
{
    have = false;
    std::size_t n = block_.states.size();
    // The states are compared bit by bit: 0.0 and -0.0 count as different, which costs at most
    // another evaluation of the outputs.
    bool current = outputsDescribe(block_, t) &&
                   (n == 0 || std::memcmp(block_.states.data(), x, sizeof(double) * n) == 0);
    if (!current) {
        // Not an error: the caller sees true with have still false, and values untouched.
        if (!mayCall) return true;
        if (!minorOutputs(t, x)) return false;
    }
    currentRow(values);
    have = true;
    return true;
}

bool SingleBlockSystem::pendingTimeEvent(double& distance, double& at) const
{
    if (!haveMajorCrossings_ || majorCrossings_.empty()) return false;
    // The last entry is the distance to the event: 0.25 kept at time 2 means an event at 2.25.
    distance = majorCrossings_.back();
    at = majorCrossingTime_;
    return true;
}

void SingleBlockSystem::terminate()
{
    // The block's error status does not stop the terminate call.
    const char* status = block_.record.errorStatus;
    block_.record.errorStatus = nullptr;
    callBlock(block_, HostTerminate);
    // The error that ended the run wins over one from terminate, which stays only if there was
    // none before.
    if (status) block_.record.errorStatus = status;
}

// The order must match currentRow: two states and one output give x[0], x[1], y[0].
void SingleBlockSystem::columnNames(std::vector<std::string>& names) const
{
    names.clear();
    for (std::size_t i = 0; i < block_.states.size(); ++i)
        names.push_back("x[" + std::to_string(i) + "]");
    for (std::size_t i = 0; i < block_.outputs.size(); ++i)
        names.push_back("y[" + std::to_string(i) + "]");
}

void SingleBlockSystem::currentRow(std::vector<double>& values) const
{
    values.clear();
    values.insert(values.end(), block_.states.begin(), block_.states.end());
    values.insert(values.end(), block_.outputs.begin(), block_.outputs.end());
}

// Passed as an argument, not as the format, so a percent sign in text is printed as it is.
void SingleBlockSystem::trace(const char* text) const { traceLine(block_, "%s", text); }
