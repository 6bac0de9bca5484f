// The plant's network system and the rest of its equations: one walk from
// the 18 network unknowns through every forward quantity to the residuals
// and, when asked, the analytic Jacobian; the solve loop with the model's own
// error handler; the load-recovery derivatives and the bus angles, magnitudes
// and load totals.
//
// The walk is written once, in the arithmetic of common::Term: while
// termGradients is set, every quantity carries its gradient with respect to
// the unknowns beside its value, and the Jacobian entries are the partial
// derivatives of the residuals by the chain rule. Values are the same either
// way (the operators keep the order of operations).
//
// The guarded operations keep the model's order: those of the residuals as
// the walk meets them, then those of the Jacobian in their fixed order once
// the walk is done (checkJacobianOperations), before the Jacobian is
// written. The gradients take the reciprocals they need by plain division,
// equal to the guarded quotients of the same divisors; a divisor that a
// guarded operation refuses has only made gradients infinite that are then
// dropped with the failed evaluation.
//
// The solve loop arms errorJumpBuffer around each evaluation; everything it
// needs after a jump is static (the network storage) or set before the
// setjmp and not changed afterwards.
#include <cmath>
#include <csetjmp>

#include "modellib/array_core.h"
#include "core/block_state.h"
#include "core/console.h"
#include "modellib/guarded_math.h"
#include "solvers/nonlinear_solver.h"
#include "common/level_gate.h"
#include "common/network_elements.h"
#include "common/network_solve.h"
#include "plant_model.h"
#include "modellib/real_array.h"
#include "modellib/temp_pools.h"

namespace plant {

namespace {

using common::levelGate;

// Slots of equationTemps.
enum : int {
    T_Shed1, T_Shed2, T_Shed3,          // 1 - LoadStep[k] ShedStep
    T_InvTp1, T_InvTp2, T_InvTp3,       // 1 / Tp
    T_InvP01, T_InvP02, T_InvP03,       // 1 / P0
    T_InvD1, T_InvD2, T_InvD3,          // 1 / denominator of the load current
    T_Q1, T_Q2, T_Q3,                   // 2 - faulted[k]
    T_Open1, T_Open2, T_Open3,          // 1.0 while tie k is open
    T_G2V4, T_G2V2, T_G2N, T_G2S, T_G2InvSV, T_G2Field,
    T_G3V4, T_G3V2, T_G3N, T_G3S, T_G3InvSV, T_G3Field,
    // Level 2.
    T_Load1PowAs, T_Load1PowAt, T_Load1XpTp,
    T_Load3PowAs, T_Load3PowAt, T_Load3XpTp,
    T_Load2PowAs, T_Load2PowAt, T_Load2XpTp,
    T_Count,
};
static_assert(static_cast<int>(T_Count) <= static_cast<int>(NumEquationTemps));

constinit double* const E = equationTemps;

// One load with its transformer: slots, parameters and operand texts.
struct LoadSide {
    int nodeVa, nodeVb;                   // unknowns: the transformer's internal node
    int tva, tvb, tn, tia, tib, tr, tx;  // auxiliaries of the transformer
    int bva, bvb;                         // outputs: load bus voltage
    int voltage;                          // auxiliary: load voltage magnitude
    int pl, ql, ia, ib;                   // outputs: load power and current
    int state;
    int pP0, pQ0, pTp, pShed, uLoadStep, pAs, pAt;
    int tShed, tInvTp, tInvP0, tInvD;
    const char* tpText;
    const char* p0Text;
    const char* denominatorText;
    // Texts of the Jacobian's guarded operations: |V|, the denominator
    // squared and, for loads 2 and 3, the load current's term over it.
    const char* magnitudeText;
    const char* denominatorSquaredText;
    const char* currentTermText;
};

constexpr LoadSide kLoad1 = {
    N_T1va, N_T1vb,
    W::T1_Tr_T1_va, W::T1_Tr_T1_vb, W::T1_Tr_n, W::T1ia, W::T1ib, W::T1_Imp_R, W::T1_Imp_X,
    Y::B14va, Y::B14vb, W::Load1_V, Y::Load1Pl, Y::Load1Ql, Y::Load1ia, Y::Load1ib,
    X::Load1_xp, P::Load1_P0, P::Load1_Q0, P::Load1_Tp, P::Load1_ShedStep, U::LoadStep(1),
    P::Load1_as, P::Load1_at, T_Shed1, T_InvTp1, T_InvP01, T_InvD1,
    "Load1.Tp", "Load1.P0", "1+2*B14va+B14va*B14va+B14vb*B14vb",
    "sqrt((1+B14va)*(1+B14va)+B14vb*B14vb)", "(1+2*B14va+B14va*B14va+B14vb*B14vb)^2",
    nullptr};
constexpr LoadSide kLoad2 = {
    N_T2va, N_T2vb,
    W::T2_Tr_T1_va, W::T2_Tr_T1_vb, W::T2_Tr_n, W::T2ia, W::T2ib, W::T2_Imp_R, W::T2_Imp_X,
    Y::B24va, Y::B24vb, W::Load2_V, Y::Load2Pl, Y::Load2Ql, Y::Load2ia, Y::Load2ib,
    X::Load2_xp, P::Load2_P0, P::Load2_Q0, P::Load2_Tp, P::Load2_ShedStep, U::LoadStep(2),
    P::Load2_as, P::Load2_at, T_Shed2, T_InvTp2, T_InvP02, T_InvD2,
    "Load2.Tp", "Load2.P0", "1+2*B24va+B24va*B24va+B24vb*B24vb",
    "sqrt((1+B24va)*(1+B24va)+B24vb*B24vb)", "(1+2*B24va+B24va*B24va+B24vb*B24vb)^2",
    "(B24vb*Load2Ql+Load2Pl+Load2Pl*B24va)*(2+2*B24va)"};
constexpr LoadSide kLoad3 = {
    N_T3va, N_T3vb,
    W::T3_Tr_T1_va, W::T3_Tr_T1_vb, W::T3_Tr_n, W::T3ia, W::T3ib, W::T3_Imp_R, W::T3_Imp_X,
    Y::B34va, Y::B34vb, W::Load3_V, Y::Load3Pl, Y::Load3Ql, Y::Load3ia, Y::Load3ib,
    X::Load3_xp, P::Load3_P0, P::Load3_Q0, P::Load3_Tp, P::Load3_ShedStep, U::LoadStep(3),
    P::Load3_as, P::Load3_at, T_Shed3, T_InvTp3, T_InvP03, T_InvD3,
    "Load3.Tp", "Load3.P0", "1+2*B34va+B34va*B34va+B34vb*B34vb",
    "sqrt((1+B34va)*(1+B34va)+B34vb*B34vb)", "(1+2*B34va+B34va*B34va+B34vb*B34vb)^2",
    "(B34vb*Load3Ql+Load3Pl+Load3Pl*B34va)*(2+2*B34va)"};

// A generator's field relation.
struct Generator {
    int voltage;   // output: terminal voltage magnitude
    int qg;        // output: reactive power
    int pXd, pXq, pPm0;
    int tV4, tV2, tN, tS, tInvSV, tField;
    const char* voltageText;
    const char* denominatorText;
};

constexpr Generator kG2 = {
    Y::Vgen(1), Y::G2Qg, P::G2_xd, P::G2_xq, P::G2_Pm0, T_G2V4, T_G2V2, T_G2N, T_G2S, T_G2InvSV,
    T_G2Field, "Vgen[1]",
    "sqrt(G2.Pm0^2*G2.xq^2+Vgen[1]^4+2*Vgen[1]^2*G2Qg*G2.xq+G2Qg^2*G2.xq^2)*Vgen[1]"};
constexpr Generator kG3 = {
    Y::Vgen(2), Y::G3Qg, P::G3_xd, P::G3_xq, P::G3_Pm0, T_G3V4, T_G3V2, T_G3N, T_G3S, T_G3InvSV,
    T_G3Field, "Vgen[2]",
    "sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*G3Qg*G3.xq+G3Qg^2*G3.xq^2)*Vgen[2]"};

constexpr common::TieTexts kTie12Texts = {"Tie12.R*Tie12ia-Tie12.X*Tie12ib",
                                          "Tie12.X*Tie12ia+Tie12.R*Tie12ib", "Tie12.R", "Tie12.X",
                                          "2-faulted[1]"};
constexpr common::TieTexts kTie13Texts = {"Tie13.R*Tie13ia-Tie13.X*Tie13ib",
                                          "Tie13.X*Tie13ia+Tie13.R*Tie13ib", "Tie13.R", "Tie13.X",
                                          "2-faulted[3]"};
constexpr common::TieTexts kTie23Texts = {"Tie23.R*Tie23ia-Tie23.X*Tie23ib",
                                          "Tie23.X*Tie23ia+Tie23.R*Tie23ib", "Tie23.R", "Tie23.X",
                                          "2-faulted[2]"};

// A tie line: its divisor and open flag, impedance, current and texts.
struct TieLine {
    int faulted;
    int tQ, tOpen;
    int pR, pX;
    int nRe, nIm;  // unknowns: its current
    const common::TieTexts* texts;
};

constexpr TieLine kTie12 = {U::faulted(1), T_Q1, T_Open1, P::Tie12_R, P::Tie12_X,
                            N_Tie12ia,     N_Tie12ib, &kTie12Texts};
constexpr TieLine kTie23 = {U::faulted(2), T_Q2, T_Open2, P::Tie23_R, P::Tie23_X,
                            N_Tie23ia,     N_Tie23ib, &kTie23Texts};
constexpr TieLine kTie13 = {U::faulted(3), T_Q3, T_Open3, P::Tie13_R, P::Tie13_X,
                            N_Tie13ia,     N_Tie13ib, &kTie13Texts};

// ---- The walk -----------------------------------------------------------------

using common::Phasor;
using common::Term;
using TermPhasor = common::PhasorOf<Term>;

Phasor valueOf(const TermPhasor& t) { return {t.re.value, t.im.value}; }

// A phasor into two adjacent slots (re, then im).
void put(double* v, int re, const TermPhasor& value)
{
    v[re] = value.re.value;
    v[re + 1] = value.im.value;
}

// Load k behind its transformer, from the transformer's internal node: every
// quantity of the load side into its slot, and the transformer's primary
// current as terms.
TermPhasor loadSide(const PlantCall& c, const LoadSide& k)
{
    const double* p = c.parameters;
    double* y = c.outputs;
    double* w = c.auxiliaries;
    const double n = w[k.tn];
    const common::LoadSide s = common::loadSide(
        {w[k.tva], w[k.tvb]}, n, c.inputs[k.uLoadStep],
        {p[k.pP0], p[k.pQ0], p[k.pTp], p[k.pShed]}, c.states[k.state],
        {k.tpText, k.p0Text, k.denominatorText});
    y[k.bva] = s.bus.re;
    y[k.bvb] = s.bus.im;
    w[k.voltage] = s.v;
    E[k.tShed] = s.shed;
    E[k.tInvTp] = s.invTp;
    y[k.pl] = s.pl;
    E[k.tInvP0] = s.invP0;
    y[k.ql] = s.ql;
    E[k.tInvD] = s.invD;
    y[k.ia] = s.current.re;
    y[k.ib] = s.current.im;
    w[k.tia] = s.primary.re;
    w[k.tib] = s.primary.im;
    if (!common::termGradients)
        return {common::constantTerm(s.primary.re), common::constantTerm(s.primary.im)};

    // The load bus is n times the internal node; its magnitude, the powers,
    // the load current and the primary current follow by the chain rule, with
    // d(denominator) = (2 + 2 va) dva + 2 vb dvb.
    const double va = s.bus.re;
    const double vb = s.bus.im;
    const double pl0 = s.pl;
    const double ql0 = s.ql;
    const double invV = 1.0 / s.v;
    const double invD = s.invD;
    const double invD2 = 1.0 / square(common::loadDenominator(s.bus));
    TermPhasor bus;
    bus.re = common::plusUnknown(common::constantTerm(va), n, k.nodeVa);
    bus.im = common::plusUnknown(common::constantTerm(vb), n, k.nodeVb);
    const Term v = common::chained(s.v, invV * (1 + va), bus.re, invV * vb, bus.im);
    const Term pl = common::scaledAs(pl0, 2 * s.v * p[k.pP0] * s.shed, v);
    const Term ql = common::scaledAs(ql0, s.invP0 * p[k.pQ0], pl);
    const common::WeightedTerm re[6] = {{invD * ql0, &bus.im},
                                        {invD * vb, &ql},
                                        {invD * (1 + va), &pl},
                                        {invD * pl0, &bus.re},
                                        {-s.numRe * invD2 * (2 + 2 * va), &bus.re},
                                        {-s.numRe * invD2 * (2 * vb), &bus.im}};
    const common::WeightedTerm im[6] = {{invD * vb, &pl},
                                        {invD * pl0, &bus.im},
                                        {-invD * (1 + va), &ql},
                                        {-invD * ql0, &bus.re},
                                        {-s.numIm * invD2 * (2 + 2 * va), &bus.re},
                                        {-s.numIm * invD2 * (2 * vb), &bus.im}};
    const Term currentRe = common::chainedSum(s.current.re, re, 6);
    const Term currentIm = common::chainedSum(s.current.im, im, 6);
    return {common::scaledAs(s.primary.re, n, currentRe),
            common::scaledAs(s.primary.im, n, currentIm)};
}

// |V| of a generator bus.
Term busMagnitude(const TermPhasor& bus)
{
    const double v = common::busMagnitude(valueOf(bus));
    if (!common::termGradients) return common::constantTerm(v);
    return common::magnitudeTerm(v, 1.0 / v, bus);
}

// Q = (1 + va) ib - vb ia delivered at a generator bus, its gradient in the
// Jacobian's own order (see the rows below).
Term reactivePower(const TermPhasor& v, const TermPhasor& i)
{
    const common::WeightedTerm links[4] = {{i.im.value, &v.re},
                                           {1 + v.re.value, &i.im},
                                           {-i.re.value, &v.im},
                                           {-v.im.value, &i.re}};
    return common::chainedSum(common::reactivePower(valueOf(v), valueOf(i)), links, 4);
}

// A generator's field relation F(V, Q) into its temporaries, as a term of V
// and Q.
Term fieldRelation(const PlantCall& c, const Generator& g, const Term& voltage, const Term& charge)
{
    const double* p = c.parameters;
    const double v = voltage.value;
    const double q = charge.value;
    const double xd = p[g.pXd];
    const double xq = p[g.pXq];
    const common::FieldRelation f =
        common::fieldRelation(v, q, xd, xq, p[g.pPm0], {g.voltageText, g.denominatorText});
    E[g.tV4] = f.v4;
    E[g.tV2] = f.v2;
    E[g.tN] = f.numerator;
    E[g.tS] = f.root;
    E[g.tInvSV] = f.invDenominator;
    E[g.tField] = f.efd;
    if (!common::termGradients) return common::constantTerm(f.efd);

    const double v3 = std::pow(v, 3.0);
    const double invS = 1.0 / f.root;
    const double invSV2 = 1.0 / square(f.root * v);
    const double nV = 4 * v3 + 2 * v * q * xq + 2 * q * xd * v;
    const double nQ = f.v2 * xq + xd * f.v2 + 2 * q * xd * xq;
    const double sV = (2 * v3 + 2 * v * q * xq) * invS;
    const double sQ = (f.v2 * xq + q * xq * xq) * invS;
    const double dV = sV * v + f.root;  // d(S V)/dV
    const double dQ = sQ * v;           // d(S V)/dQ
    const double fV = nV * f.invDenominator - f.numerator * invSV2 * dV;
    const double fQ = nQ * f.invDenominator - f.numerator * invSV2 * dQ;
    return common::chained(f.efd, fV, voltage, fQ, charge);
}

void tieDivisor(const double* u, const TieLine& t)
{
    E[t.tQ] = common::tieDivisor(u[t.faulted]);
    E[t.tOpen] = E[t.tQ] == 0.0 ? 1.0 : 0.0;
}

// The rows that the common formulas do not give as terms (a line's row is
// its formula of network_elements.h in Term arithmetic). A tie's row takes
// its value from the guarded quotient by 2 - faulted; the power balances,
// like Q above, write their gradients out in the Jacobian's own order of
// operations, which the Term operators would round differently (the
// solver's iterates, and the results, would move in their last digits).

// A tie line's row, real or imaginary part. Closed: the voltage drop across
// it less Z I / (2 - faulted), the quotients R / q and X / q entering at the
// tie's own currents; open: its own current.
Term tieRow(const PlantCall& c, const TieLine& t, bool imaginary, const Term& drop,
            const TermPhasor& current)
{
    if (E[t.tOpen] != 0.0) return imaginary ? current.im : current.re;
    const double r = c.parameters[t.pR];
    const double x = c.parameters[t.pX];
    const double q = E[t.tQ];
    Term row = drop;
    if (common::termGradients) {
        const double rOverQ = r / q;
        const double xOverQ = x / q;
        row = imaginary ? common::plusUnknown(common::plusUnknown(drop, -xOverQ, t.nRe), -rOverQ,
                                              t.nIm)
                        : common::plusUnknown(common::plusUnknown(drop, -rOverQ, t.nRe), xOverQ,
                                              t.nIm);
    }
    row.value = imaginary ? common::tieResidualIm(drop.value, r, x, valueOf(current), q, *t.texts)
                          : common::tieResidualRe(drop.value, r, x, valueOf(current), q, *t.texts);
    return row;
}

// The active-power balance of a generator, ((1 + va) ia + Pm0) + vb ib.
Term powerRow(double pm0, const TermPhasor& v, const TermPhasor& i)
{
    const common::WeightedTerm links[4] = {{i.re.value, &v.re},
                                           {1 + v.re.value, &i.re},
                                           {i.im.value, &v.im},
                                           {v.im.value, &i.im}};
    return common::chainedSum(common::powerBalance(pm0, valueOf(v), valueOf(i)), links, 4);
}

// A guarded reciprocal, made for its check and report.
void checkReciprocal(double divisor, const char* divisorText)
{
    checkedDivide(1.0, "1", divisor, divisorText);
}

// A load's operations: 1 / |V|, the load current's term over the squared
// denominator (loads 2 and 3), and 1 over that square.
void checkLoadOperations(const PlantCall& c, const LoadSide& k)
{
    const double* y = c.outputs;
    const double va = y[k.bva], vb = y[k.bvb];
    const double d2 = square(common::loadDenominator({va, vb}));
    checkReciprocal(c.auxiliaries[k.voltage], k.magnitudeText);
    if (k.currentTermText != nullptr)
        checkedDivide((vb * y[k.ql] + y[k.pl] + y[k.pl] * va) * (2 + 2 * va), k.currentTermText, d2,
                      k.denominatorSquaredText);
    checkReciprocal(d2, k.denominatorSquaredText);
}

// The guarded operations of the Jacobian, in their fixed order, on the slots
// and temporaries the walk has left: made for their checks and reports
// alone. The walk's gradients take the same quotients by plain division (a
// divisor refused here has only made gradients infinite, dropped with the
// failed evaluation); the dividends of the load-1 term, the load currents'
// terms and G3's angle term, which the gradients form in their own order,
// are written out here as the reports quote them. A tie's R and X quotients
// are made only while the tie is closed.
void checkJacobianOperations(const PlantCall& c)
{
    const double* p = c.parameters;
    const double* u = c.inputs;
    const double* y = c.outputs;
    const double* w = c.auxiliaries;
    const bool closed1 = E[T_Open1] == 0.0;
    const bool closed2 = E[T_Open2] == 0.0;
    const bool closed3 = E[T_Open3] == 0.0;

    // Load 1.
    {
        const double va = y[Y::B14va], vb = y[Y::B14vb], n = w[W::T1_Tr_n];
        const double sign = E[T_Q1] == 0.0 ? 0.0 : -1.0;
        const double term =
            2 * vb * (1 - u[U::LoadStep(1)] * p[P::Load1_ShedStep]) * p[P::Load1_P0] *
            w[W::Load1_V] *
            (p[P::Load1_Q0] *
                 (vb * n * w[W::T1_Imp_X] * sign + ((-1) - va) * n * w[W::T1_Imp_R] * sign) *
                 E[T_InvP01] +
             (1 + va) * n * w[W::T1_Imp_X] * sign + vb * n * w[W::T1_Imp_R] * sign);
        checkedDivide(
            term,
            "2*B14vb*(1-LoadStep[1]*Load1.ShedStep)*Load1.P0*Load1.V*(Load1.Q0*(B14vb*T1.Tr.n*"
            "T1.Imp.X*(if 2-faulted[1] == 0 then 0 else (-1))+((-1)-B14va)*T1.Tr.n*T1.Imp.R*(if "
            "2-faulted[1] == 0 then 0 else (-1)))/Load1.P0+(1+B14va)*T1.Tr.n*T1.Imp.X*(if "
            "2-faulted[1] == 0 then 0 else (-1))+B14vb*T1.Tr.n*T1.Imp.R*(if 2-faulted[1] == 0 "
            "then 0 else (-1)))",
            w[W::Load1_V], kLoad1.magnitudeText);
        checkLoadOperations(c, kLoad1);
    }
    if (closed1) common::tieResistanceQuotient(p[P::Tie12_R], E[T_Q1], kTie12Texts);

    checkLoadOperations(c, kLoad2);

    // G2.
    {
        const double v = y[Y::Vgen(1)];
        checkedPower("Vgen[1]", v, "3", 3.0);
        checkReciprocal(E[T_G2S],
                        "sqrt(G2.Pm0^2*G2.xq^2+Vgen[1]^4+2*Vgen[1]^2*G2Qg*G2.xq+G2Qg^2*G2.xq^2)");
        checkReciprocal(
            square(E[T_G2S] * v),
            "(sqrt(G2.Pm0^2*G2.xq^2+Vgen[1]^4+2*Vgen[1]^2*G2Qg*G2.xq+G2Qg^2*G2.xq^2)*Vgen[1])^2");
        checkReciprocal(v, "sqrt((1+B21va)*(1+B21va)+B21vb*B21vb)");
    }
    if (closed2) common::tieResistanceQuotient(p[P::Tie23_R], E[T_Q2], kTie23Texts);

    checkLoadOperations(c, kLoad3);

    // G3.
    {
        const double v = y[Y::Vgen(2)];
        const double q = y[Y::G3Qg];
        const double xd = p[P::G3_xd], xq = p[P::G3_xq];
        const double s = E[T_G3S];
        const double v3 = checkedPower("Vgen[2]", v, "3", 3.0);
        const double rootTerm = checkedDivide(
            2 * v * (v3 + xq * q * v), "2*Vgen[2]*(Vgen[2]^3+G3.xq*G3Qg*Vgen[2])", s,
            "sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*G3Qg*G3.xq+G3Qg^2*G3.xq^2)");
        checkReciprocal(s,
                        "sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*G3Qg*G3.xq+G3Qg^2*G3.xq^2)");
        const double invSV2 = checkedDivide(
            1.0, "1", square(s * v),
            "(sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*G3Qg*G3.xq+G3Qg^2*G3.xq^2)*Vgen[2])^2");
        // vb times minus the derivative of the field relation along V at fixed Q.
        const double vb = y[Y::B31vb];
        const double nV = 4 * v3 + 2 * xq * q * v + 2 * q * xd * v;
        const double angleTerm = vb * (E[T_G3N] * (rootTerm + s) * invSV2 - nV * E[T_G3InvSV]);
        checkedDivide(
            angleTerm,
            "B31vb*((Vgen[2]^4+Vgen[2]^2*G3Qg*G3.xq+G3Qg*G3.xd*Vgen[2]^2+G3Qg^2*G3.xd*G3.xq+G3.Pm0^"
            "2*G3.xq*G3.xd)*(2*Vgen[2]*(Vgen[2]^3+G3.xq*G3Qg*Vgen[2])/sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]"
            "^4+2*Vgen[2]^2*G3Qg*G3.xq+G3Qg^2*G3.xq^2)+sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*"
            "G3Qg*G3.xq+G3Qg^2*G3.xq^2))/(sqrt(G3.Pm0^2*G3.xq^2+Vgen[2]^4+2*Vgen[2]^2*G3Qg*G3.xq+G3"
            "Qg^2*G3.xq^2)*Vgen[2])^2-(4*Vgen[2]^3+2*G3.xq*G3Qg*Vg...",
            v, "sqrt((1+B31va)*(1+B31va)+B31vb*B31vb)");
        checkReciprocal(v, "sqrt((1+B31va)*(1+B31va)+B31vb*B31vb)");
    }
    if (closed3) common::tieResistanceQuotient(p[P::Tie13_R], E[T_Q3], kTie13Texts);

    // The X quotients, once for each row of each closed tie, in row order.
    if (closed1) common::tieReactanceQuotient(p[P::Tie12_X], E[T_Q1], kTie12Texts);
    if (closed2) common::tieReactanceQuotient(p[P::Tie23_X], E[T_Q2], kTie23Texts);
    if (closed3) common::tieReactanceQuotient(p[P::Tie13_X], E[T_Q3], kTie13Texts);
    if (closed3) common::tieReactanceQuotient(p[P::Tie13_X], E[T_Q3], kTie13Texts);
    if (closed2) common::tieReactanceQuotient(p[P::Tie23_X], E[T_Q2], kTie23Texts);
    if (closed1) common::tieReactanceQuotient(p[P::Tie12_X], E[T_Q1], kTie12Texts);
}

// The rows of the pattern: which columns of each residual are written.
struct RowPattern {
    const int* first;   // columns of the first area
    const int* second;  // columns of the second area, or null
};

constexpr RowPattern kRowPatterns[NumUnknowns] = {
    {Area1Unknowns, Area2Unknowns},  // Tie12, imaginary part
    {Area2Unknowns, nullptr},         // field relation of G2
    {Area2Unknowns, Area3Unknowns},  // Tie23, imaginary part
    {Area3Unknowns, nullptr},         // field relation of G3
    {Area1Unknowns, Area3Unknowns},  // Tie13, imaginary part
    {Area1Unknowns, Area3Unknowns},  // Tie13, real part
    {Area3Unknowns, nullptr},         // L31, imaginary part
    {Area3Unknowns, nullptr},         // active power of G3
    {Area3Unknowns, nullptr},         // L32, real part
    {Area2Unknowns, Area3Unknowns},  // Tie23, real part
    {Area2Unknowns, nullptr},         // L21, imaginary part
    {Area2Unknowns, nullptr},         // active power of G2
    {Area2Unknowns, nullptr},         // L22, real part
    {Area1Unknowns, Area2Unknowns},  // Tie12, real part
    {Area1Unknowns, nullptr},         // L11, real part
    {Area1Unknowns, nullptr},         // L11, imaginary part
    {Area1Unknowns, nullptr},         // L12, imaginary part
    {Area1Unknowns, nullptr},         // L12, real part
};

}  // namespace

void evaluateNetwork(const PlantCall& c, double* f, double* jacobian)
{
    const double* p = c.parameters;
    const double* u = c.inputs;
    double* y = c.outputs;
    double* w = c.auxiliaries;
    common::termGradients = jacobian != nullptr ? 1 : 0;

    Term e[NumUnknowns];
    for (int k = 0; k < NumUnknowns; ++k) e[k] = common::unknownTerm(*unknownSlot(c, k), k);
    const TermPhasor tie12 = {e[N_Tie12ia], e[N_Tie12ib]};
    const TermPhasor tie13 = {e[N_Tie13ia], e[N_Tie13ib]};
    const TermPhasor tie23 = {e[N_Tie23ia], e[N_Tie23ib]};
    const TermPhasor l11 = {e[N_L11ia], e[N_L11ib]};
    const TermPhasor l21 = {e[N_L21ia], e[N_L21ib]};
    const TermPhasor l31 = {e[N_L31ia], e[N_L31ib]};

    // Area 1 and area 2 load sides.
    const TermPhasor t1 = loadSide(c, kLoad1);
    const TermPhasor t2 = loadSide(c, kLoad2);

    // Area 2 network.
    const TermPhasor b23 =
        common::dropAlong(w[W::T2_Imp_R], w[W::T2_Imp_X], t2, {e[N_T2va], e[N_T2vb]});
    put(y, Y::B23va, b23);
    const TermPhasor l23 = -((tie12 - l21) + tie23);
    put(y, Y::L23ia, l23);
    const TermPhasor b22 = common::dropAlong(p[P::L23_R], p[P::L23_X], l23, b23);
    put(y, Y::B22va, b22);
    const TermPhasor shunt2 = common::shuntCurrent(u[U::ShuntOn(2)] * p[P::Shunt2_G],
                                                   u[U::ShuntOn(2)] * p[P::Shunt2_B], b23);
    put(y, Y::Shunt2ia, shunt2);
    const TermPhasor l22 = (shunt2 - l23) + t2;
    put(y, Y::L22ia, l22);
    // The generator bus from the tie bus along L21 (real part) and from the
    // shunt bus along L22 (imaginary part).
    const TermPhasor b21 = {common::farEndRe(p[P::L21_R], p[P::L21_X], l21, b22),
                            common::farEndIm(p[P::L22_R], p[P::L22_X], l22, b23)};
    put(y, Y::B21va, b21);
    const Term vgen1 = busMagnitude(b21);
    y[Y::Vgen(1)] = vgen1.value;
    const TermPhasor g2 = -(l21 + l22);
    put(y, Y::G2ia, g2);
    const Term q2 = reactivePower(b21, g2);
    y[Y::G2Qg] = q2.value;

    // Area 3 load side and network.
    const TermPhasor t3 = loadSide(c, kLoad3);
    const TermPhasor b33 =
        common::dropAlong(w[W::T3_Imp_R], w[W::T3_Imp_X], t3, {e[N_T3va], e[N_T3vb]});
    put(y, Y::B33va, b33);
    const TermPhasor l33 = (l31 + tie13) + tie23;
    put(y, Y::L33ia, l33);
    const TermPhasor b32 = common::dropAlong(p[P::L33_R], p[P::L33_X], l33, b33);
    put(y, Y::B32va, b32);
    const TermPhasor shunt3 = common::shuntCurrent(u[U::ShuntOn(3)] * p[P::Shunt3_G],
                                                   u[U::ShuntOn(3)] * p[P::Shunt3_B], b33);
    put(y, Y::Shunt3ia, shunt3);
    const TermPhasor l32 = (shunt3 - l33) + t3;
    put(y, Y::L32ia, l32);
    // The generator bus from the tie bus along L31 (real part) and from the
    // shunt bus along L32 (imaginary part).
    const TermPhasor b31 = {common::farEndRe(p[P::L31_R], p[P::L31_X], l31, b32),
                            common::farEndIm(p[P::L32_R], p[P::L32_X], l32, b33)};
    put(y, Y::B31va, b31);
    const Term vgen2 = busMagnitude(b31);
    y[Y::Vgen(2)] = vgen2.value;
    const TermPhasor g3 = -(l31 + l32);
    put(y, Y::G3ia, g3);
    const Term q3 = reactivePower(b31, g3);
    y[Y::G3Qg] = q3.value;

    // Area 1 network.
    const TermPhasor b13 =
        common::dropAlong(w[W::T1_Imp_R], w[W::T1_Imp_X], t1, {e[N_T1va], e[N_T1vb]});
    put(y, Y::B13va, b13);
    const TermPhasor l13 = (l11 + tie12) - tie13;
    put(y, Y::L13ia, l13);
    const TermPhasor b12 = common::dropAlong(p[P::L13_R], p[P::L13_X], l13, b13);
    put(y, Y::B12va, b12);
    const TermPhasor shunt1 = common::shuntCurrent(u[U::ShuntOn(1)] * p[P::Shunt1_G],
                                                   u[U::ShuntOn(1)] * p[P::Shunt1_B], b13);
    put(y, Y::Shunt1ia, shunt1);
    const TermPhasor l12 = (shunt1 - l13) + t1;
    put(y, Y::L12ia, l12);

    // Ties and field relations.
    tieDivisor(u, kTie12);
    const Term field2 = fieldRelation(c, kG2, vgen1, q2);
    tieDivisor(u, kTie23);
    const Term field3 = fieldRelation(c, kG3, vgen2, q3);
    tieDivisor(u, kTie13);

    // The rows, in residual order. The source bus is set by the parameter
    // section.
    const TermPhasor b11 = {common::constantTerm(w[W::B11va]),
                            common::constantTerm(w[W::B11vb])};
    Term r[NumUnknowns];
    r[R_Tie12Im] = tieRow(c, kTie12, true, b22.im - b12.im, tie12);
    r[R_FieldG2] = u[U::Efd(1)] + (-field2);
    r[R_Tie23Im] = tieRow(c, kTie23, true, b22.im - b32.im, tie23);
    r[R_FieldG3] = u[U::Efd(2)] + (-field3);
    r[R_Tie13Im] = tieRow(c, kTie13, true, b12.im - b32.im, tie13);
    r[R_Tie13Re] = tieRow(c, kTie13, false, b12.re - b32.re, tie13);
    r[R_L31Im] = common::lineResidualIm(b31, b32, p[P::L31_R], p[P::L31_X], l31);
    r[R_PowerG3] = powerRow(p[P::G3_Pm0], b31, g3);
    r[R_L32Re] = common::lineResidualRe(b31, b33, p[P::L32_R], p[P::L32_X], l32);
    r[R_Tie23Re] = tieRow(c, kTie23, false, b22.re - b32.re, tie23);
    r[R_L21Im] = common::lineResidualIm(b21, b22, p[P::L21_R], p[P::L21_X], l21);
    r[R_PowerG2] = powerRow(p[P::G2_Pm0], b21, g2);
    r[R_L22Re] = common::lineResidualRe(b21, b23, p[P::L22_R], p[P::L22_X], l22);
    r[R_Tie12Re] = tieRow(c, kTie12, false, b22.re - b12.re, tie12);
    r[R_L11Re] = common::lineResidualRe(b11, b12, p[P::L11_R], p[P::L11_X], l11);
    r[R_L11Im] = common::lineResidualIm(b11, b12, p[P::L11_R], p[P::L11_X], l11);
    r[R_L12Im] = common::lineResidualIm(b11, b13, p[P::L12_R], p[P::L12_X], l12);
    r[R_L12Re] = common::lineResidualRe(b11, b13, p[P::L12_R], p[P::L12_X], l12);
    for (int i = 0; i < NumUnknowns; ++i) f[i] = r[i].value;
    common::termGradients = 0;
    if (jacobian == nullptr) return;

    // The Jacobian: cleared, its guarded operations, then the pattern, row by
    // row.
    RealArray jacobianArray;
    std::int32_t jacobianDims[2] = {NumUnknowns, NumUnknowns};
    jacobianArray.ndims = 2;
    jacobianArray.dims = jacobianDims;
    jacobianArray.data = jacobian;
    realArrayFillInto(jacobianArray, 0.0);
    checkJacobianOperations(c);
    for (int i = 0; i < NumUnknowns; ++i) {
        const RowPattern& pattern = kRowPatterns[i];
        for (int a = 0; a < 8; ++a) {
            int j = pattern.first[a];
            jacobian[i + NumUnknowns * j] = r[i].gradient[j];
        }
        if (pattern.second) {
            for (int a = 0; a < 8; ++a) {
                int j = pattern.second[a];
                jacobian[i + NumUnknowns * j] = r[i].gradient[j];
            }
        }
    }
}

// ---- The rest of the equations ----------------------------------------------

namespace {

double magnitude(double va, double vb) { return common::busMagnitude({va, vb}); }
double angle(double va, double vb) { return common::busAngle({va, vb}); }

// A failed solve leaves the evaluation at once with the solver's code.
constinit const common::NetworkSolveSetup networkSolve = {
    NetworkUnknowns, &history, evaluateNetwork, nullptr, nullptr, 0};

void levelOneOutputs(const PlantCall& c)
{
    double* y = c.outputs;
    const double* w = c.auxiliaries;
    y[Y::Vload(1)] = w[W::Load1_V];
    y[Y::Vload(2)] = w[W::Load2_V];
    y[Y::Vload(3)] = w[W::Load3_V];
    y[Y::Vhigh(1)] = magnitude(y[Y::B13va], y[Y::B13vb]);
    y[Y::Vhigh(2)] = magnitude(y[Y::B23va], y[Y::B23vb]);
    y[Y::Vhigh(3)] = magnitude(y[Y::B33va], y[Y::B33vb]);
    y[Y::Srcia] = -(y[Y::L11ia] + y[Y::L12ia]);
    y[Y::Srcib] = -(y[Y::L11ib] + y[Y::L12ib]);
    y[Y::L11ia_copy] = y[Y::L11ia];
    const common::Phasor power =
        common::sourcePower({w[W::B11va], w[W::B11vb]}, {y[Y::Srcia], y[Y::Srcib]});
    y[Y::Psrc] = power.re;
    y[Y::Qsrc] = power.im;
}

// Load recovery: P0 (V^as - V^at) - xp / Tp, without the shedding factor.
void loadDerivative(const PlantCall& c, const LoadSide& k, int tAs, int tAt, int tXpTp,
                    const char* vText, const char* asText, const char* atText,
                    const char* xpText, double* derivatives)
{
    const double* p = c.parameters;
    const common::LoadRecovery r =
        common::loadRecovery(c.auxiliaries[k.voltage], c.states[k.state], p[k.pAs], p[k.pAt],
                             p[k.pP0], p[k.pTp], {vText, asText, atText, xpText, k.tpText});
    E[tAs] = r.powAs;
    E[tAt] = r.powAt;
    E[tXpTp] = r.xpOverTp;
    derivatives[k.state] = r.derivative;
}

void levelThree(const PlantCall& c)
{
    const double* y = c.outputs;
    double* w = c.auxiliaries;
    w[W::B14_angle] = angle(y[Y::B14va], y[Y::B14vb]);
    w[W::B12_V] = magnitude(y[Y::B12va], y[Y::B12vb]);
    w[W::B12_angle] = angle(y[Y::B12va], y[Y::B12vb]);
    w[W::B13_angle] = angle(y[Y::B13va], y[Y::B13vb]);
    w[W::B21_V] = y[Y::Vgen(1)];
    w[W::B21_angle] = angle(y[Y::B21va], y[Y::B21vb]);
    w[W::B22_V] = magnitude(y[Y::B22va], y[Y::B22vb]);
    w[W::B22_angle] = angle(y[Y::B22va], y[Y::B22vb]);
    w[W::B23_angle] = angle(y[Y::B23va], y[Y::B23vb]);
    w[W::B24_angle] = angle(y[Y::B24va], y[Y::B24vb]);
    w[W::B31_V] = y[Y::Vgen(2)];
    w[W::B31_angle] = angle(y[Y::B31va], y[Y::B31vb]);
    w[W::B32_V] = magnitude(y[Y::B32va], y[Y::B32vb]);
    w[W::B32_angle] = angle(y[Y::B32va], y[Y::B32vb]);
    w[W::B33_angle] = angle(y[Y::B33va], y[Y::B33vb]);
    w[W::B34_angle] = angle(y[Y::B34va], y[Y::B34vb]);
    w[W::TotalLoadP] = (y[Y::Load1Pl] + y[Y::Load2Pl]) + y[Y::Load3Pl];
    w[W::TotalLoadQ] = (y[Y::Load1Ql] + y[Y::Load2Ql]) + y[Y::Load3Ql];
}

}  // namespace

void evaluateEquations(int* demandLevel, int* levelDone, double* time, double* states,
                       double* spare5, double* inputs, double* parameters, double* spare8,
                       double* spare9, double* derivatives, double* outputs, double* auxiliaries,
                       double* crossings, double* userArea, double* spare15, double* spare16,
                       int* errorCode)
{
    const PlantCall c = {demandLevel, levelDone,   time,        states,
                         inputs,      parameters,  derivatives, outputs,
                         auxiliaries, crossings,   errorCode};

    if (!reevaluateRequest && *errorCode == 0) {
        if (sectionGate) {
            if (common::solveNetwork(network, networkSolve, c) != common::NetworkSolved) goto done;
            levelOneOutputs(c);
        }

        sectionGate = levelGate(2, demandLevel, levelDone);
        if (sectionGate) {
            *levelDone = 2;
            loadDerivative(c, kLoad1, T_Load1PowAs, T_Load1PowAt, T_Load1XpTp, "Load1.V",
                           "Load1.as", "Load1.at", "Load1.xp", derivatives);
            loadDerivative(c, kLoad3, T_Load3PowAs, T_Load3PowAt, T_Load3XpTp, "Load3.V",
                           "Load3.as", "Load3.at", "Load3.xp", derivatives);
            loadDerivative(c, kLoad2, T_Load2PowAs, T_Load2PowAt, T_Load2XpTp, "Load2.V",
                           "Load2.as", "Load2.at", "Load2.xp", derivatives);
        }

        sectionGate = levelGate(3, demandLevel, levelDone);
        if (sectionGate) {
            *levelDone = 3;
            levelThree(c);
        }

        sectionGate = 1;
        updateModelMemory(time, states, spare5, inputs, parameters, spare8, spare9, derivatives,
                          outputs, auxiliaries, crossings, userArea, spare15, spare16, 1,
                          initialCall, eventPhase);
        tempPoolsReset();
    }

done:
    if (runtimeErrorCode != 0) *errorCode = runtimeErrorCode;
}

}  // namespace plant
