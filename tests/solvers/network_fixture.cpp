/*
 * Computes the current-balance residuals of a small power network, and on request their exact
 * Jacobian, as a test problem for the nonlinear solver. Each evaluation rebuilds bus voltages from
 * the unknowns, adds every line's current at both of its ends, then adds each bus's shunt and
 * load. Residuals and Jacobian entries are accumulated in the same loops, so a change to one
 * formula needs the matching change in its derivative.
 */
#include "network_fixture.h"

#include <cstring>

namespace {

struct Line {
    int from, to;  // bus 0 is the source
    double r, x;
};

constexpr Line kLines[] = {
    {0, 1, 0.0, 0.05}, {1, 2, 0.01, 0.08}, {2, 3, 0.012, 0.1}, {3, 4, 0.01, 0.09},
    {4, 5, 0.015, 0.12}, {5, 6, 0.01, 0.1}, {6, 7, 0.012, 0.08}, {7, 8, 0.01, 0.11},
    {8, 9, 0.014, 0.1}, {9, 1, 0.01, 0.09}, {3, 7, 0.02, 0.15},
};
constexpr double kSourceVoltage = 1.04;
// Indexed by bus number, so entry 0 only pads for the source, which has no equations.
constexpr double kLoadP[10] = {0, 0.0, 0.12, 0.14, 0.1, 0.16, 0.09, 0.14, 0.1, 0.12};
constexpr double kLoadQ[10] = {0, 0.0, 0.04, 0.05, 0.03, 0.07, 0.03, 0.04, 0.03, 0.05};
constexpr double kShuntB[10] = {0, 0.0, 0.0, 0.0, 0.0, 0.15, 0.0, 0.0, 0.1, 0.0};

}  // namespace

// Same order as x: bus k has va at 2(k-1) and vb right after it.
const char* const kNetworkNames[kNetworkUnknowns] = {
    "System.Bus1.va", "System.Bus1.vb", "System.Bus2.va", "System.Bus2.vb", "System.Bus3.va",
    "System.Bus3.vb", "System.Bus4.va", "System.Bus4.vb", "System.Bus5.va", "System.Bus5.vb",
    "System.Bus6.va", "System.Bus6.vb", "System.Bus7.va", "System.Bus7.vb", "System.Bus8.va",
    "System.Bus8.vb", "System.Bus9.va", "System.Bus9.vb"};

const double kNetworkNominal[kNetworkUnknowns] = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                  1, 1, 1, 1, 1, 1, 1, 1, 1};

void networkEval(const double* x, double* f, double* J)
{
    const int n = kNetworkUnknowns;
    // The entries below are built with +=, so J must start at zero.
    if (J) std::memset(J, 0, sizeof(double) * n * n);
    double a[10], b[10];
    a[0] = kSourceVoltage;
    b[0] = 0.0;
    for (int k = 1; k <= 9; ++k) {
        a[k] = 1.0 + x[2 * (k - 1)];
        b[k] = x[2 * (k - 1) + 1];
    }
    for (int i = 0; i < n; ++i) f[i] = 0.0;
    // Line currents leaving each end: y (V_from - V_to), y = g + j bb.
    for (const Line& line : kLines) {
        double d = line.r * line.r + line.x * line.x;
        double g = line.r / d, bb = -line.x / d;
        double da = a[line.from] - a[line.to], db = b[line.from] - b[line.to];
        double ire = g * da - bb * db, iim = g * db + bb * da;
        const int ends[2] = {line.from, line.to};
        for (int e = 0; e < 2; ++e) {
            int k = ends[e];
            // The source voltage is fixed, so bus 0 has neither rows nor, below, columns.
            if (k == 0) continue;
            double sign = e == 0 ? 1.0 : -1.0;
            f[2 * (k - 1)] += sign * ire;
            f[2 * (k - 1) + 1] += sign * iim;
            if (!J) continue;
            for (int o = 0; o < 2; ++o) {
                int m = ends[o];
                if (m == 0) continue;
                // Positive when row and column are the same bus, negative across the line.
                double s = sign * (o == 0 ? 1.0 : -1.0);
                int row = 2 * (k - 1), col = 2 * (m - 1);
                J[row + col * n] += s * g;
                J[row + (col + 1) * n] += -s * bb;
                J[row + 1 + col * n] += s * bb;
                J[row + 1 + (col + 1) * n] += s * g;
            }
        }
    }
    for (int k = 1; k <= 9; ++k) {
        int row = 2 * (k - 1);
        // Shunt: current j B V.
        double bs = kShuntB[k];
        f[row] += -bs * b[k];
        f[row + 1] += bs * a[k];
        // Constant-power load: I = conj(S / V).
        double P = kLoadP[k], Q = kLoadQ[k];
        // This is |V|^2 and a divisor, so x must keep every bus voltage away from zero.
        double m = a[k] * a[k] + b[k] * b[k];
        double nre = P * a[k] + Q * b[k], nim = P * b[k] - Q * a[k];
        f[row] += nre / m;
        f[row + 1] += nim / m;
        if (!J) continue;
        double m2 = m * m;
        // Quotient rule on nre / m and nim / m; the bs terms come from the shunt.
        J[row + row * n] += (P * m - nre * 2 * a[k]) / m2;
        J[row + (row + 1) * n] += -bs + (Q * m - nre * 2 * b[k]) / m2;
        J[row + 1 + row * n] += bs + (-Q * m - nim * 2 * a[k]) / m2;
        J[row + 1 + (row + 1) * n] += (P * m - nim * 2 * b[k]) / m2;
    }
}

void networkProblem(int, const double* x, double* f, double* J) { networkEval(x, f, J); }

void networkFlatStart(double* x)
{
    for (int i = 0; i < kNetworkUnknowns; ++i) x[i] = 0.0;
}

void networkFarStart(double* x)
{
    // Every bus starts at 0.7 + j0.4.
    for (int k = 0; k < 9; ++k) {
        x[2 * k] = -0.3;
        x[2 * k + 1] = 0.4;
    }
}
