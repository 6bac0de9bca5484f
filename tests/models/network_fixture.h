// Operating cases of the network for tests: parameter, input, state and
// auxiliary vectors of the whole model with the network's settings filled in.
#pragma once

#include <cmath>
#include <vector>

#include "network_equations.h"
#include "network_slots.h"

struct NetworkCase {
    std::vector<double> p = std::vector<double>(117, 0.0);
    std::vector<double> u = std::vector<double>(12, 0.0);
    std::vector<double> x = std::vector<double>(3, 0.0);
    std::vector<double> w = std::vector<double>(213, 0.0);

    // The model's default network settings and base inputs (shunts in, no load
    // shed, ties whole), tap positions 0, limiters off.
    NetworkCase()
    {
        using namespace network_slots;
        p[pVsrc] = 1.03;
        p[pAsrc] = 0.0;
        for (int i = 5; i <= 22; i += 2) {
            p[i] = 0.0;
            p[i + 1] = 0.1;
        }
        p[pG2xd] = 0.8948;
        p[pG2xq] = 0.84;
        p[pG2Pm0] = 0.5;
        p[pG3xd] = 0.8948;
        p[pG3xq] = 0.84;
        p[pG3Pm0] = 0.5;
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
        p[pTie12R] = 0.0;
        p[pTie12X] = 0.8;
        p[pTie13R] = 0.0;
        p[pTie13X] = 1.6;
        p[pTie23R] = 0.0;
        p[pTie23X] = 0.8;
        p[pEfd01] = 1.55;
        p[pEfd02] = 1.55;
        p[pEfmax1] = 1.78;
        p[pEfmax2] = 1.78;
        p[pGenVref1] = 1.03;
        p[pGenVref2] = 1.03;
        for (int k = 0; k < 3; ++k) u[uShuntOn1 + k] = 1.0;
        for (int k = 0; k < 3; ++k) u[6 + k] = 1.0;
        setRatios(0.0, 0.0, 0.0);
        copyParameters();
    }

    // What the parameter section derives from the parameters.
    void copyParameters()
    {
        using namespace network_slots;
        w[wB11va] = std::cos(p[pAsrc]) * p[pVsrc] - 1.0;
        w[wB11vb] = std::sin(p[pAsrc]) * p[pVsrc];
        w[wT1ImpR] = p[pT1ImpR];
        w[wT1ImpX] = p[pT1ImpX];
        w[wT2ImpR] = p[pT2ImpR];
        w[wT2ImpX] = p[pT2ImpX];
        w[wT3ImpR] = p[pT3ImpR];
        w[wT3ImpX] = p[pT3ImpX];
    }

    void setRatios(double pos1, double pos2, double pos3)
    {
        using namespace network_slots;
        w[wT1n] = 1.0 + p[pT1step] * pos1;
        w[wT2n] = 1.0 + p[pT2step] * pos2;
        w[wT3n] = 1.0 + p[pT3step] * pos3;
    }

    double unknown(int i) const { return w[networkUnknownSlots[i]]; }
    void setUnknown(int i, double v) { w[networkUnknownSlots[i]] = v; }
};
