// Operating cases of the network for tests: parameter, input, state and
// auxiliary vectors of the whole model with the network's settings filled in.
#pragma once

#include <cmath>
#include <vector>

#include "network_equations.h"
#include "whole_slots.h"

using whole::networkSize;

struct NetworkCase {
    std::vector<double> p = std::vector<double>(117, 0.0);
    std::vector<double> u = std::vector<double>(12, 0.0);
    std::vector<double> x = std::vector<double>(3, 0.0);
    std::vector<double> w = std::vector<double>(213, 0.0);

    // The model's default network settings and base inputs (shunts in, no load
    // shed, ties whole), tap positions 0, limiters off.
    NetworkCase()
    {
        using namespace whole;
        p[P::Vsrc] = 1.03;
        p[P::Asrc] = 0.0;
        for (int i = 5; i <= 22; i += 2) {
            p[i] = 0.0;
            p[i + 1] = 0.1;
        }
        p[P::G2_xd] = 0.8948;
        p[P::G2_xq] = 0.84;
        p[P::G2_Pm0] = 0.5;
        p[P::G3_xd] = 0.8948;
        p[P::G3_xq] = 0.84;
        p[P::G3_Pm0] = 0.5;
        const double p0[3] = {0.1, 1.0, 1.3};
        const double q0[3] = {0.02, 0.4, 0.4};
        for (int k = 0; k < 3; ++k) {
            const int b = 40 + 7 * k;
            p[b] = 0.5;
            p[b + 1] = 2.0;
            p[b + 2] = p0[k];
            p[b + 3] = q0[k];
            p[b + 4] = 60.0;
            p[b + 5] = 0.1;
        }
        for (int k = 0; k < 3; ++k) {
            p[60 + 3 * k] = 0.0;
            p[61 + 3 * k] = 0.1;
            p[62 + 3 * k] = 0.02;
            p[69 + 2 * k] = 0.0;
            p[70 + 2 * k] = 0.2;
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
        for (int k = 0; k < 3; ++k) u[U::ShuntOn(1) + k] = 1.0;
        for (int k = 0; k < 3; ++k) u[6 + k] = 1.0;
        setRatios(0.0, 0.0, 0.0);
        copyParameters();
    }

    // What the parameter section derives from the parameters.
    void copyParameters()
    {
        using namespace whole;
        w[W::B11va] = std::cos(p[P::Asrc]) * p[P::Vsrc] - 1.0;
        w[W::B11vb] = std::sin(p[P::Asrc]) * p[P::Vsrc];
        w[W::T1_Imp_R] = p[P::T1_Imp_R];
        w[W::T1_Imp_X] = p[P::T1_Imp_X];
        w[W::T2_Imp_R] = p[P::T2_Imp_R];
        w[W::T2_Imp_X] = p[P::T2_Imp_X];
        w[W::T3_Imp_R] = p[P::T3_Imp_R];
        w[W::T3_Imp_X] = p[P::T3_Imp_X];
    }

    void setRatios(double pos1, double pos2, double pos3)
    {
        using namespace whole;
        w[W::T1_Tr_n] = 1.0 + p[P::T1_Tr_step] * pos1;
        w[W::T2_Tr_n] = 1.0 + p[P::T2_Tr_step] * pos2;
        w[W::T3_Tr_n] = 1.0 + p[P::T3_Tr_step] * pos3;
    }

    double unknown(int i) const { return w[whole::NetworkUnknownSlots[i]]; }
    void setUnknown(int i, double v) { w[whole::NetworkUnknownSlots[i]] = v; }
};
