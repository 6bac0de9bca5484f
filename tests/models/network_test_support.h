// Drives the whole model (with its real network) through the event driver on
// vectors of its own, and checks a solved network against its physical
// equations.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/block_state.h"
#include "core/block_types.h"
#include "block/event_driver.h"
#include "block/model_binding.h"
#include "solvers/nonlinear_solver.h"
#include "whole_memory.h"
#include "whole_model.h"
#include "whole_slots.h"

namespace networktest {

using namespace whole;

// The binding fills states and parameters together, so x is here only as a buffer for the states.
// Its values are dropped, and a WholeRun begins with x at zero instead of the model's default
// states.
inline std::vector<double> defaultParameters()
{
    std::vector<double> p(NumParameters), x(NumStates);
    kxModelBinding.getModelDefaults(x.data(), p.data(), nullptr);
    return p;
}

// Shunts in, nothing shed, set points 1.0, ties closed.
inline std::vector<double> baseInputs()
{
    std::vector<double> u(NumInputs, 0.0);
    for (int k = 1; k <= 3; ++k) u[U::ShuntOn(k)] = 1.0;
    for (int k = 1; k <= 3; ++k) u[U::TapVref(k)] = 1.0;
    return u;
}

// Owns every buffer the driver gets by pointer, so x, w and z carry over from one drive() to the
// next. Tests can change x, u or p before start(), since initialise() leaves them alone. The
// solver flags and model memory are not members, so all runs share them.
struct WholeRun {
    std::vector<double> x = std::vector<double>(NumStates, 0.0);
    std::vector<double> u = baseInputs();
    std::vector<double> p = defaultParameters();
    std::vector<double> dx = std::vector<double>(NumStates, 0.0);
    std::vector<double> y = std::vector<double>(NumOutputs, 0.0);
    std::vector<double> w = std::vector<double>(NumAuxiliaries, 0.0);
    std::vector<double> z = std::vector<double>(2 * NumRelations, 0.0);
    std::vector<double> user = std::vector<double>(NumInputs + 7, 0.0);
    double spare[5] = {};
    int demand = DemandInitial;
    int levelDone = 0;
    int errorCode = 0;
    double time = 0.0;

    // What the block call wrapper does before an initial call.
    void initialise()
    {
        kxModelBinding.resetModelMemory();
        std::fill(w.begin(), w.end(), 0.0);
        extrapolateStartValues = 1;
        logToStdout = 0;
        logFlags = 0;
        fixedStepSolverFlag = 0;
        maxEventIterations = 25;
        nlSolverInitConstants();
    }

    // One block call through the event driver; returns its error code.
    int drive(int demandLevel, double t)
    {
        // Demand and time are kept in members because the driver takes their addresses. The result
        // fields and the runtime error code are cleared first, so an error left by an earlier call
        // cannot be taken for one of this call.
        demand = demandLevel;
        time = t;
        levelDone = 0;
        errorCode = 0;
        runtimeErrorCode = ErrorNone;
        eventDriver(&demand, &levelDone, &time, x.data(), &spare[0], u.data(), p.data(), &spare[1],
                    &spare[2], dx.data(), y.data(), w.data(), z.data(), user.data(), &spare[3],
                    &spare[4], &errorCode);
        return errorCode;
    }

    // Initialisation and the initial call at t = 0.
    int start()
    {
        // initialise() has to come first: it clears w, so running it after the call would wipe the
        // network that expectPhysicalSolution() reads.
        initialise();
        return drive(DemandInitial, 0.0);
    }
};

struct Phasor {
    double re, im;
};
inline Phasor operator+(Phasor a, Phasor b)
{
    return {a.re + b.re, a.im + b.im};
}
inline Phasor operator-(Phasor a, Phasor b)
{
    return {a.re - b.re, a.im - b.im};
}
inline Phasor operator*(Phasor a, Phasor b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Phasor operator/(Phasor a, double s)
{
    return {a.re / s, a.im / s};
}
inline Phasor conjugate(Phasor a)
{
    return {a.re, -a.im};
}
inline Phasor divide(Phasor a, Phasor b)
{
    // For 1 / (0 + j2), d is 4 and the product with the conjugate is 0 - j2, giving -j0.5. A zero
    // b leads to 0 / 0, and the resulting NaN fails any EXPECT_NEAR.
    const double d = b.re * b.re + b.im * b.im;
    return (a * conjugate(b)) / d;
}
inline double magnitude(Phasor a)
{
    return std::sqrt(a.re * a.re + a.im * a.im);
}

// Bus voltage (1 + va) + j vb from its slot pair.
inline Phasor bus(const std::vector<double>& w, int va)
{
    // The imaginary part is taken from the slot right after va, so the two must stay neighbours.
    // Cleared slots read as 1 + j0.
    return {1.0 + w[va], w[va + 1]};
}
inline Phasor current(const std::vector<double>& w, int ia, int ib)
{
    return {w[ia], w[ib]};
}

inline void expectPhasorNear(Phasor a, Phasor b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.re, b.re, tolerance) << what << " (real part)";
    EXPECT_NEAR(a.im, b.im, tolerance) << what << " (imaginary part)";
}

// Field voltage of a generator from its terminal voltage and reactive power.
inline double fieldVoltage(double v, double q, double xd, double xq, double pm0)
{
    // With v = 1, q = 0.5, xd = 1, xq = 0.6 and pm0 = 0 the numerator is 1 + 0.8 + 0.15 = 1.95 and
    // the denominator 1.3, giving 1.5, which equals v + q xd / v. v must not be zero.
    return (std::pow(v, 4) + v * v * q * (xd + xq) + xd * xq * (q * q + pm0 * pm0)) /
           (v * std::sqrt(std::pow(v * v + q * xq, 2) + std::pow(pm0 * xq, 2)));
}

// Checks the solved network in the slots of run against the physical
// equations: Ohm's law on every branch, the current balance at every bus, the
// loads, shunts and transformers, the generators' active power and field
// relation against the exciter law.
inline void expectPhysicalSolution(const WholeRun& run, double tolerance)
{
    const std::vector<double>& w = run.w;
    const std::vector<double>& p = run.p;
    const std::vector<double>& u = run.u;
    const Phasor b11 = {p[P::Vsrc] * std::cos(p[P::Asrc]), p[P::Vsrc] * std::sin(p[P::Asrc])};
    const Phasor b12 = bus(w, W::B12va), b13 = bus(w, W::B13va), b14 = bus(w, W::B14va);
    const Phasor b21 = bus(w, W::B21va), b22 = bus(w, W::B22va), b23 = bus(w, W::B23va),
                 b24 = bus(w, W::B24va);
    const Phasor b31 = bus(w, W::B31va), b32 = bus(w, W::B32va), b33 = bus(w, W::B33va),
                 b34 = bus(w, W::B34va);
    const Phasor l11 = current(w, W::L11ia, W::L11ib), l12 = current(w, W::L12ia, W::L12ib),
                 l13 = current(w, W::L13ia, W::L13ib);
    const Phasor l21 = current(w, W::L21_T1_ia, W::L21ib), l22 = current(w, W::L22ia, W::L22ib),
                 l23 = current(w, W::L23ia, W::L23ib);
    const Phasor l31 = current(w, W::L31ia, W::L31ib), l32 = current(w, W::L32ia, W::L32ib),
                 l33 = current(w, W::L33ia, W::L33ib);
    const Phasor tie12 = current(w, W::Tie12ia, W::Tie12ib),
                 tie13 = current(w, W::Tie13ia, W::Tie13ib),
                 tie23 = current(w, W::Tie23ia, W::Tie23ib);
    // Reads R + jX from two neighbouring parameters, so r must be the index of the resistance. In
    // the line checks below, current counts as positive from the first bus of the difference to
    // the second, and the balances further down rely on the same directions.
    auto z = [&](int r) { return Phasor{p[r], p[r + 1]}; };

    // Lines.
    expectPhasorNear(b11 - b12, z(P::L11_R) * l11, tolerance, "L11");
    expectPhasorNear(b11 - b13, z(P::L12_R) * l12, tolerance, "L12");
    expectPhasorNear(b12 - b13, z(P::L13_R) * l13, tolerance, "L13");
    expectPhasorNear(b21 - b22, z(P::L21_R) * l21, tolerance, "L21");
    expectPhasorNear(b21 - b23, z(P::L22_R) * l22, tolerance, "L22");
    expectPhasorNear(b22 - b23, z(P::L23_R) * l23, tolerance, "L23");
    expectPhasorNear(b31 - b32, z(P::L31_R) * l31, tolerance, "L31");
    expectPhasorNear(b31 - b33, z(P::L32_R) * l32, tolerance, "L32");
    expectPhasorNear(b32 - b33, z(P::L33_R) * l33, tolerance, "L33");

    // Tie lines: open ones carry exactly nothing.
    struct Tie {
        const char* name;
        Phasor from, to, current;
        int r;
        double faulted;
    };
    // The order of the two buses sets the sign of the current: Tie12 runs from B22 to B12, so the
    // balances add it at B12 and draw it off at B22.
    const Tie ties[3] = {{"Tie12", b22, b12, tie12, P::Tie12_R, u[U::faulted_Tie12]},
                         {"Tie13", b12, b32, tie13, P::Tie13_R, u[U::faulted_Tie13]},
                         {"Tie23", b22, b32, tie23, P::Tie23_R, u[U::faulted_Tie23]}};
    for (const Tie& t : ties) {
        // A faulted value of 2 would make the divisor zero, so the tie counts as open and its
        // current is compared exactly. 0 gives half the impedance, as with two circuits in
        // parallel, and 1 the full impedance.
        if (2.0 - t.faulted == 0.0) {
            EXPECT_EQ(t.current.re, 0.0) << t.name;
            EXPECT_EQ(t.current.im, 0.0) << t.name;
        } else {
            expectPhasorNear(t.from - t.to, z(t.r) * t.current / (2.0 - t.faulted), tolerance,
                             t.name);
        }
    }

    // Transformers, loads and shunts.
    const Phasor high[3] = {b13, b23, b33};
    const Phasor low[3] = {b14, b24, b34};
    const int node[3] = {W::T1_Tr_T1_va, W::T2_Tr_T1_va, W::T3_Tr_T1_va};
    const int primary[3] = {W::T1ia, W::T2ia, W::T3ia};
    const int ratio[3] = {W::T1_Tr_n, W::T2_Tr_n, W::T3_Tr_n};
    const int impedance[3] = {P::T1_Imp_R, P::T2_Imp_R, P::T3_Imp_R};
    const int loadBase[3] = {P::Load1_as, P::Load2_as, P::Load3_as};
    const int shunt[3] = {P::Shunt1_G, P::Shunt2_G, P::Shunt3_G};
    Phasor shuntCurrent[3], primaryCurrent[3];
    double totalLoad = 0.0;
    for (int k = 0; k < 3; ++k) {
        // The ratio comes from the solved slots and is not derived from the tap position, so these
        // checks do not cover the choice of tap.
        const double n = w[ratio[k]];
        const Phasor internal = bus(w, node[k]);
        primaryCurrent[k] = current(w, primary[k], primary[k] + 1);
        expectPhasorNear(high[k] - internal, z(impedance[k]) * primaryCurrent[k], tolerance,
                         "transformer drop");
        expectPhasorNear(low[k], Phasor{n * internal.re, n * internal.im}, tolerance,
                         "transformer ratio");
        const int b = loadBase[k];
        const double v = magnitude(low[k]);
        // A step of 2 with p[b + 5] = 0.1 leaves 0.8 of the load; a step of -3 raises it to 1.3.
        const double shed = 1.0 - u[U::LoadStep(k + 1)] * p[b + 5];
        // One part grows with the square of the voltage, the other comes from state x[k] of load k
        // + 1. Reactive power then follows in the fixed ratio p[b + 3] / p[b + 2], so p[b + 2]
        // must not be zero.
        const double pl = (p[b + 2] * v * v + run.x[k] / p[b + 4]) * shed;
        const double ql = pl * p[b + 3] / p[b + 2];
        totalLoad += pl;
        // S = V conj(I) gives I = conj(S / V). The ratio n that multiplies the voltage towards the
        // low side multiplies this current towards the high side, so the ideal transformer passes
        // power unchanged.
        const Phasor loadCurrent = conjugate(divide(Phasor{pl, ql}, low[k]));
        expectPhasorNear(primaryCurrent[k], Phasor{n * loadCurrent.re, n * loadCurrent.im},
                         tolerance, "load current through the transformer");
        const double s = u[U::ShuntOn(k + 1)];
        shuntCurrent[k] = Phasor{s * p[shunt[k]], s * p[shunt[k] + 1]} * high[k];
    }

    // Current balances.
    expectPhasorNear(l11 + tie12, l13 + tie13, tolerance, "balance at B12");
    expectPhasorNear(l21, l23 + tie12 + tie23, tolerance, "balance at B22");
    expectPhasorNear(l31 + tie13 + tie23, l33, tolerance, "balance at B32");
    expectPhasorNear(l12 + l13, shuntCurrent[0] + primaryCurrent[0], tolerance, "balance at B13");
    expectPhasorNear(l22 + l23, shuntCurrent[1] + primaryCurrent[1], tolerance, "balance at B23");
    expectPhasorNear(l32 + l33, shuntCurrent[2] + primaryCurrent[2], tolerance, "balance at B33");

    // Generators: the power they deliver into their two lines.
    struct Generator {
        Phasor terminal, out;
        int xd, xq, pm0, efmax, genVref, efd0, upLimit, efd;
    };
    const Generator generators[2] = {{b21, l21 + l22, P::G2_xd, P::G2_xq, P::G2_Pm0, P::Efmax(1),
                                      P::GenVref(1), P::Efd0(1), W::up_limit(1), W::Efd(1)},
                                     {b31, l31 + l32, P::G3_xd, P::G3_xq, P::G3_Pm0, P::Efmax(2),
                                      P::GenVref(2), P::Efd0(2), W::up_limit(2), W::Efd(2)}};
    double generated = 0.0;
    for (const Generator& g : generators) {
        const Phasor s = g.terminal * conjugate(g.out);
        EXPECT_NEAR(s.re, p[g.pm0], tolerance) << "generated active power";
        generated += s.re;
        const double v = magnitude(g.terminal);
        const double field = fieldVoltage(v, s.im, p[g.xd], p[g.xq], p[g.pm0]);
        // At the limit the field is held at Efmax. Otherwise a reference of 1.0, a voltage of 0.98
        // and Efd0 = 1.5 give 50 * 0.02 + 1.5 = 2.5. The gain magnifies a voltage error fifty
        // times, hence the wider tolerance below.
        const double law = w[g.upLimit] != 0.0 ? p[g.efmax] : 50.0 * (p[g.genVref] - v) + p[g.efd0];
        EXPECT_NEAR(field, law, 50 * tolerance) << "field relation against the exciter law";
        EXPECT_NEAR(w[g.efd], law, 50 * tolerance) << "field voltage slot";
    }

    // Without losses the source and the generators supply exactly the loads.
    bool lossless = true;
    // Steps by 2 to skip the reactance after each resistance, which relies on the line impedances
    // lying together from L11_R to L33_R. Any resistance or shunt conductance would consume power
    // that totalLoad leaves out, so the balance is checked only without them.
    for (int r = P::L11_R; r <= P::L33_R; r += 2) lossless = lossless && p[r] == 0.0;
    for (int r : {P::Tie12_R, P::Tie13_R, P::Tie23_R, P::T1_Imp_R, P::T2_Imp_R, P::T3_Imp_R,
                  P::Shunt1_G, P::Shunt2_G, P::Shunt3_G})
        lossless = lossless && p[r] == 0.0;
    if (lossless) {
        const Phasor source = b11 * conjugate(l11 + l12);
        EXPECT_NEAR(source.re + generated, totalLoad, tolerance) << "power balance";
    }
}

}  // namespace networktest
