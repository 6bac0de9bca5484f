// The elements of the network that the whole model and the plant both carry:
// branch, shunt, transformer with its load, generator and tie line, as their
// values. Each model keeps its own order of evaluation, its slots, its
// operand texts and its Jacobian; these give the values (and the guarded
// operations, in their order) that both take from the same formulas.
//
// Per-unit conventions: a bus voltage is (1 + re) + j im, a current re + j im
// in the stated branch direction, an impedance r + j x.
#pragma once

#include <cmath>

#include "common/term.h"
#include "modellib/guarded_math.h"

namespace common {

// A complex quantity in the network's conventions. The branch and bus elements
// below are written once for both number types: double (values) and Term
// (values with their gradients), with the same order of operations.
template <class N>
struct PhasorOf {
    N re;
    N im;
};
using Phasor = PhasorOf<double>;

template <class N>
PhasorOf<N> operator+(const PhasorOf<N>& a, const PhasorOf<N>& b)
{
    return {a.re + b.re, a.im + b.im};
}
template <class N>
PhasorOf<N> operator-(const PhasorOf<N>& a, const PhasorOf<N>& b)
{
    return {a.re - b.re, a.im - b.im};
}
template <class N>
PhasorOf<N> operator-(const PhasorOf<N>& a)
{
    return {-a.re, -a.im};
}

// |V| of a bus voltage and its angle in radians.
inline double busMagnitude(Phasor v) { return safeSqrt((1.0 + v.re) * (1.0 + v.re) + v.im * v.im); }
inline double busAngle(Phasor v) { return std::atan2(v.im, 1.0 + v.re); }
// |V|^2 as the load current's denominator writes it: 1 + 2 va + va^2 + vb^2.
inline double loadDenominator(Phasor v) { return 1.0 + 2.0 * v.re + v.re * v.re + v.im * v.im; }

// The source bus: magnitude vsrc at angle asrc.
inline Phasor sourceVoltage(double vsrc, double asrc)
{
    return {std::cos(asrc) * vsrc - 1, std::sin(asrc) * vsrc};
}

// The power the source delivers through the current it takes in.
inline Phasor sourcePower(Phasor v, Phasor current)
{
    return {-((1.0 + v.re) * current.re + v.im * current.im),
            (1.0 + v.re) * current.im - v.im * current.re};
}

// |V| as a term of the bus voltage, with its value v and 1 / v:
// d|V| = ((1 + va) dva + vb dvb) / |V|.
inline Term magnitudeTerm(double v, double invV, const PhasorOf<Term>& bus)
{
    return chained(v, (1.0 + bus.re.value) * invV, bus.re, bus.im.value * invV, bus.im);
}

// Voltage at the far end of a branch of impedance r + j x that carries
// `current` away from `from`.
template <class N>
N farEndRe(double r, double x, const PhasorOf<N>& current, const PhasorOf<N>& from)
{
    return (r * current.re + from.re) - x * current.im;
}
template <class N>
N farEndIm(double r, double x, const PhasorOf<N>& current, const PhasorOf<N>& from)
{
    return (x * current.re + from.im) + r * current.im;
}
template <class N>
PhasorOf<N> dropAlong(double r, double x, const PhasorOf<N>& current, const PhasorOf<N>& from)
{
    return {farEndRe(r, x, current, from), farEndIm(r, x, current, from)};
}

// Current into a shunt admittance g + j b.
template <class N>
PhasorOf<N> shuntCurrent(double g, double b, const PhasorOf<N>& v)
{
    return {g * (1.0 + v.re) - b * v.im, b * (1.0 + v.re) + g * v.im};
}

// Reactive power delivered at a bus with the current counted into the
// generator: (1 + va) ib - vb ia.
template <class N>
N reactivePower(const PhasorOf<N>& v, const PhasorOf<N>& current)
{
    return (1.0 + v.re) * current.im - v.im * current.re;
}

// Active-power balance of a generator with mechanical power pm0.
template <class N>
N powerBalance(double pm0, const PhasorOf<N>& v, const PhasorOf<N>& current)
{
    return ((1.0 + v.re) * current.re + pm0) + v.im * current.im;
}

// The two residuals of a line from `from` to `to`: (V_from - V_to) - Z I.
template <class N>
N lineResidualRe(const PhasorOf<N>& from, const PhasorOf<N>& to, double r, double x,
                 const PhasorOf<N>& current)
{
    return ((from.re - to.re) - r * current.re) + x * current.im;
}
template <class N>
N lineResidualIm(const PhasorOf<N>& from, const PhasorOf<N>& to, double r, double x,
                 const PhasorOf<N>& current)
{
    return (from.im - to.im) - (x * current.re + r * current.im);
}

// Operand texts of a tie line whose impedance is divided by 2 - faulted.
struct TieTexts {
    const char* realPart;       // "R*ia-X*ib"
    const char* imaginaryPart;  // "X*ia+R*ib"
    const char* r;
    const char* x;
    const char* divisor;        // "2-faulted[k]"
};

// R / q and X / q of a closed tie line, for its Jacobian rows.
inline double tieResistanceQuotient(double r, double q, const TieTexts& t)
{
    return checkedDivide(r, t.r, q, t.divisor);
}
inline double tieReactanceQuotient(double x, double q, const TieTexts& t)
{
    return checkedDivide(x, t.x, q, t.divisor);
}

// The residuals of a closed tie line: the voltage drop across it less
// Z I / q (q = 2 - faulted).
inline double tieResidualRe(double drop, double r, double x, Phasor current, double q,
                            const TieTexts& t)
{
    return drop - checkedDivide(r * current.re - x * current.im, t.realPart, q, t.divisor);
}
inline double tieResidualIm(double drop, double r, double x, Phasor current, double q,
                            const TieTexts& t)
{
    return drop - checkedDivide(x * current.re + r * current.im, t.imaginaryPart, q, t.divisor);
}

// A load with exponential recovery behind its transformer (ratio n from the
// internal node to the load bus).
struct LoadParameters {
    double p0;
    double q0;
    double tp;
    double shedStep;
};
struct LoadTexts {
    const char* tp;
    const char* p0;
    const char* denominator;  // "1+2*va+va*va+vb*vb" of the load bus
};
struct LoadSide {
    Phasor bus;       // load bus voltage
    double v;         // its magnitude
    double shed;      // 1 - LoadStep ShedStep
    double invTp;
    double pl;        // active and reactive power
    double invP0;
    double ql;
    double invD;      // 1 / |V|^2 as 1 + 2 va + va^2 + vb^2
    double numRe;     // numerators of the load current
    double numIm;
    Phasor current;   // load current
    Phasor primary;   // the transformer's primary current
};

inline LoadSide loadSide(Phasor node, double n, double loadStep, const LoadParameters& p,
                         double xp, const LoadTexts& t)
{
    LoadSide s;
    s.bus.re = (1.0 + node.re) * n - 1.0;
    s.bus.im = node.im * n;
    const double va = s.bus.re;
    const double vb = s.bus.im;
    s.v = safeSqrt(square(1.0 + va) + square(vb));
    s.shed = 1.0 - loadStep * p.shedStep;
    s.invTp = checkedDivide(1.0, "1", p.tp, t.tp);
    s.pl = (square(s.v) * p.p0 + s.invTp * xp) * s.shed;
    s.invP0 = checkedDivide(1.0, "1", p.p0, t.p0);
    s.ql = s.invP0 * s.pl * p.q0;
    s.invD = checkedDivide(1.0, "1", loadDenominator(s.bus), t.denominator);
    s.numRe = vb * s.ql + s.pl + s.pl * va;
    s.numIm = s.pl * vb - s.ql - va * s.ql;
    s.current = {s.invD * s.numRe, s.invD * s.numIm};
    s.primary = {s.current.re * n, s.current.im * n};
    return s;
}

// A generator's steady-state field relation: Efd from the terminal voltage
// magnitude v and the reactive power q.
struct FieldTexts {
    const char* magnitude;    // "Vgen[m]"
    const char* denominator;  // "sqrt(...)*Vgen[m]"
};
struct FieldRelation {
    double v2;
    double v4;
    double numerator;
    double root;
    double invDenominator;  // 1 / (root v)
    double efd;
};

inline FieldRelation fieldRelation(double v, double q, double xd, double xq, double pm0,
                                   const FieldTexts& t)
{
    FieldRelation f;
    f.v4 = checkedPower(t.magnitude, v, "4", 4.0);
    f.v2 = square(v);
    f.numerator = f.v4 + f.v2 * q * xq + q * xd * f.v2 + square(q) * xd * xq +
                  square(pm0) * xq * xd;
    f.root = safeSqrt(square(pm0) * square(xq) + f.v4 + 2.0 * f.v2 * q * xq +
                      square(q) * square(xq));
    f.invDenominator = checkedDivide(1.0, "1", f.root * v, t.denominator);
    f.efd = f.invDenominator * f.numerator;
    return f;
}

// The recovery of a load: der(xp) = P0 (V^as - V^at) - xp / Tp, with its
// guarded operations in this order.
struct LoadRecoveryTexts {
    const char* v;
    const char* as;
    const char* at;
    const char* xp;
    const char* tp;
};
struct LoadRecovery {
    double powAs;
    double powAt;
    double xpOverTp;
    double derivative;
};

inline LoadRecovery loadRecovery(double v, double xp, double as, double at, double p0, double tp,
                                 const LoadRecoveryTexts& t)
{
    LoadRecovery r;
    r.powAs = checkedPower(t.v, v, t.as, as);
    r.powAt = checkedPower(t.v, v, t.at, at);
    r.xpOverTp = checkedDivide(xp, t.xp, tp, t.tp);
    r.derivative = (r.powAs - r.powAt) * p0 - r.xpOverTp;
    return r;
}

}  // namespace common
