// Drives the controller block open loop through its methods, in-process: the
// inputs are set by the test, time advances with an explicit integrator of
// fine fixed step, and crossings of the block's zero-crossing functions are
// located by bisection before the major step that handles them.
#pragma once

#include <cmath>
#include <vector>

#include "capture.h"
#include "controller_model.h"

struct ControllerRun {
    TestHost host;
    double t = 0.0;
    std::vector<double> crossingsAtMajor;
    int events = 0;  // major steps made at located crossings

    // Sizes, defaults (optionally edited), initial call at time t0.
    template <class Edit>
    void start(double t0, const double (&u)[controller::NumInputs], Edit edit)
    {
        host.initializeSizes(controller::NumParameters, controller::NumStates);
        getModelDefaults(host.initialStates.data(), host.parameters.data(), nullptr);
        edit(host.parameters);
        host.call(HostInitializeSampleTimes);
        host.call(HostInitializeConditions);
        setInputs(u);
        t = t0;
        major();
    }
    void start(double t0, const double (&u)[controller::NumInputs])
    {
        start(t0, u, [](std::vector<double>&) {});
    }

    void setInputs(const double (&u)[controller::NumInputs])
    {
        for (int i = 0; i < controller::NumInputs; ++i) host.inputs[i] = u[i];
    }

    // A major step at the current time: outputs (event call), then crossings.
    void major()
    {
        host.at(t, 1);
        host.call(HostOutputs);
        host.call(HostZeroCrossings);
        crossingsAtMajor = host.zeroCrossings;
    }

    std::vector<double> crossingsAt(double time, const std::vector<double>& x)
    {
        std::vector<double> saved = host.states;
        host.states = x;
        host.record.continuousStates = host.states.data();
        host.at(time, 0);
        host.call(HostZeroCrossings);
        std::vector<double> z = host.zeroCrossings;
        host.states = saved;
        host.record.continuousStates = host.states.data();
        return z;
    }

    std::vector<double> derivativesAt(double time, const std::vector<double>& x)
    {
        std::vector<double> saved = host.states;
        host.states = x;
        host.record.continuousStates = host.states.data();
        host.at(time, 0);
        host.call(HostOutputs);
        host.call(HostDerivatives);
        std::vector<double> d = host.derivatives;
        host.states = saved;
        host.record.continuousStates = host.states.data();
        return d;
    }

    // Classical Runge-Kutta from (t, x) over h, in substeps of at most 5 ms
    // (the lag's time constant is 10 ms); a state at rest stays put.
    std::vector<double> stepFrom(double h)
    {
        std::vector<double> x = host.states;
        std::vector<double> k1 = derivativesAt(t, x);
        bool atRest = true;
        for (double d : k1) atRest = atRest && d == 0.0;
        if (atRest) return x;
        const int n = static_cast<int>(std::ceil(h / 0.005));
        const double s = h / n;
        for (int j = 0; j < n; ++j) {
            const double t0 = t + j * s;
            if (j > 0) k1 = derivativesAt(t0, x);
            auto add = [&](const std::vector<double>& k, double f) {
                std::vector<double> r = x;
                for (std::size_t i = 0; i < r.size(); ++i) r[i] += f * k[i];
                return r;
            };
            std::vector<double> k2 = derivativesAt(t0 + s / 2, add(k1, s / 2));
            std::vector<double> k3 = derivativesAt(t0 + s / 2, add(k2, s / 2));
            std::vector<double> k4 = derivativesAt(t0 + s, add(k3, s));
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] += s / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        }
        return x;
    }

    static bool signChanged(const std::vector<double>& a, const std::vector<double>& b)
    {
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            if ((a[i] > 0) != (b[i] > 0) && a[i] != 0.0 && b[i] != 0.0) return true;
        return false;
    }

    // Advances by at most h, stopping at the first located crossing.
    void advance(double h)
    {
        std::vector<double> x1 = stepFrom(h);
        std::vector<double> z1 = crossingsAt(t + h, x1);
        if (!signChanged(crossingsAtMajor, z1)) {
            host.states = x1;
            host.record.continuousStates = host.states.data();
            t += h;
            major();
            return;
        }
        // Bisection on the step length; states by a fresh step of that length.
        double lo = 0.0, hi = h;
        for (int n = 0; n < 60 && hi - lo > 1e-9; ++n) {
            double mid = 0.5 * (lo + hi);
            if (signChanged(crossingsAtMajor, crossingsAt(t + mid, stepFrom(mid))))
                hi = mid;
            else
                lo = mid;
        }
        host.states = stepFrom(hi);
        host.record.continuousStates = host.states.data();
        t += hi;
        ++events;
        major();
    }

    // Runs to time tEnd in steps of at most h; calls observe() after each step.
    template <class Observe>
    void runUntil(double tEnd, double h, Observe observe)
    {
        while (t < tEnd - 1e-12) {
            advance(std::fmin(h, tEnd - t));
            observe();
        }
    }

    double y(int slot) const { return host.outputs[slot]; }
    double x(int slot) const { return host.states[slot]; }
};
