// Operating cases of the network for tests: parameter, input, state and
// auxiliary vectors of the whole model with the network's settings filled in.
#pragma once

#include <cmath>
#include <vector>

#include "network_equations.h"
#include "whole_slots.h"

using whole::networkSize;

// Holds the four vectors whose data() the tests hand to evaluateNetwork(). Derived values in w do
// not follow p by themselves: after changing a source or transformer impedance parameter call
// copyParameters(), and after changing a tap step call setRatios().
struct NetworkCase {
    // Parentheses give a vector of NumParameters zeros, where braces could be read as a list of
    // two elements. Slots the constructor does not name, such as the fault and load-step inputs,
    // stay 0.
    std::vector<double> p = std::vector<double>(whole::NumParameters, 0.0);
    std::vector<double> u = std::vector<double>(whole::NumInputs, 0.0);
    std::vector<double> x = std::vector<double>(whole::NumStates, 0.0);
    std::vector<double> w = std::vector<double>(whole::NumAuxiliaries, 0.0);

    // The model's default network settings and base inputs (shunts in, no load
    // shed, ties whole), tap positions 0, limiters off.
    NetworkCase()
    {
        using namespace whole;
        p[P::Vsrc] = 1.03;
        p[P::Asrc] = 0.0;
        const int lines[9][2] = {{P::L11_R, P::L11_X}, {P::L12_R, P::L12_X}, {P::L13_R, P::L13_X},
                                 {P::L21_R, P::L21_X}, {P::L22_R, P::L22_X}, {P::L23_R, P::L23_X},
                                 {P::L31_R, P::L31_X}, {P::L32_R, P::L32_X}, {P::L33_R, P::L33_X}};
        for (const auto& line : lines) {
            p[line[0]] = 0.0;
            p[line[1]] = 0.1;
        }
        p[P::G2_xd] = 0.8948;
        p[P::G2_xq] = 0.84;
        p[P::G2_Pm0] = 0.5;
        p[P::G3_xd] = 0.8948;
        p[P::G3_xq] = 0.84;
        p[P::G3_Pm0] = 0.5;
        // Slots and values sit together because P0 and Q0 are set per load, while the other
        // settings are the same for the three.
        struct Load {
            int as, at, p0, q0, tp, shedStep;
            double p0Value, q0Value;
        };
        const Load loads[3] = {
            {P::Load1_as, P::Load1_at, P::Load1_P0, P::Load1_Q0, P::Load1_Tp, P::Load1_ShedStep,
             0.1, 0.02},
            {P::Load2_as, P::Load2_at, P::Load2_P0, P::Load2_Q0, P::Load2_Tp, P::Load2_ShedStep,
             1.0, 0.4},
            {P::Load3_as, P::Load3_at, P::Load3_P0, P::Load3_Q0, P::Load3_Tp, P::Load3_ShedStep,
             1.3, 0.4}};
        for (const Load& load : loads) {
            p[load.as] = 0.5;
            p[load.at] = 2.0;
            p[load.p0] = load.p0Value;
            p[load.q0] = load.q0Value;
            p[load.tp] = 60.0;
            p[load.shedStep] = 0.1;
        }
        const int transformers[3][3] = {{P::T1_Imp_R, P::T1_Imp_X, P::T1_Tr_step},
                                        {P::T2_Imp_R, P::T2_Imp_X, P::T2_Tr_step},
                                        {P::T3_Imp_R, P::T3_Imp_X, P::T3_Tr_step}};
        for (const auto& t : transformers) {
            p[t[0]] = 0.0;
            p[t[1]] = 0.1;
            p[t[2]] = 0.02;
        }
        const int shunts[3][2] = {{P::Shunt1_G, P::Shunt1_B}, {P::Shunt2_G, P::Shunt2_B},
                                  {P::Shunt3_G, P::Shunt3_B}};
        for (const auto& shunt : shunts) {
            p[shunt[0]] = 0.0;
            p[shunt[1]] = 0.2;
        }
        p[P::Tie12_R] = 0.0;
        p[P::Tie12_X] = 0.8;
        p[P::Tie13_R] = 0.0;
        p[P::Tie13_X] = 1.6;
        p[P::Tie23_R] = 0.0;
        p[P::Tie23_X] = 0.8;
        p[P::Efd0(1)] = 1.55;
        p[P::Efd0(2)] = 1.55;
        p[P::Efmax(1)] = 1.78;
        p[P::Efmax(2)] = 1.78;
        p[P::GenVref(1)] = 1.03;
        p[P::GenVref(2)] = 1.03;
        for (int k = 1; k <= 3; ++k) {
            u[U::ShuntOn(k)] = 1.0;
            u[U::TapVref(k)] = 1.0;
        }
        // Both calls read p, so they come last. Without them the ratios and the source voltage
        // would keep the zeros w was created with, whereas position 0 has to give a ratio of 1.
        setRatios(0.0, 0.0, 0.0);
        copyParameters();
    }

    // What the parameter section derives from the parameters.
    void copyParameters()
    {
        using namespace whole;
        // The voltage is stored as its deviation from 1 + 0j, hence the 1 taken off the real part
        // only: 1.03 at angle 0 gives 0.03 and 0.
        w[W::B11va] = std::cos(p[P::Asrc]) * p[P::Vsrc] - 1.0;
        w[W::B11vb] = std::sin(p[P::Asrc]) * p[P::Vsrc];
        w[W::T1_Imp_R] = p[P::T1_Imp_R];
        w[W::T1_Imp_X] = p[P::T1_Imp_X];
        w[W::T2_Imp_R] = p[P::T2_Imp_R];
        w[W::T2_Imp_X] = p[P::T2_Imp_X];
        w[W::T3_Imp_R] = p[P::T3_Imp_R];
        w[W::T3_Imp_X] = p[P::T3_Imp_X];
    }

    // Writes the ratios straight into w and leaves the parameters alone. With the step of 0.02,
    // position 10 gives 1.2 and position -10 gives 0.8.
    void setRatios(double pos1, double pos2, double pos3)
    {
        using namespace whole;
        w[W::T1_Tr_n] = 1.0 + p[P::T1_Tr_step] * pos1;
        w[W::T2_Tr_n] = 1.0 + p[P::T2_Tr_step] * pos2;
        w[W::T3_Tr_n] = 1.0 + p[P::T3_Tr_step] * pos3;
    }

    // i is the index of the unknown, 0 to networkSize - 1, which the table maps to its slot in w;
    // it is not range-checked.
    double unknown(int i) const { return w[whole::NetworkUnknownSlots[i]]; }
    void setUnknown(int i, double v) { w[whole::NetworkUnknownSlots[i]] = v; }
};
