// The host's integration loops driven in-process with a scripted system, for
// the paths the demo block cannot reach: a crossing function that sits at
// exactly zero on the end of CVODE's bracket, a block with no states, and an
// event that keeps the run from advancing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "results.h"
#include "simulation.h"

namespace {

// x' = 1 from x(0) = 0 (or no states). Crossing 0 is -1 before `zeroFrom`,
// exactly 0 on [zeroFrom, positiveFrom), +1 from `positiveFrom` on. A major
// step that sees crossing 0 positive for the first time records its time and
// asks for a solver reset. With `stuck`, every major step asks for a reset
// and rewrites the states, and the time event is always due now.
class ScriptedSystem final : public SimulatedSystem {
public:
    int states = 1;
    double zeroFrom = 0.5;
    double positiveFrom = 0.5 + 1e-9;
    bool stuck = false;
    double stiffness = 0.0;  // > 0: x' = -k (x - cos t) instead of x' = 1

    std::vector<double> majorTimes;
    double firstPositiveMajor = -1.0;
    int minorCalls = 0;

    int numStates() const override { return states; }
    int numCrossings() const override { return 2; }
    int numInputs() const override { return 0; }
    bool start(double, const SolverIndicators& s) override
    {
        variableStep_ = s.variableStep;
        return true;
    }
    void setInputs(const std::vector<double>&) override {}
    bool majorStep(double t, double* x, bool crossings, bool& reset) override
    {
        majorTimes.push_back(t);
        if (majorTimes.size() == 1 && states > 0) x[0] = 0.0;  // start value
        reset = false;
        if (crossing(t) > 0 && firstPositiveMajor < 0) {
            firstPositiveMajor = t;
            reset = true;
        }
        if (stuck) {
            reset = true;
            if (states > 0) x[0] += 1.0;
        }
        x_.assign(x, x + states);
        t_ = t;
        if (crossings) last_ = {crossing(t), stuck ? 0.0 : 1e37 - t};
        return true;
    }
    bool majorDerivatives(double* dx) override
    {
        if (states > 0) dx[0] = 1.0;
        return true;
    }
    bool minorOutputs(double t, const double* x) override
    {
        ++minorCalls;
        t_ = t;
        x_.assign(x, x + states);
        return true;
    }
    bool minorDerivatives(double t, const double* x, double* dx) override
    {
        minorOutputs(t, x);
        dx[0] = stiffness > 0 ? -stiffness * (x[0] - std::cos(t)) : 1.0;
        return true;
    }
    bool minorCrossings(double t, const double* x, double* z) override
    {
        minorOutputs(t, x);
        z[0] = crossing(t);
        z[1] = 1e37 - t;
        return true;
    }
    bool rowBefore(double t, const double* x, bool mayCall, std::vector<double>& values,
                   bool& have) override
    {
        have = mayCall;
        if (mayCall) {
            minorOutputs(t, x);
            currentRow(values);
        }
        return true;
    }
    const std::vector<double>& lastCrossings() const override { return last_; }
    bool pendingTimeEvent(double& distance, double& at) const override
    {
        if (last_.size() < 2) return false;
        distance = last_[1];
        at = t_;
        return true;
    }
    void terminate() override {}
    const char* errorStatus() const override { return nullptr; }
    void columnNames(std::vector<std::string>& names) const override
    {
        names.assign(static_cast<std::size_t>(states), "x");
        names.push_back("z");
    }
    void currentRow(std::vector<double>& values) const override
    {
        values = x_;
        values.push_back(crossing(t_));
    }
    void trace(const char* text) const override { lines.push_back(text); }

    mutable std::vector<std::string> lines;
    int variableStep_ = -1;

private:
    double crossing(double t) const { return t < zeroFrom ? -1.0 : t < positiveFrom ? 0.0 : 1.0; }

    std::vector<double> last_;
    std::vector<double> x_;
    double t_ = 0.0;
};

struct LoopRun {
    bool ok = false;
    RunFailure failure;
    std::string csv;
};

LoopRun runCvode(ScriptedSystem& system, double stop, double interval = 0.25)
{
    Options o;
    o.stopTime = stop;
    o.outputInterval = interval;
    o.maxSteps = 10000;
    InputSchedule inputs = makeInputSchedule(0, o);
    char* text = nullptr;
    std::size_t size = 0;
    ResultsWriter out;
    out.stream = open_memstream(&text, &size);
    LoopRun run;
    run.ok = runVariableStep(system, o, inputs, out, run.failure);
    std::fclose(out.stream);
    run.csv.assign(text, size);
    std::free(text);
    return run;
}

TEST(HostLoop, ACrossingAtExactlyZeroIsPushedToWhereItsSignHasChanged)
{
    ScriptedSystem system;
    LoopRun run = runCvode(system, 1.0);
    ASSERT_TRUE(run.ok) << run.failure.message;
    EXPECT_EQ(system.variableStep_, 1);
    // The event's major step is made where crossing 0 is strictly positive,
    // just past the zero stretch, and never on it.
    EXPECT_GE(system.firstPositiveMajor, system.positiveFrom);
    EXPECT_LT(system.firstPositiveMajor, system.positiveFrom + 1e-6);
    for (double t : system.majorTimes)
        EXPECT_FALSE(t >= system.zeroFrom && t < system.positiveFrom) << t;
    bool pushed = false;
    for (const std::string& line : system.lines) pushed |= line.rfind("push t=", 0) == 0;
    EXPECT_TRUE(pushed);
    EXPECT_EQ(system.majorTimes.back(), 1.0);
}

TEST(HostLoop, ABlockWithoutStatesStillLocatesItsCrossings)
{
    ScriptedSystem system;
    system.states = 0;
    system.positiveFrom = system.zeroFrom;  // a plain sign change
    LoopRun run = runCvode(system, 1.0);
    ASSERT_TRUE(run.ok) << run.failure.message;
    EXPECT_GE(system.firstPositiveMajor, 0.5);
    EXPECT_LT(system.firstPositiveMajor, 0.5 + 1e-12);
    // Rows: the grid 0, 0.25, 0.5 and the two event rows, 0.75, 1.
    EXPECT_EQ(std::count(run.csv.begin(), run.csv.end(), '\n'), 7);
}

TEST(HostLoop, BdfCrossesAStiffProblemInFewStepsAndStaysAccurate)
{
    // x' = -k (x - cos t), x(0) = 0, k = 1000: explicit methods need steps
    // below 2/k (5000 steps over 10 s); BDF follows the slow solution.
    ScriptedSystem system;
    system.stiffness = 1000.0;
    system.zeroFrom = system.positiveFrom = 1e9;  // no crossing
    LoopRun run = runCvode(system, 10.0, 1.0);
    ASSERT_TRUE(run.ok) << run.failure.message;
    EXPECT_LT(system.majorTimes.size(), 1000u);
    const double k = 1000.0, d = k * k + 1.0;
    std::vector<std::string> lines;
    for (std::size_t a = 0, b; (b = run.csv.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(run.csv.substr(a, b - a));
    ASSERT_EQ(lines.size(), 11u);  // rows at 0 .. 10 (the header is main's)
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double t = 0.0, x = 0.0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf,%lf", &t, &x), 2) << lines[i];
        double exact = k * k / d * std::cos(t) + k / d * std::sin(t) - k * k / d * std::exp(-k * t);
        EXPECT_NEAR(x, exact, 1e-5) << "t = " << t;
    }
}

TEST(HostLoop, EventsThatNeverLetTimeAdvanceFailTheRun)
{
    ScriptedSystem system;
    system.stuck = true;
    LoopRun run = runCvode(system, 1.0);
    // Each step restarts the integrator from rewritten states; the step
    // limit ends the run with its reason.
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failure.message, "more major steps than --max-steps allows");
    EXPECT_EQ(system.majorTimes.size(), 1u + 10000u);  // the start, then the limit
}

}  // namespace
