// The analytic Jacobian of the network against central differences of its
// residuals, and its structure.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "network_fixture.h"

namespace {

using namespace whole;

// One variation of the network. name is a borrowed pointer, so its text must outlive the case.
// setup runs after movePoint() and may therefore replace the point as well as change parameters,
// inputs or limiter states.
struct JacobianCase {
    const char* name;
    std::function<void(NetworkCase&)> setup;
};

// A point away from the flat start, where every term of the chain is active.
void movePoint(NetworkCase& c)
{
    // The values follow the order of NetworkUnknownSlots. None is zero, so a product of two
    // unknowns does not vanish and hide a wrong derivative.
    const double point[networkSize] = {-0.06, -0.09, -0.04, 0.21, -0.11, -0.05, 0.35, -0.07, 0.12,
                                       0.48,  -0.03, 0.05,  0.09, 0.43,  -0.18, 0.97, -0.21, 0.02};
    for (int i = 0; i < networkSize; ++i) c.setUnknown(i, point[i]);
    c.x = {0.004, -0.02, 0.03};
}

void withResistances(NetworkCase& c)
{
    // Nine odd parameter indices, written as numbers, get different values from 0.02 at 5 to 0.052
    // at 21. They must follow any change of the parameter layout.
    for (int i = 5; i <= 21; i += 2) c.p[i] = 0.01 + 0.002 * i;
    c.p[P::Tie12_R] = 0.08;
    c.p[P::Tie13_R] = 0.12;
    c.p[P::Tie23_R] = 0.05;
    c.p[P::T1_Imp_R] = 0.01;
    c.p[P::T2_Imp_R] = 0.015;
    c.p[P::T3_Imp_R] = 0.02;
    c.p[P::Shunt1_G] = 0.03;
    c.p[P::Shunt2_G] = 0.04;
    c.p[P::Shunt3_G] = 0.05;
    c.p[P::Asrc] = 0.1;
    // Refreshes the copies in w, which would otherwise still hold zero transformer resistances and
    // a source at angle 0.
    c.copyParameters();
}

std::vector<JacobianCase> jacobianCases()
{
    std::vector<JacobianCase> cases = {
        {"defaults", [](NetworkCase&) {}},
        {"flat start",
         [](NetworkCase& c) {
             for (int i = 0; i < networkSize; ++i) c.setUnknown(i, 0.0);
         }},
        {"resistances and conductances", withResistances},
        {"shunts off",
         [](NetworkCase& c) {
             c.u[U::ShuntOn(1)] = c.u[U::ShuntOn(2)] = c.u[U::ShuntOn(3)] = 0.0;
         }},
        {"shunts scaled",
         [](NetworkCase& c) {
             c.u[U::ShuntOn(1)] = 0.5;
             c.u[U::ShuntOn(3)] = 1.7;
         }},
        {"pos +10", [](NetworkCase& c) { c.setRatios(10, 10, 10); }},
        {"pos -10", [](NetworkCase& c) { c.setRatios(-10, -10, -10); }},
        {"G2 limited", [](NetworkCase& c) { c.w[W::up_limit(1)] = 1.0; }},
        {"G3 limited", [](NetworkCase& c) { c.w[W::up_limit(2)] = 1.0; }},
        {"both limited with resistances",
         [](NetworkCase& c) {
             withResistances(c);
             c.w[W::up_limit(1)] = c.w[W::up_limit(2)] = 1.0;
         }},
        {"load 3 shed, load 1 partly",
         [](NetworkCase& c) {
             c.u[U::LoadStep(3)] = 10;
             c.u[U::LoadStep(1)] = 3;
         }},
    };
    // The ties come in the order Tie12, Tie23, Tie13, unlike the parameters in the fixture, and
    // tieNames must keep the same order.
    const int tieInputs[3] = {U::faulted(1), U::faulted(2), U::faulted(3)};
    const char* tieNames[3] = {"Tie12", "Tie23", "Tie13"};
    const double faults[4] = {0.0, 0.5, 1.0, 2.0};
    static std::vector<std::string> names;
    // The cases keep c_str() pointers into these strings, so the vector is static to outlive the
    // return and must not reallocate while it is filled. 12 is 3 ties times 4 faults and has to
    // grow with either list.
    names.reserve(12);
    for (int t = 0; t < 3; ++t)
        for (double f : faults) {
            names.push_back(std::string(tieNames[t]) + " faulted " + std::to_string(f));
            const int input = tieInputs[t];
            cases.push_back({names.back().c_str(), [input, f](NetworkCase& c) {
                                 withResistances(c);
                                 c.u[input] = f;
                             }});
        }
    return cases;
}

// A null Jacobian pointer asks for the residuals alone. c is not const because the evaluation also
// writes to w.
void residuals(NetworkCase& c, double* f)
{
    evaluateNetwork(c.p.data(), c.u.data(), c.x.data(), c.w.data(), f, nullptr);
}

TEST(NetworkJacobian, MatchesCentralDifferencesAndPattern)
{
    for (const JacobianCase& jc : jacobianCases()) {
        SCOPED_TRACE(jc.name);
        NetworkCase c;
        movePoint(c);
        jc.setup(c);
        double f[networkSize];
        double jacobian[networkSize * networkSize];
        // A marker value: entries the evaluation leaves unwritten keep it and fail the checks
        // below, so the zeros outside the pattern must be written too.
        for (double& v : jacobian) v = 12345.0;
        evaluateNetwork(c.p.data(), c.u.data(), c.x.data(), c.w.data(), f, jacobian);
        // The Jacobian evaluation gives the same residuals as a residual-only one.
        double f0[networkSize];
        residuals(c, f0);
        for (int i = 0; i < networkSize; ++i) EXPECT_EQ(f[i], f0[i]) << "residual " << i;

        int written = 0;
        for (int j = 0; j < networkSize; ++j) {
            const double xj = c.unknown(j);
            // The truncation error of a central difference falls with h squared, about 1e-12 here,
            // and rounding adds roughly 1e-10, both well under the 1e-6 tolerance.
            const double h = 1e-6;
            double fp[networkSize], fm[networkSize];
            c.setUnknown(j, xj + h);
            residuals(c, fp);
            c.setUnknown(j, xj - h);
            residuals(c, fm);
            // Restores the saved value; adding h back could round differently and shift the point
            // for the later columns.
            c.setUnknown(j, xj);
            for (int i = 0; i < networkSize; ++i) {
                // Stored by columns: entry (13, 2) is at 13 + 18 * 2 = 49.
                const double analytic = jacobian[i + networkSize * j];
                const double numeric = (fp[i] - fm[i]) / (2 * h);
                EXPECT_NEAR(analytic, numeric, 1e-6 * std::max(1.0, std::fabs(analytic)))
                    << "entry (" << i << ", " << j << ")";
                // Counts pattern positions whatever their value, since an entry may be zero in
                // some cases, as in the rows of an open tie.
                if (networkJacobianPattern(i, j))
                    ++written;
                else
                    EXPECT_EQ(analytic, 0.0)
                        << "entry (" << i << ", " << j << ") outside the pattern";
            }
        }
        EXPECT_EQ(written, networkPatternEntries);
    }
}

TEST(NetworkJacobian, PatternHasTheAreaStructure)
{
    int perRow[networkSize] = {};
    int total = 0;
    for (int i = 0; i < networkSize; ++i)
        for (int j = 0; j < networkSize; ++j)
            if (networkJacobianPattern(i, j)) {
                ++perRow[i];
                ++total;
            }
    // Six tie rows of 14 and twelve other rows of 8 give 84 + 96 = 180.
    EXPECT_EQ(total, 180);
    for (int i : {0, 1, 2, 7, 8, 13}) EXPECT_EQ(perRow[i], 14) << "tie row " << i;
    for (int i : {3, 4, 5, 6, 9, 10, 11, 12, 14, 15, 16, 17})
        EXPECT_EQ(perRow[i], 8) << "row " << i;
    // Tie23's rows span columns 1-14; Tie13's miss 1, 2, 12, 13; Tie12's miss 4, 5, 8, 9.
    for (int j = 0; j < networkSize; ++j) {
        EXPECT_EQ(networkJacobianPattern(0, j), j >= 1 && j <= 14) << j;
        EXPECT_EQ(networkJacobianPattern(1, j), !(j == 1 || j == 2 || j == 12 || j == 13)) << j;
        EXPECT_EQ(networkJacobianPattern(13, j), !(j == 4 || j == 5 || j == 8 || j == 9)) << j;
    }
    EXPECT_EQ(networkJacobianPattern(-1, 0), 0);
    EXPECT_EQ(networkJacobianPattern(0, 18), 0);
}

// With a tie's input at 2, each of its two residuals is just one unknown, so solving drives that
// unknown to zero whatever the voltages are.
TEST(NetworkJacobian, OpenTieRowsAreIdentityRows)
{
    struct OpenTie {
        int input;
        int rowRe, colRe, rowIm, colIm;
    };
    // Row and column differ, so the ones lie off the diagonal: for Tie23, residual 0 is unknown 3
    // and residual 7 is unknown 10.
    const OpenTie ties[3] = {
        {U::faulted(2), 0, 3, 7, 10}, {U::faulted(3), 1, 6, 2, 7}, {U::faulted(1), 13, 14, 8, 11}};
    for (const OpenTie& t : ties) {
        NetworkCase c;
        movePoint(c);
        withResistances(c);
        c.u[t.input] = 2.0;
        double f[networkSize], jacobian[networkSize * networkSize];
        evaluateNetwork(c.p.data(), c.u.data(), c.x.data(), c.w.data(), f, jacobian);
        // movePoint() made these unknowns nonzero, so a residual that is simply zero would fail
        // here.
        EXPECT_EQ(f[t.rowRe], c.unknown(t.colRe));
        EXPECT_EQ(f[t.rowIm], c.unknown(t.colIm));
        for (int j = 0; j < networkSize; ++j) {
            EXPECT_EQ(jacobian[t.rowRe + networkSize * j], j == t.colRe ? 1.0 : 0.0)
                << t.rowRe << "," << j;
            EXPECT_EQ(jacobian[t.rowIm + networkSize * j], j == t.colIm ? 1.0 : 0.0)
                << t.rowIm << "," << j;
        }
    }
}

}  // namespace
