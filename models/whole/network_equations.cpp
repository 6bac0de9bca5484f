// Network equations of the whole model.
//
// Every quantity of the linear part of the network (bus voltages, branch
// currents) is carried together with its gradient with respect to the 18
// unknowns, so that the Jacobian entries are the exact partial derivatives of
// the residuals. The non-linear elements (loads, generator magnitudes and field
// relations) form their local partial derivatives explicitly, with the same
// guarded operations as the forward chain.
#include "network_equations.h"

#include <cmath>

#include "common/exciter.h"
#include "common/network_elements.h"
#include "common/network_solve.h"
#include "modellib/guarded_math.h"
#include "modellib/real_array.h"
#include "whole_slots.h"

namespace whole {
namespace {

using common::chained;
using common::chained3;
using common::constantTerm;
using common::Term;
// A complex network quantity with the gradients of its two parts.
using Complex = common::PhasorOf<Term>;

// Seeds the chain: the gradient position is the unknown's index in NetworkUnknownSlots, and that
// same index is later the Jacobian column. Reordering NetworkUnknownSlots alone would pair values
// with the wrong columns.
Term unknownTerm(const double* w, int index)
{
    return common::unknownTerm(w[NetworkUnknownSlots[index]], index);
}

// Keeps only the value. The gradient lives in the Term itself, so a later step that needs
// derivatives must use the Term and not read the quantity back from w.
void store(double* w, int slot, const Term& t)
{
    w[slot] = t.value;
}
void store(double* w, int re, int im, const Complex& c)
{
    w[re] = c.re.value;
    w[im] = c.im.value;
}

// Operand texts of one load.
struct LoadTexts {
    // Each text spells out an operand of a guarded division and is passed along with its value.
    // The texts take no part in the arithmetic, but must be kept in step with the expressions they
    // name.
    const char* tp;
    const char* p0;
    const char* d;
    const char* magnitude;
    const char* currentNumerator;
    const char* dSquared;
};

// Indexed by k like loadSites, so both tables must list the loads in the same order.
constexpr LoadTexts loadTexts[3] = {
    {"System.Load1.Tp", "System.Load1.P0",
     "1+2*System.B14va+System.B14va*System.B14va+System.B14vb*System.B14vb",
     "sqrt((1+System.B14va)*(1+System.B14va)+System.B14vb*System.B14vb)",
     "2*(System.B14vb*System.Load1Ql+System.Load1Pl+System.Load1Pl*System.B14va)*System.B14vb",
     "(1+2*System.B14va+System.B14va*System.B14va+System.B14vb*System.B14vb)^2"},
    {"System.Load2.Tp", "System.Load2.P0",
     "1+2*System.B24va+System.B24va*System.B24va+System.B24vb*System.B24vb",
     "sqrt((1+System.B24va)*(1+System.B24va)+System.B24vb*System.B24vb)",
     "2*(System.B24vb*System.Load2Ql+System.Load2Pl+System.Load2Pl*System.B24va)*System.B24vb",
     "(1+2*System.B24va+System.B24va*System.B24va+System.B24vb*System.B24vb)^2"},
    {"System.Load3.Tp", "System.Load3.P0",
     "1+2*System.B34va+System.B34va*System.B34va+System.B34vb*System.B34vb",
     "sqrt((1+System.B34va)*(1+System.B34va)+System.B34vb*System.B34vb)",
     "2*(System.B34vb*System.Load3Ql+System.Load3Pl+System.Load3Pl*System.B34va)*System.B34vb",
     "(1+2*System.B34va+System.B34va*System.B34va+System.B34vb*System.B34vb)^2"},
};

// Slots and unknowns of one load with its transformer.
struct LoadSite {
    // These two are indices into NetworkUnknownSlots, unlike the W slots below them. They serve
    // both to look up the voltage and as gradient positions.
    int nodeVa, nodeVb;    // unknown indices of the transformer's internal node
    int ratio;             // W slot of Tk.Tr.n
    int busVa, busVb;      // W slots of Bk4
    int magnitude;         // W slot of Loadk.V
    int pl, ql;            // W slots of LoadkPl, LoadkQl
    int ia, ib;            // W slots of the load current
    int tia, tib;          // W slots of the primary current
    int state;             // X index
    int p0, q0, tp, shed;  // P indices
    int loadStep;          // U index
};

// The order fixes what k means in evaluateLoad: entry 0 is load 1, whereas the U::LoadStep
// argument counts from 1.
constexpr LoadSite loadSites[3] = {
    {N_T1va, N_T1vb, W::T1_Tr_n, W::B14va, W::B14vb, W::Load1_V, W::Load1Pl, W::Load1Ql, W::Load1ia,
     W::Load1ib, W::T1ia, W::T1ib, X::Load1_xp, P::Load1_P0, P::Load1_Q0, P::Load1_Tp, P::Load1_ShedStep,
     U::LoadStep(1)},
    {N_T2va, N_T2vb, W::T2_Tr_n, W::B24va, W::B24vb, W::Load2_V, W::Load2Pl, W::Load2Ql, W::Load2ia,
     W::Load2ib, W::T2ia, W::T2ib, X::Load2_xp, P::Load2_P0, P::Load2_Q0, P::Load2_Tp, P::Load2_ShedStep,
     U::LoadStep(2)},
    {N_T3va, N_T3vb, W::T3_Tr_n, W::B34va, W::B34vb, W::Load3_V, W::Load3Pl, W::Load3Ql, W::Load3ia,
     W::Load3ib, W::T3ia, W::T3ib, X::Load3_xp, P::Load3_P0, P::Load3_Q0, P::Load3_Tp, P::Load3_ShedStep,
     U::LoadStep(3)},
};

// Load k: from its transformer's internal node to the primary current.
Complex evaluateLoad(int k, const double* p, const double* u, const double* x, double* w)
{
    const LoadSite& s = loadSites[k];
    const LoadTexts& t = loadTexts[k];
    const double n = w[s.ratio];
    // All values of the load come from this one call; the code after it only stores them and
    // differentiates them. A change to the load law in loadSide therefore needs the matching
    // change in the partials below.
    const common::LoadSide side = common::loadSide(
        {w[NetworkUnknownSlots[s.nodeVa]], w[NetworkUnknownSlots[s.nodeVb]]}, n, u[s.loadStep],
        {p[s.p0], p[s.q0], p[s.tp], p[s.shed]}, x[s.state], {t.tp, t.p0, t.d});
    const double va = side.bus.re;
    const double vb = side.bus.im;
    const double v = side.v;
    const double shed = side.shed;
    const double pl = side.pl;
    const double invP0 = side.invP0;
    const double ql = side.ql;
    const double d = common::loadDenominator(side.bus);
    const double invD = side.invD;
    const double numA = side.numRe;
    const double numB = side.numIm;
    const double ia = side.current.re;
    const double ib = side.current.im;
    // Stored before the early return, so a residual-only evaluation also refreshes the load slots
    // that the outputs, the load derivatives and the totals read afterwards.
    w[s.busVa] = va;
    w[s.busVb] = vb;
    w[s.magnitude] = v;
    w[s.pl] = pl;
    w[s.ql] = ql;
    w[s.ia] = ia;
    w[s.ib] = ib;
    w[s.tia] = side.primary.re;
    w[s.tib] = side.primary.im;

    Term nodeA = unknownTerm(w, s.nodeVa);
    Term nodeB = unknownTerm(w, s.nodeVb);
    // Without gradients the function stops here, which also skips the guarded divisions by v and
    // by d squared that only the partials need.
    if (!common::termGradients) return {constantTerm(ia * n), constantTerm(ib * n)};

    // Partial derivatives with respect to the load bus voltage (va, vb).
    const double invV = checkedDivide(1.0, "1", v, t.magnitude);
    // Voltages are deviations from 1 + j0, so v = sqrt((1 + va)^2 + vb^2). With va = -0.2 and vb =
    // 0.6, v is 1 and the two partials are 0.8 and 0.6.
    const double vVa = (1.0 + va) * invV;
    const double vVb = vb * invV;
    // Only the part of pl that goes with v squared varies here. The load state, the step input and
    // the parameters are not network unknowns, so they add no gradient.
    const double plVa = 2.0 * v * vVa * p[s.p0] * shed;
    const double plVb = 2.0 * v * vVb * p[s.p0] * shed;
    // The reactive load follows the active one in the fixed ratio Q0 / P0, and so do its partials.
    // With P0 = 0.8, Q0 = 0.4 and plVa = 1.6, qlVa is 1.25 * 1.6 * 0.4 = 0.8.
    const double qlVa = invP0 * plVa * p[s.q0];
    const double qlVb = invP0 * plVb * p[s.q0];
    const double invD2 = checkedDivide(1.0, "1", d * d, t.dSquared);
    // d is (1 + va)^2 + vb^2, so its partial for va is 2 + 2 va. The partial for vb, 2 vb, is
    // written directly into the two vb formulas.
    const double dVa = 2.0 + 2.0 * va;
    // Quotient rule on numA / d, with numA = pl + pl va + vb ql. Both pl and ql depend on va,
    // hence the terms plVa, plVa va and vb qlVa beside the plain pl.
    const double iaVa = invD * (vb * qlVa + plVa + plVa * va + pl) - numA * dVa * invD2;
    // The last term divides by d squared directly, where the other three partials multiply by the
    // reciprocal. The two forms are equal in algebra but can differ in the last bits.
    const double iaVb = invD * (ql + vb * qlVb + plVb + plVb * va) -
                        checkedDivide(2.0 * numA * vb, t.currentNumerator, d * d, t.dSquared);
    // Same rule on numB / d, with numB = pl vb - ql - va ql.
    const double ibVa = invD * (plVa * vb - qlVa - ql - va * qlVa) - numB * dVa * invD2;
    const double ibVb = invD * (pl + plVb * vb - qlVb - va * qlVb) - numB * 2.0 * vb * invD2;
    // va and vb are n times the node's parts; the primary current is n times
    // the load current.
    const double n2 = n * n;
    // One factor n comes from the bus voltage and one from the primary current, so a ratio of 1.05
    // scales the partials by 1.1025 while the current itself is scaled by 1.05 only.
    return {chained(ia * n, iaVa * n2, nodeA, iaVb * n2, nodeB),
            chained(ib * n, ibVa * n2, nodeA, ibVb * n2, nodeB)};
}

// Operand texts of one generator's field relation.
struct GeneratorTexts {
    // Vgen counts the generators from 1, so G2 is Vgen[1] and G3 is Vgen[2].
    const char* magnitudeName;  // "System.Vgen[m]"
    const char* denominator;
    const char* root;
    const char* denominatorSquared;
    const char* busMagnitude;
    const char* chargeTerm;   // G3 only: the Q partial's second term
    const char* voltageTerm;  // G3 only: the va partial
};

// Entry 0 is G2 and entry 1 is G3. The null pointers are more than absent texts: fieldRelation
// tests them to choose how it arranges two of its partials.
constexpr GeneratorTexts generatorTexts[2] = {
    {"System.Vgen[1]",
     "sqrt(System.G2.Pm0^2*System.G2.xq^2+System.Vgen[1]^4+2*System.Vgen[1]^2*System.G2Qg*System."
     "G2.xq+System.G2Qg^2*System.G2.xq^2)*System.Vgen[1]",
     "sqrt(System.G2.Pm0^2*System.G2.xq^2+System.Vgen[1]^4+2*System.Vgen[1]^2*System.G2Qg*System."
     "G2.xq+System.G2Qg^2*System.G2.xq^2)",
     "(sqrt(System.G2.Pm0^2*System.G2.xq^2+System.Vgen[1]^4+2*System.Vgen[1]^2*System.G2Qg*System."
     "G2.xq+System.G2Qg^2*System.G2.xq^2)*System.Vgen[1])^2",
     "sqrt((1+System.B21va)*(1+System.B21va)+System.B21vb*System.B21vb)", nullptr, nullptr},
    {"System.Vgen[2]",
     "sqrt(System.G3.Pm0^2*System.G3.xq^2+System.Vgen[2]^4+2*System.Vgen[2]^2*System.G3Qg*System."
     "G3.xq+System.G3Qg^2*System.G3.xq^2)*System.Vgen[2]",
     "sqrt(System.G3.Pm0^2*System.G3.xq^2+System.Vgen[2]^4+2*System.Vgen[2]^2*System.G3Qg*System."
     "G3.xq+System.G3Qg^2*System.G3.xq^2)",
     "(sqrt(System.G3.Pm0^2*System.G3.xq^2+System.Vgen[2]^4+2*System.Vgen[2]^2*System.G3Qg*System."
     "G3.xq+System.G3Qg^2*System.G3.xq^2)*System.Vgen[2])^2",
     "sqrt((1+System.B31va)*(1+System.B31va)+System.B31vb*System.B31vb)",
     "(System.Vgen[2]^4+System.Vgen[2]^2*System.G3Qg*System.G3.xq+System.G3Qg*System.G3.xd*System."
     "Vgen[2]^2+System.G3Qg^2*System.G3.xd*System.G3.xq+System.G3.Pm0^2*System.G3.xq*System.G3.xd)*"
     "System.Vgen[2]*(System.G3.xq*System.Vgen[2]^2+System.G3.xq^2*System.G3Qg)/"
     "sqrt(System.G3.Pm0^2*System.G3.xq^2+System.Vgen[2]^4+2*System.Vgen[2]^2*System.G3Qg*System."
     "G3.xq+System.G3Qg^2*System.G3.xq^2)",
     "(1+System.B31va)*((4*System.Vgen[2]^3+2*System.G3.xq*System.G3Qg*System.Vgen[2]+2*System."
     "G3Qg*System.G3.xd*System.Vgen[2])/"
     "(sqrt(System.G3.Pm0^2*System.G3.xq^2+System.Vgen[2]^4+2*System.Vgen[2]^2*System.G3Qg*System."
     "G3.xq+System.G3Qg^2*System.G3.xq^2)*System.Vgen[2])-(System.Vgen[2]^4+System.Vgen[2]^2*"
     "System.G3Qg*System.G3.xq+System.G3Qg*System.G3.xd*System.Vgen[2]^2+System.G3Qg^2*System.G3."
     "xd*S..."},
};

// Terminal voltage magnitude of a generator bus, with its gradient.
Term busMagnitude(const Complex& bus, const char* text, double* invMagnitude)
{
    // The reciprocal is handed back so that fieldRelation can reuse it without a second guarded
    // division. It stays 0 when no gradients are wanted, and fieldRelation then returns before
    // using it.
    const double oneVa = 1.0 + bus.re.value;
    const double v = common::busMagnitude({bus.re.value, bus.im.value});
    *invMagnitude = 0.0;
    if (!common::termGradients) return constantTerm(v);
    *invMagnitude = checkedDivide(1.0, "1", v, text);
    return chained(v, oneVa * *invMagnitude, bus.re, bus.im.value * *invMagnitude, bus.im);
}

// Field relation of generator m (0 = G2, 1 = G3): Efd as a function of the
// terminal voltage magnitude and the generated reactive power.
Term fieldRelation(int m, const Term& magnitude, double invMagnitude, const Term& q,
                   const Complex& bus, double xd, double xq, double pm0)
{
    // Efd is numerator / (root * v), and the partials for v and Q are built by hand from those of
    // numerator and root. With v = 1, Q = 0, Pm0 = 0, xd = 2 and xq = 1, root, numerator and Efd
    // are all 1, efdQ is 3 - 1 = 2 and efdV is 4 - 3 = 1.
    const GeneratorTexts& t = generatorTexts[m];
    const double v = magnitude.value;
    const double qg = q.value;
    const common::FieldRelation field =
        common::fieldRelation(v, qg, xd, xq, pm0, {t.magnitudeName, t.denominator});
    const double v2 = field.v2;
    const double numerator = field.numerator;
    const double root = field.root;
    const double denominator = root * v;
    const double efd = field.efd;
    // Everything below serves the Jacobian only, including the further guarded divisions.
    if (!common::termGradients) return constantTerm(efd);

    // Both v-partials need the cube: numerator and the square under the root each contain v to the
    // fourth power.
    const double v3 = checkedPower(t.magnitudeName, v, "3", 3.0);
    const double invRoot = checkedDivide(1.0, "1", root, t.root);
    const double invDenominator = checkedDivide(1.0, "1", denominator, t.denominator);
    const double invDenominator2 =
        checkedDivide(1.0, "1", square(denominator), t.denominatorSquared);
    // d root / dQ and d root / dV.
    const double rootQ = (xq * v2 + square(xq) * qg) * invRoot;
    // The derivative of a square root is half the inner derivative over the root, so the inner 4
    // v^3 + 4 v Q xq appears here already halved.
    const double rootV = (2.0 * v3 + 2.0 * v * qg * xq) * invRoot;
    const double numeratorQ = v2 * xq + xd * v2 + 2.0 * qg * xd * xq;
    const double numeratorV = 4.0 * v3 + 2.0 * xq * qg * v + 2.0 * qg * xd * v;
    // The denominator is root * v and root itself depends on v, so the product rule gives two
    // terms.
    const double denominatorV = root + v * rootV;
    double efdQ;
    // Both branches compute the same partial. G3 divides the product by the squared denominator,
    // G2 multiplies by its reciprocal, so merging them could change the last bits of one
    // generator's Jacobian entries.
    if (t.chargeTerm != nullptr)
        efdQ =
            numeratorQ * invDenominator - checkedDivide(numerator * v * rootQ, t.chargeTerm,
                                                        square(denominator), t.denominatorSquared);
    else
        efdQ = numeratorQ * invDenominator - numerator * v * rootQ * invDenominator2;
    const double efdV = numeratorV * invDenominator - numerator * denominatorV * invDenominator2;
    // Through the magnitude: dV/dva = (1 + va) / V, dV/dvb = vb / V.
    double efdVa;
    // The same choice for the va partial: G3 performs one guarded division by v, G2 uses the
    // reciprocal from busMagnitude.
    if (t.voltageTerm != nullptr)
        efdVa = checkedDivide((1.0 + bus.re.value) * efdV, t.voltageTerm, v, t.busMagnitude);
    else
        efdVa = (1.0 + bus.re.value) * efdV * invMagnitude;
    const double efdVb = bus.im.value * efdV * invMagnitude;
    // The three partials are taken as if bus voltage and Q were independent. Q depends on the bus
    // voltage too, and that part enters through q's own gradient, so it must not be added to efdVa
    // or efdVb.
    return chained3(efd, efdVa, bus.re, efdVb, bus.im, efdQ, q);
}

// Exciter law of exciter m (0, 1) as a term of the generator voltage.
Term exciterLaw(double upLimit, double efmax, double genVref, double efd0, const Term& vgen)
{
    // At the limit the output is the constant efmax with a zero gradient, so the exciter adds
    // nothing to its row's derivatives. Otherwise a voltage 0.01 below genVref raises the output
    // above efd0 by 0.01 times the gain.
    if (upLimit != 0.0) return constantTerm(efmax);
    return efd0 + (-common::ExciterGain) * (-genVref + vgen);
}

// Residual of a closed tie line: (Vfrom - Vto) - Z I / q, real or imaginary part.
using common::TieTexts;

constexpr TieTexts tie12Texts = {"System.Tie12.R*System.Tie12ia-System.Tie12.X*System.Tie12ib",
                                 "System.Tie12.X*System.Tie12ia+System.Tie12.R*System.Tie12ib",
                                 "System.Tie12.R", "System.Tie12.X", "2-faulted[1]"};
// Tie 13 goes with faulted[3] and tie 23 with faulted[2], so the input's index does not follow the
// order in which the ties are listed here.
constexpr TieTexts tie13Texts = {"System.Tie13.R*System.Tie13ia-System.Tie13.X*System.Tie13ib",
                                 "System.Tie13.X*System.Tie13ia+System.Tie13.R*System.Tie13ib",
                                 "System.Tie13.R", "System.Tie13.X", "2-faulted[3]"};
constexpr TieTexts tie23Texts = {"System.Tie23.R*System.Tie23ia-System.Tie23.X*System.Tie23ib",
                                 "System.Tie23.X*System.Tie23ia+System.Tie23.R*System.Tie23ib",
                                 "System.Tie23.R", "System.Tie23.X", "2-faulted[2]"};

// rOverQ is R / q of the tie line, formed once per tie for both rows.
Term tieResidual(bool imaginary, const TieTexts& t, double r, double x, double q, double rOverQ,
                 const Term& drop, const Complex& current)
{
    // The real row is drop - (R ia - X ib) / q, the imaginary row drop - (X ia + R ib) / q; the
    // signs in the gradients follow from these. With R = 0.01, X = 0.1 and q = 2 the current
    // partials are -0.005 and 0.05 in the real row, -0.05 and -0.005 in the imaginary row.
    const double ia = current.re.value;
    const double ib = current.im.value;
    const double value = imaginary ? common::tieResidualIm(drop.value, r, x, {ia, ib}, q, t)
                                   : common::tieResidualRe(drop.value, r, x, {ia, ib}, q, t);
    Term result;
    result.value = value;
    if (!common::termGradients) return result;
    const double xOverQ = common::tieReactanceQuotient(x, q, t);
    if (!imaginary) return chained3(value, 1.0, drop, -rOverQ, current.re, xOverQ, current.im);
    return chained3(value, 1.0, drop, -xOverQ, current.re, -rOverQ, current.im);
}

// R / q of a closed tie line for the Jacobian.
double tieRatio(const TieTexts& t, double r, double q, bool open)
{
    // An open tie has q = 0, so the division must not be reached. The 0 returned is not used then,
    // because an open tie's rows do not call tieResidual.
    if (!common::termGradients || open) return 0.0;
    return common::tieResistanceQuotient(r, q, t);
}

// The Jacobian's structure: column sets of the three areas and, per row,
// the areas whose columns it has.
constexpr int areaColumns[3][8] = {
    {N_T1vb, N_Tie13ia, N_Tie13ib, N_Tie12ib, N_Tie12ia, N_L11ia, N_L11ib, N_T1va},
    {N_T2vb, N_T2va, N_Tie23ia, N_Tie23ib, N_Tie12ib, N_L21ib, N_L21ia, N_Tie12ia},
    {N_Tie23ia, N_T3vb, N_T3va, N_Tie13ia, N_Tie13ib, N_L31ib, N_L31ia, N_Tie23ib},
};
// Bit a set: the row has the columns of area a + 1.
constexpr int Area1 = 1, Area2 = 2, Area3 = 4;
// Wraps the array so that a constexpr function can fill it by row name and return it by value.
struct RowAreaTable {
    int bits[networkSize];
    constexpr int operator[](int row) const { return bits[row]; }
};
// The table starts at zero, and a row left without bits would get no Jacobian entries at all. Six
// tie rows have 14 distinct columns each, since their two areas share the tie's own two currents,
// and twelve rows have 8: 84 + 96 = 180, the value of networkPatternEntries.
constexpr RowAreaTable rowAreaTable()
{
    RowAreaTable t{};
    // A tie joins two areas; every other row stays within one.
    t.bits[R_Tie23Re] = t.bits[R_Tie23Im] = Area2 | Area3;
    t.bits[R_Tie13Re] = t.bits[R_Tie13Im] = Area1 | Area3;
    t.bits[R_Tie12Re] = t.bits[R_Tie12Im] = Area1 | Area2;
    t.bits[R_PowerG3] = t.bits[R_L31Re] = t.bits[R_FieldG3] = t.bits[R_L32Im] = Area3;
    t.bits[R_PowerG2] = t.bits[R_L21Im] = t.bits[R_FieldG2] = t.bits[R_L22Re] = Area2;
    t.bits[R_L11Re] = t.bits[R_L11Im] = t.bits[R_L12Im] = t.bits[R_L12Re] = Area1;
    return t;
}
constexpr RowAreaTable rowAreas = rowAreaTable();
// Compile-time spot check of the row numbering: 6 is areas 2 and 3, 3 is areas 1 and 2, and 1 is
// area 1 alone. It covers three rows only, so renumbering others can pass unnoticed.
static_assert(rowAreas[0] == 6 && rowAreas[8] == 3 && rowAreas[17] == 1);

}  // namespace

// Answers from the same two tables that evaluateNetwork uses to write the Jacobian, so the pattern
// and the written entries cannot drift apart. Indices outside the matrix give 0, and that test
// must come first because row indexes the table.
int networkJacobianPattern(int row, int column)
{
    if (row < 0 || row >= networkSize || column < 0 || column >= networkSize) return 0;
    for (int a = 0; a < 3; ++a) {
        if ((rowAreas[row] & (1 << a)) == 0) continue;
        for (int c : areaColumns[a])
            if (c == column) return 1;
    }
    return 0;
}

// Works forward from the unknowns to bus voltages and currents, area by area, then forms the
// residuals from what is left over. Within an area the order is forced, since each quantity uses
// Terms computed before it. The transformer ratios and impedances, up_limit and the source bus
// voltage are read from w but not computed here, so they must be in place before the call.
void evaluateNetwork(const double* p, const double* u, const double* x, double* w, double* f,
                     double* jacobian)
{
    // This shared flag switches the Term code between values with gradients and values alone. It
    // has to be set before the first Term is formed.
    common::termGradients = jacobian != nullptr ? 1 : 0;

    // Loads and transformers.
    const Complex t1 = evaluateLoad(0, p, u, x, w);
    const Complex t2 = evaluateLoad(1, p, u, x, w);
    const Complex t3 = evaluateLoad(2, p, u, x, w);

    // Positive tie currents run from area 2 to area 1 (tie 12), from 1 to 3 (tie 13) and from 2 to
    // 3 (tie 23). The signs in l33, l23 and l13 and the voltage differences in the tie residuals
    // all rest on this.
    const Complex tie12 = {unknownTerm(w, N_Tie12ia), unknownTerm(w, N_Tie12ib)};
    const Complex tie13 = {unknownTerm(w, N_Tie13ia), unknownTerm(w, N_Tie13ib)};
    const Complex tie23 = {unknownTerm(w, N_Tie23ia), unknownTerm(w, N_Tie23ib)};
    const Complex l11 = {unknownTerm(w, N_L11ia), unknownTerm(w, N_L11ib)};
    const Complex l21 = {unknownTerm(w, N_L21ia), unknownTerm(w, N_L21ib)};
    const Complex l31 = {unknownTerm(w, N_L31ia), unknownTerm(w, N_L31ib)};
    const Complex node1 = {unknownTerm(w, N_T1va), unknownTerm(w, N_T1vb)};
    const Complex node2 = {unknownTerm(w, N_T2va), unknownTerm(w, N_T2vb)};
    const Complex node3 = {unknownTerm(w, N_T3va), unknownTerm(w, N_T3vb)};

    // Area 3.
    const Complex l33 = (l31 + tie13) + tie23;
    store(w, W::L33ia, W::L33ib, l33);
    const Complex b33 = common::dropAlong(w[W::T3_Imp_R], w[W::T3_Imp_X], t3, node3);
    store(w, W::B33va, W::B33vb, b33);
    // The switch input scales conductance and susceptance alike, so an input of 0 removes the
    // shunt without a separate branch.
    const Complex shunt3 =
        common::shuntCurrent(u[U::ShuntOn(3)] * p[P::Shunt3_G], u[U::ShuntOn(3)] * p[P::Shunt3_B], b33);
    store(w, W::Shunt3ia, W::Shunt3ib, shunt3);
    const Complex l32 = (shunt3 - l33) + t3;
    store(w, W::L32ia, W::L32ib, l32);
    // The generator current is minus the sum of the two line currents at its bus, so it needs no
    // unknown of its own.
    const Complex g3 = -(l31 + l32);
    store(w, W::G3ia, W::G3ib, g3);
    const Complex b32 = common::dropAlong(p[P::L33_R], p[P::L33_X], l33, b33);
    store(w, W::B32va, W::B32vb, b32);
    // The generator bus from the shunt bus along L32 (real part) and from the
    // tie bus along L31 (imaginary part).
    const Complex b31 = {common::farEndRe(p[P::L32_R], p[P::L32_X], l32, b33),
                         common::farEndIm(p[P::L31_R], p[P::L31_X], l31, b32)};
    store(w, W::B31va, W::B31vb, b31);
    const Term g3Qg = common::reactivePower(b31, g3);
    store(w, W::G3Qg, g3Qg);
    double invVgen2 = 0.0;
    const Term vgen2 = busMagnitude(b31, generatorTexts[1].busMagnitude, &invVgen2);
    store(w, W::Vgen(2), vgen2);
    // For G3 the stored Efd comes from the field relation and the exciter law enters in the
    // residual; for G2 it is the other way round. The two sides agree only once the field
    // residuals are zero.
    const Term efd2 =
        fieldRelation(1, vgen2, invVgen2, g3Qg, b31, p[P::G3_xd], p[P::G3_xq], p[P::G3_Pm0]);
    store(w, W::Efd(2), efd2);

    // Area 2.
    const Complex l23 = -((tie12 - l21) + tie23);
    store(w, W::L23ia, W::L23ib, l23);
    const Complex b23 = common::dropAlong(w[W::T2_Imp_R], w[W::T2_Imp_X], t2, node2);
    store(w, W::B23va, W::B23vb, b23);
    const Complex shunt2 =
        common::shuntCurrent(u[U::ShuntOn(2)] * p[P::Shunt2_G], u[U::ShuntOn(2)] * p[P::Shunt2_B], b23);
    store(w, W::Shunt2ia, W::Shunt2ib, shunt2);
    const Complex l22 = (shunt2 - l23) + t2;
    store(w, W::L22ia, W::L22ib, l22);
    const Complex g2 = -(l21 + l22);
    store(w, W::G2ia, W::G2ib, g2);
    const Complex b22 = common::dropAlong(p[P::L23_R], p[P::L23_X], l23, b23);
    // The generator bus from the tie bus along L21 (real part) and from the
    // shunt bus along L22 (imaginary part).
    Complex b21;
    // The split between the lines is the reverse of area 3: L22 gives the imaginary part and L21
    // the real part, which leaves R_L21Im and R_L22Re as residuals.
    b21.im = common::farEndIm(p[P::L22_R], p[P::L22_X], l22, b23);
    b21.re = common::farEndRe(p[P::L21_R], p[P::L21_X], l21, b22);
    store(w, W::B22va, W::B22vb, b22);
    store(w, W::B21va, W::B21vb, b21);
    double invVgen1 = 0.0;
    const Term vgen1 = busMagnitude(b21, generatorTexts[0].busMagnitude, &invVgen1);
    store(w, W::Vgen(1), vgen1);
    // The limit flag is only read here, so it keeps its value throughout one evaluation.
    const Term efd1 =
        exciterLaw(w[W::up_limit(1)], p[P::Efmax(1)], p[P::GenVref(1)], p[P::Efd0(1)], vgen1);
    store(w, W::Efd(1), efd1);
    const Term g2Qg = common::reactivePower(b21, g2);
    store(w, W::G2Qg, g2Qg);

    // Area 1.
    const Complex b13 = common::dropAlong(w[W::T1_Imp_R], w[W::T1_Imp_X], t1, node1);
    store(w, W::B13va, W::B13vb, b13);
    // Tie 12 arrives in area 1 and tie 13 leaves it, hence the opposite signs.
    const Complex l13 = (l11 + tie12) - tie13;
    store(w, W::L13ia, W::L13ib, l13);
    const Complex b12 = common::dropAlong(p[P::L13_R], p[P::L13_X], l13, b13);
    store(w, W::B12va, W::B12vb, b12);
    const Complex shunt1 =
        common::shuntCurrent(u[U::ShuntOn(1)] * p[P::Shunt1_G], u[U::ShuntOn(1)] * p[P::Shunt1_B], b13);
    store(w, W::Shunt1ia, W::Shunt1ib, shunt1);
    const Complex l12 = (shunt1 - l13) + t1;
    store(w, W::L12ia, W::L12ib, l12);
    // The source bus, set by the parameter section.
    const Complex b11 = {constantTerm(w[W::B11va]), constantTerm(w[W::B11vb])};

    // Tie lines: open when exactly 2 - faulted is zero.
    const double q12 = common::tieDivisor(u[U::faulted(1)]);
    // Input 2 belongs to tie 23 and input 3 to tie 13; swapping them would open the wrong line.
    const double q23 = common::tieDivisor(u[U::faulted(2)]);
    const double q13 = common::tieDivisor(u[U::faulted(3)]);
    // The comparison is exact: faulted = 2 opens the tie, faulted = 1 leaves the full impedance
    // and faulted = 0 halves it.
    const bool open12 = q12 == 0.0;
    const bool open23 = q23 == 0.0;
    const bool open13 = q13 == 0.0;

    // Field relation of G2.
    const Term field2 =
        fieldRelation(0, vgen1, invVgen1, g2Qg, b21, p[P::G2_xd], p[P::G2_xq], p[P::G2_Pm0]);

    const double rq12 = tieRatio(tie12Texts, p[P::Tie12_R], q12, open12);
    const double rq23 = tieRatio(tie23Texts, p[P::Tie23_R], q23, open23);
    const double rq13 = tieRatio(tie13Texts, p[P::Tie13_R], q13, open13);

    // Residuals.
    Term r[networkSize];
    // For an open tie the current itself is the residual, so the solution drives it to zero. The
    // row keeps a unit derivative for that current and does not become empty.
    r[R_Tie23Re] = open23 ? tie23.re
                  : tieResidual(false, tie23Texts, p[P::Tie23_R], p[P::Tie23_X], q23, rq23,
                                b22.re - b32.re, tie23);
    r[R_Tie13Re] = open13 ? tie13.re
                  : tieResidual(false, tie13Texts, p[P::Tie13_R], p[P::Tie13_X], q13, rq13,
                                b12.re - b32.re, tie13);
    r[R_Tie13Im] = open13 ? tie13.im
                  : tieResidual(true, tie13Texts, p[P::Tie13_R], p[P::Tie13_X], q13, rq13,
                                b12.im - b32.im, tie13);
    r[R_PowerG3] = common::powerBalance(p[P::G3_Pm0], b31, g3);
    r[R_L31Re] = common::lineResidualRe(b31, b32, p[P::L31_R], p[P::L31_X], l31);
    // The exciter law of G3 is evaluated here directly and, unlike that of G2, leaves no value in
    // w.
    r[R_FieldG3] =
        efd2 -
        exciterLaw(w[W::up_limit(2)], p[P::Efmax(2)], p[P::GenVref(2)], p[P::Efd0(2)], vgen2);
    r[R_L32Im] = common::lineResidualIm(b31, b33, p[P::L32_R], p[P::L32_X], l32);
    r[R_Tie23Im] = open23 ? tie23.im
                  : tieResidual(true, tie23Texts, p[P::Tie23_R], p[P::Tie23_X], q23, rq23,
                                b22.im - b32.im, tie23);
    r[R_Tie12Im] = open12 ? tie12.im
                  : tieResidual(true, tie12Texts, p[P::Tie12_R], p[P::Tie12_X], q12, rq12,
                                b22.im - b12.im, tie12);
    r[R_PowerG2] = common::powerBalance(p[P::G2_Pm0], b21, g2);
    r[R_L21Im] = common::lineResidualIm(b21, b22, p[P::L21_R], p[P::L21_X], l21);
    r[R_FieldG2] = efd1 - field2;
    r[R_L22Re] = common::lineResidualRe(b21, b23, p[P::L22_R], p[P::L22_X], l22);
    r[R_Tie12Re] = open12 ? tie12.re
                   : tieResidual(false, tie12Texts, p[P::Tie12_R], p[P::Tie12_X], q12, rq12,
                                 b22.re - b12.re, tie12);
    r[R_L11Re] = common::lineResidualRe(b11, b12, p[P::L11_R], p[P::L11_X], l11);
    r[R_L11Im] = common::lineResidualIm(b11, b12, p[P::L11_R], p[P::L11_X], l11);
    r[R_L12Im] = common::lineResidualIm(b11, b13, p[P::L12_R], p[P::L12_X], l12);
    r[R_L12Re] = common::lineResidualRe(b11, b13, p[P::L12_R], p[P::L12_X], l12);
    // Residuals are delivered in both modes, before the Jacobian is considered.
    for (int i = 0; i < networkSize; ++i) f[i] = r[i].value;

    // The flag is already 0 on this path, so nothing needs resetting.
    if (jacobian == nullptr) return;
    static constinit int jacobianDims[2] = {networkSize, networkSize};
    RealArray whole = {2, jacobianDims, jacobian};
    // Clears all 324 entries first, because the loop below writes only the structural ones and the
    // caller's buffer may hold an earlier Jacobian.
    realArrayFillInto(whole, 0.0);
    for (int i = 0; i < networkSize; ++i)
        for (int a = 0; a < 3; ++a) {
            if ((rowAreas[i] & (1 << a)) == 0) continue;
            // Row i, column j sits at i + 18 j, so row 2 of column 3 is element 56. Gradient
            // entries outside the pattern are dropped without notice: a new coupling between areas
            // must be added to the tables too. Tie rows write their own current columns twice,
            // with the same value.
            for (int j : areaColumns[a]) jacobian[i + networkSize * j] = r[i].gradient[j];
        }
    // Returns the shared flag to values only, so Term code that runs afterwards does not carry
    // gradients by accident.
    common::termGradients = 0;
}

// Copies results out of w, so it must run after the evaluateNetwork call whose solution is to be
// reported. Only the three Vhigh magnitudes are computed here.
void writeNetworkOutputs(const WholeCall& call)
{
    double* w = call.auxiliaries;
    double* y = call.outputs;
    w[W::Vload(1)] = w[W::Load1_V];
    w[W::Vload(2)] = w[W::Load2_V];
    w[W::Vload(3)] = w[W::Load3_V];
    y[Y::Vload(1)] = w[W::Vload(1)];
    y[Y::Vload(2)] = w[W::Vload(2)];
    y[Y::Vload(3)] = w[W::Vload(3)];
    y[Y::Vgen(1)] = w[W::Vgen(1)];
    y[Y::Vgen(2)] = w[W::Vgen(2)];
    const int highVa[3] = {W::B13va, W::B23va, W::B33va};
    const int high[3] = {W::Vhigh(1), W::Vhigh(2), W::Vhigh(3)};
    for (int k = 0; k < 3; ++k) {
        // Takes vb from the slot right after va, so the two must stay neighbours in W.
        w[high[k]] = common::busMagnitude({w[highVa[k]], w[highVa[k] + 1]});
        y[Y::Vhigh(k + 1)] = w[high[k]];
    }
    y[Y::Efd(1)] = w[W::Efd(1)];
    y[Y::Efd(2)] = w[W::Efd(2)];
}

// Uses the load voltages that evaluateNetwork left in w, so the network has to be evaluated first
// for the same states. It indexes x and dx directly by k, which requires the three load states to
// come first, in load order.
void evaluateLoadDerivatives(const WholeCall& call)
{
    const double* p = call.parameters;
    const double* x = call.states;
    const double* w = call.auxiliaries;
    double* dx = call.derivatives;
    static constexpr common::LoadRecoveryTexts texts[3] = {
        {"System.Load1.V", "System.Load1.as", "System.Load1.at", "System.Load1.xp",
         "System.Load1.Tp"},
        {"System.Load2.V", "System.Load2.as", "System.Load2.at", "System.Load2.xp",
         "System.Load2.Tp"},
        {"System.Load3.V", "System.Load3.as", "System.Load3.at", "System.Load3.xp",
         "System.Load3.Tp"},
    };
    // Load 1, load 3, load 2.
    static constexpr int order[3] = {0, 2, 1};
    static constexpr int asSlot[3] = {P::Load1_as, P::Load2_as, P::Load3_as};
    static constexpr int atSlot[3] = {P::Load1_at, P::Load2_at, P::Load3_at};
    static constexpr int p0Slot[3] = {P::Load1_P0, P::Load2_P0, P::Load3_P0};
    static constexpr int tpSlot[3] = {P::Load1_Tp, P::Load2_Tp, P::Load3_Tp};
    static constexpr int vSlot[3] = {W::Load1_V, W::Load2_V, W::Load3_V};
    // Each pass writes only its own dx[k], so the values do not depend on the order. The order
    // decides which load's guarded operations are reached first.
    for (int k : order)
        dx[k] = common::loadRecovery(w[vSlot[k]], x[k], p[asSlot[k]], p[atSlot[k]], p[p0Slot[k]],
                                     p[tpSlot[k]], texts[k])
                    .derivative;
}

// Fills the auxiliaries that the residuals do not need, from values already in w, and so must
// follow the final network evaluation. The source current has to be formed before the source
// power.
void evaluateNetworkAuxiliaries(const WholeCall& call)
{
    double* w = call.auxiliaries;
    // Balance at the source bus: the source current is minus the sum of the two line currents, the
    // same convention as for the generators.
    w[W::Srcia] = -(w[W::L11ia] + w[W::L12ia]);
    w[W::Srcib] = -(w[W::L11ib] + w[W::L12ib]);
    w[W::L11ia_copy] = w[W::L11ia];
    const common::Phasor power = common::sourcePower({w[W::B11va], w[W::B11vb]},
                                                     {w[W::Srcia], w[W::Srcib]});
    w[W::Psrc] = power.re;
    w[W::Qsrc] = power.im;
    struct Angle {
        int va;
        int angle;
    };
    static constexpr Angle angles[11] = {
        {W::B14va, W::B14_angle}, {W::B12va, W::B12_angle}, {W::B13va, W::B13_angle},
        {W::B21va, W::B21_angle}, {W::B22va, W::B22_angle}, {W::B23va, W::B23_angle},
        {W::B24va, W::B24_angle}, {W::B31va, W::B31_angle}, {W::B32va, W::B32_angle},
        {W::B33va, W::B33_angle}, {W::B34va, W::B34_angle}};
    // As with the Vhigh magnitudes, vb is read from the slot after va.
    for (const Angle& a : angles) w[a.angle] = common::busAngle({w[a.va], w[a.va + 1]});
    // The pair type is reused, so here its member angle holds the slot of a magnitude.
    static constexpr Angle magnitudes[3] = {
        {W::B12va, W::B12_V}, {W::B22va, W::B22_V}, {W::B32va, W::B32_V}};
    for (const Angle& m : magnitudes) w[m.angle] = common::busMagnitude({w[m.va], w[m.va + 1]});
    // The generator bus magnitudes were already computed by evaluateNetwork, so they are copied
    // and not formed again.
    w[W::B21_V] = w[W::Vgen(1)];
    w[W::B31_V] = w[W::Vgen(2)];
    w[W::TotalLoadP] = (w[W::Load1Pl] + w[W::Load2Pl]) + w[W::Load3Pl];
    w[W::TotalLoadQ] = (w[W::Load1Ql] + w[W::Load2Ql]) + w[W::Load3Ql];
}

}  // namespace whole
