// Helpers for the plant tests: the block driven in-process through its host
// methods, with the default parameter vector and given inputs.
#pragma once

#include <vector>

#include "capture.h"
#include "host_block.h"
#include "plant_model.h"
#include "plant_slots.h"

struct PlantHost {
    TestHost host;

    // Sizes, defaults (with the changes applied), sample times, conditions.
    void start(const std::vector<double>& parameters)
    {
        host.initializeSizes(plant::NumParameters, plant::NumStates);
        host.parameters = parameters;
        host.bind();
        host.call(HostInitializeSampleTimes);
        host.call(HostInitializeConditions);
    }
    void major(double t)
    {
        host.at(t, 1);
        host.call(HostOutputs);
    }
    void minorOutputs(double t)
    {
        host.at(t, 0);
        host.call(HostOutputs);
    }
    void derivatives(double t)
    {
        host.at(t, 0);
        host.call(HostDerivatives);
    }
    double* outputs() { return host.outputs.data(); }
    // The auxiliaries in the host's work vector.
    double* auxiliaries() { return host.realWork.data() + plant::NumStates + plant::NumOutputs; }
    double* inputs() { return host.inputs.data(); }
    const char* status() const { return host.record.errorStatus; }
};

inline std::vector<double> plantDefaults()
{
    std::vector<double> p(plant::NumParameters), x(plant::NumStates);
    plant::fillModelDefaults(x.data(), p.data(), nullptr);
    return p;
}

// Inputs of a plain operating point: shunts in, no shedding, taps at 0,
// the given field voltages, all tie circuits in.
inline void plainInputs(double* u, double efd1 = 1.5578, double efd2 = 1.6254)
{
    for (int k = 0; k < plant::NumInputs; ++k) u[k] = 0.0;
    u[plant::U::ShuntOn(1)] = u[plant::U::ShuntOn(2)] = u[plant::U::ShuntOn(3)] = 1.0;
    u[plant::U::Efd(1)] = efd1;
    u[plant::U::Efd(2)] = efd2;
}

// The defaults with losses on every branch, transformer, tie and shunt, and
// two loads partly recovered.
inline std::vector<double> plantWithResistances()
{
    std::vector<double> p = plantDefaults();
    const double r[] = {0.01, 0.02, 0.015, 0.01, 0.012, 0.02, 0.011, 0.013, 0.017};
    for (int k = 0; k < 9; ++k) p[plant::P::L11_R + 2 * k] = r[k];
    p[plant::P::T1_Imp_R] = 0.005;
    p[plant::P::T2_Imp_R] = 0.006;
    p[plant::P::T3_Imp_R] = 0.007;
    p[plant::P::Tie12_R] = 0.05;
    p[plant::P::Tie13_R] = 0.08;
    p[plant::P::Tie23_R] = 0.04;
    p[plant::P::Shunt1_G] = 0.01;
    p[plant::P::Shunt2_G] = 0.02;
    p[plant::P::Shunt3_G] = 0.015;
    p[plant::P::Load1_xp0] = 0.02;
    p[plant::P::Load3_xp0] = -0.03;
    return p;
}
