// Helpers for the whole model's tests: a direct caller of the model entry with
// hand-set phase flags, and a small variable-step host loop over the block
// methods that locates the block's crossings by bisection.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "block/block_methods.h"
#include "core/block_state.h"
#include "capture.h"
#include "block/event_driver.h"
#include "block/model_binding.h"
#include "whole_memory.h"
#include "whole_model.h"
#include "whole_slots.h"

namespace wholetest {

inline std::vector<double> defaultParameters()
{
    std::vector<double> p(whole::NumParameters), x(whole::NumStates);
    kxModelBinding.getModelDefaults(x.data(), p.data(), nullptr);
    return p;
}

// The base inputs: shunts in, nothing shed, set points 1.0, ties closed.
inline std::vector<double> baseInputs()
{
    std::vector<double> u(whole::NumInputs, 0.0);
    for (int k = 1; k <= 3; ++k) u[whole::U::ShuntOn(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) u[whole::U::TapVref(k)] = 1.0;
    return u;
}

// Calls the model entry (or the event driver) directly on its own vectors.
struct DirectModel {
    std::vector<double> x = std::vector<double>(whole::NumStates, 0.0);
    std::vector<double> u = baseInputs();
    std::vector<double> p = defaultParameters();
    std::vector<double> dx = std::vector<double>(whole::NumStates, 0.0);
    std::vector<double> y = std::vector<double>(whole::NumOutputs, 0.0);
    std::vector<double> w = std::vector<double>(whole::NumAuxiliaries, 0.0);
    std::vector<double> z = std::vector<double>(2 * whole::NumRelations, 0.0);
    std::vector<double> user = std::vector<double>(whole::NumInputs + 7, 0.0);
    double spare[5] = {};
    int demand = DemandOutputs;
    int levelDone = 0;
    int errorCode = 0;
    double time = 0.0;

    // What evaluateBlock does before an initial call.
    void initialise()
    {
        whole::resetModelMemory();
        std::fill(w.begin(), w.end(), 0.0);
        extrapolateStartValues = 1;
        logToStdout = 1;
        logFlags = 0;
        eventEpsilon = 1e-10;
        nonlinearTolerance = 1e-5;
    }

    // Phase flags of one pass, as the driver sets them.
    void flags(int initial, int parameter, int event, double t)
    {
        time = t;
        currentTime = t;
        initialCall = initial;
        parameterPhase = parameter;
        eventPhase = event;
        discreteChanged = 0;
        reevaluateRequest = 0;
        runtimeErrorCode = ErrorNone;
        eventPassCounter = 1;
    }

    void evaluate(int demandLevel)
    {
        demand = demandLevel;
        whole::evaluateModel(&demand, &levelDone, &time, x.data(), &spare[0], u.data(), p.data(),
                             &spare[1], &spare[2], dx.data(), y.data(), w.data(), z.data(),
                             user.data(), &spare[3], &spare[4], &errorCode);
    }

    // One block call through the event driver, levelDone and errorCode fresh.
    void drive(int demandLevel, double t)
    {
        demand = demandLevel;
        time = t;
        levelDone = 0;
        errorCode = 0;
        runtimeErrorCode = ErrorNone;
        eventDriver(&demand, &levelDone, &time, x.data(), &spare[0], u.data(), p.data(),
                    &spare[1], &spare[2], dx.data(), y.data(), w.data(), z.data(), user.data(),
                    &spare[3], &spare[4], &errorCode);
    }

    void updateMemory(int phase, int initial, int event)
    {
        whole::updateModelMemory(&time, x.data(), &spare[0], u.data(), p.data(), &spare[1],
                                 &spare[2], dx.data(), y.data(), w.data(), z.data(), user.data(),
                                 &spare[3], &spare[4], phase, initial, event);
    }
};

// A change of a block output seen after a major step.
struct OutputChange {
    double time;
    int output;
    double value;
};

// Drives the block through its methods like a variable-step host: a major
// step every h seconds, and a major step just past every located crossing.
struct BlockHost {
    TestHost host;
    ModelSizes sizes{};
    std::vector<double> lastCrossings;
    double t = 0.0;
    int majorSteps = 0;
    std::vector<OutputChange> changes;

    void start(const std::vector<double>& parameters, const std::vector<double>& inputs)
    {
        host.initializeSizes(whole::NumParameters, whole::NumStates);
        sizes = fetchModelSizes();
        host.parameters = parameters;
        host.bind();
        host.inputs = inputs;
        host.record.inputs = host.inputs.data();
        host.call(HostInitializeSampleTimes);
        host.call(HostInitializeConditions);
        t = 0.0;
        major(0.0);
    }

    RealWorkLayout work() { return realWorkLayout(host.realWork.data(), sizes); }
    const double* auxiliaries() { return work().auxiliaries; }

    std::vector<double> crossingsAt(double time)
    {
        host.at(time, 0);
        host.call(HostZeroCrossings);
        return std::vector<double>(host.zeroCrossings.begin(),
                                   host.zeroCrossings.begin() + 2 * whole::NumRelations);
    }

    void major(double time)
    {
        std::vector<double> before = host.outputs;
        host.at(time, 1);
        host.call(HostOutputs);
        host.record.solverResetRequest = 0;
        ++majorSteps;
        if (majorSteps > 1)
            for (int i = 0; i < whole::NumOutputs; ++i)
                if (!(before[i] == host.outputs[i]))
                    changes.push_back({time, i, host.outputs[i]});
        lastCrossings = crossingsAt(time);
        t = time;
    }

    static bool crossed(const std::vector<double>& a, const std::vector<double>& b)
    {
        for (std::size_t i = 0; i < a.size(); ++i)
            if ((a[i] > 0 && b[i] <= 0) || (a[i] < 0 && b[i] >= 0)) return true;
        return false;
    }

    // Advances to tEnd; returns false when the block reported an error.
    bool runTo(double tEnd, double h)
    {
        int guard = 0;
        while (t < tEnd && ++guard < 100000) {
            if (host.record.errorStatus) return false;
            double next = std::fmin(t + h, tEnd);
            std::vector<double> z = crossingsAt(next);
            if (crossed(lastCrossings, z)) {
                double lo = t, hi = next;
                std::vector<double> zlo = lastCrossings;
                while (hi - lo > 1e-10 * std::fmax(1.0, hi)) {
                    double mid = 0.5 * (lo + hi);
                    std::vector<double> zmid = crossingsAt(mid);
                    if (crossed(zlo, zmid))
                        hi = mid;
                    else {
                        lo = mid;
                        zlo = zmid;
                    }
                }
                next = hi;
            }
            major(next);
        }
        return host.record.errorStatus == nullptr;
    }

    // Changes of one output, in time order.
    std::vector<OutputChange> changesOf(int output) const
    {
        std::vector<OutputChange> out;
        for (const OutputChange& c : changes)
            if (c.output == output) out.push_back(c);
        return out;
    }
};

}  // namespace wholetest
