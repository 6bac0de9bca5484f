// The network system's analytic Jacobian against central differences of its
// own residuals, its fixed pattern, the open-tie rows and the guarded
// operations of an evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "plant_test_support.h"
#include "trap_harness.h"

namespace {

using namespace plant;

// The pattern as the network's areas give it: the unknowns of each area, and
// for each residual the areas whose unknowns it depends on.
const std::vector<int> kArea1 = {0, 1, 9, 10, 14, 15, 16, 17};
// The areas overlap only in the tie currents: unknowns 1 and 14 belong to areas 1 and 2, 5 and 12
// to areas 2 and 3, 9 and 10 to areas 1 and 3.
const std::vector<int> kArea2 = {1, 2, 3, 4, 5, 12, 13, 14};
const std::vector<int> kArea3 = {5, 6, 7, 8, 9, 10, 11, 12};

std::vector<std::vector<bool>> expectedPattern()
{
    // One entry per residual, in order. Rows with two areas are the tie equations, which couple
    // the buses at both ends; an unknown that both areas share is simply set twice.
    const std::vector<std::vector<int>> rowAreas = {
        {1, 2}, {2}, {2, 3}, {3}, {1, 3}, {1, 3}, {3}, {3}, {3},
        {2, 3}, {2}, {2}, {2}, {1, 2}, {1}, {1}, {1}, {1}};
    std::vector<std::vector<bool>> pattern(NumUnknowns, std::vector<bool>(NumUnknowns, false));
    for (int i = 0; i < NumUnknowns; ++i)
        for (int area : rowAreas[i])
            for (int j : area == 1 ? kArea1 : area == 2 ? kArea2 : kArea3) pattern[i][j] = true;
    return pattern;
}

// The vectors of one evaluation, taken from a block that has solved a point
// (so the parameter section and the ratios are in place).
struct Point {
    // Owns copies of the vectors, so a copied Point can be perturbed without touching its source.
    // call() hands out raw pointers into them, so its result is valid only while this Point lives
    // and its vectors keep their size.
    std::vector<double> states, inputs, parameters, outputs, auxiliaries;
    PlantCall call()
    {
        return {.states = states.data(), .inputs = inputs.data(), .parameters = parameters.data(),
                .outputs = outputs.data(), .auxiliaries = auxiliaries.data()};
    }
    double& unknown(int k)
    {
        const UnknownSlot& u = NetworkUnknowns[k];
        return u.place.inOutputs ? outputs[u.place.slot] : auxiliaries[u.place.slot];
    }
};

Point solvedPoint(const std::vector<double>& parameters, const double* u)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(parameters);
    std::memcpy(b.inputs(), u, sizeof(double) * NumInputs);
    b.major(0.0);
    // A non-fatal check, because ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(b.status(), nullptr) << console.take();
    return {b.host.states, b.host.inputs, parameters, b.host.outputs,
            std::vector<double>(b.auxiliaries(), b.auxiliaries() + NumAuxiliaries)};
}

// Residuals and, when asked, the Jacobian, with a handler armed for a model
// error; false when one was trapped.
bool evaluate(PlantCall c, double* f, double* jacobian)
{
    if (trapped([&] { evaluateNetwork(c, f, jacobian); })) {
        // Clears the code of the trapped error so that it cannot leak into the next evaluation.
        runtimeErrorCode = 0;
        return false;
    }
    return true;
}

void expectJacobianMatchesDifferences(Point p)
{
    const auto pattern = expectedPattern();
    // The fill of -1 exposes entries the evaluation does not write: off the pattern exactly 0 is
    // required later.
    std::vector<double> f(NumUnknowns), jac(NumUnknowns * NumUnknowns, -1.0);
    // Copied before the first evaluation, so that the forward quantities of the two kinds of
    // evaluation start from the same values and can be compared.
    Point withoutJacobian = p;
    ASSERT_TRUE(evaluate(p.call(), f.data(), jac.data()));
    // A residual-only evaluation gives the same residuals and forward
    // quantities.
    std::vector<double> f0(NumUnknowns);
    ASSERT_TRUE(evaluate(withoutJacobian.call(), f0.data(), nullptr));
    EXPECT_EQ(f0, f);
    EXPECT_EQ(withoutJacobian.outputs, p.outputs);
    EXPECT_EQ(withoutJacobian.auxiliaries, p.auxiliaries);
    // For values near 1, central differences err by about h squared, 1e-12, plus rounding of about
    // 1e-16 / 1e-6 = 1e-10, both well below the 1e-7 tolerance used here.
    const double h = 1e-6;
    int written = 0;
    for (int j = 0; j < NumUnknowns; ++j) {
        std::vector<double> fp(NumUnknowns), fm(NumUnknowns);
        const double x = p.unknown(j);
        p.unknown(j) = x + h;
        ASSERT_TRUE(evaluate(p.call(), fp.data(), nullptr));
        p.unknown(j) = x - h;
        ASSERT_TRUE(evaluate(p.call(), fm.data(), nullptr));
        p.unknown(j) = x;
        for (int i = 0; i < NumUnknowns; ++i) {
            // The Jacobian is stored by columns: with 18 unknowns, residual 2 and unknown 1 meet
            // at 2 + 18 * 1 = 20.
            const double analytic = jac[i + NumUnknowns * j];
            const double difference = (fp[i] - fm[i]) / (2 * h);
            if (pattern[i][j]) {
                ++written;
                EXPECT_NEAR(analytic, difference, 1e-7 * (1 + std::fabs(difference)))
                    << "residual " << i << ", unknown " << j;
            } else {
                EXPECT_EQ(analytic, 0.0) << "residual " << i << ", unknown " << j;
                EXPECT_LT(std::fabs(difference), 1e-9) << "residual " << i << ", unknown " << j;
            }
        }
    }
    // Twelve residuals depend on one area of 8 unknowns and six on two areas with 16 - 2 = 14
    // distinct ones: 12 * 8 + 6 * 14 = 180.
    EXPECT_EQ(written, 180);
}

struct JacobianCase {
    const char* name;
    double faulted[3];
    double loadStep3;
    double tap[3];
};

// The faulted inputs go in the order Tie12, Tie23, Tie13. The last case gives the divisors 2 - 1 =
// 1 and 2 - 0.5 = 1.5, so a fractional value is covered too.
const JacobianCase kJacobianCases[] = {
    {"all ties closed", {0, 0, 0}, 0, {0, 0, 0}},
    {"Tie12 open", {2, 0, 0}, 0, {1, -2, 3}},
    {"Tie23 open", {0, 2, 0}, -3, {0, 0, 0}},
    {"Tie13 open", {0, 0, 2}, 0, {-1, 3, 3}},
    {"one circuit out, a fraction out", {1, 0.5, 0}, 0, {0, 0, 0}},
};

TEST(PlantJacobian, MatchesCentralDifferencesOnItsPattern)
{
    for (const JacobianCase& jc : kJacobianCases) {
        for (bool resistive : {false, true}) {
            SCOPED_TRACE(std::string(jc.name) + (resistive ? ", with resistances" : ""));
            std::vector<double> u(NumInputs);
            plainInputs(u.data());
            for (int k = 0; k < 3; ++k) {
                u[U::faulted(k + 1)] = jc.faulted[k];
                u[U::TapPos(k + 1)] = jc.tap[k];
            }
            u[U::LoadStep(3)] = jc.loadStep3;
            u[U::ShuntOn(2)] = 0.5;
            Point p =
                solvedPoint(resistive ? plantWithResistances() : plantDefaults(), u.data());
            // Takes p by value, so p still holds the solution when it is shifted for the second
            // check.
            expectJacobianMatchesDifferences(p);  // at the solution
            // and away from it
            for (int k = 0; k < NumUnknowns; ++k) p.unknown(k) += 0.03 * std::sin(1.0 + 7.0 * k);
            expectJacobianMatchesDifferences(p);
        }
    }
}

TEST(PlantJacobian, OpenTieRowsAreRowsOfTheIdentity)
{
    struct Open {
        int input;
        int rows[2];
        int columns[2];
    };
    const Open cases[] = {{U::faulted(1), {0, 13}, {1, 14}},
                          {U::faulted(2), {2, 9}, {5, 12}},
                          {U::faulted(3), {4, 5}, {9, 10}}};
    for (const Open& o : cases) {
        SCOPED_TRACE(o.input);
        std::vector<double> u(NumInputs);
        plainInputs(u.data());
        Point p = solvedPoint(plantWithResistances(), u.data());
        // The tie is opened only after solving with it closed, so its currents are generally
        // nonzero. Had it been solved open, they would be zero, and a residual that was merely 0
        // could pass for the current.
        p.inputs[o.input] = 2.0;
        for (int k = 0; k < NumUnknowns; ++k) p.unknown(k) += 0.02 * std::cos(2.0 + 3.0 * k);
        std::vector<double> f(NumUnknowns), jac(NumUnknowns * NumUnknowns);
        ConsoleCapture console;
        ASSERT_TRUE(evaluate(p.call(), f.data(), jac.data()));
        for (int r = 0; r < 2; ++r) {
            const int i = o.rows[r];
            EXPECT_EQ(f[i], p.unknown(o.columns[r]));  // the residual is the tie's own current
            for (int j = 0; j < NumUnknowns; ++j)
                EXPECT_EQ(jac[i + NumUnknowns * j], j == o.columns[r] ? 1.0 : 0.0)
                    << "row " << i << ", column " << j;
        }
        EXPECT_EQ(console.take(), "");  // no division by 2 - faulted = 0
    }
}

TEST(PlantJacobian, EntriesOffThePatternStayZeroWhateverTheInputs)
{
    std::vector<double> u(NumInputs);
    plainInputs(u.data());
    Point p = solvedPoint(plantDefaults(), u.data());
    // Zero times infinity or NaN is NaN, so an off-pattern entry computed as such a product would
    // show up here. The fill of 5 below exposes entries never written. Entries on the pattern may
    // turn non-finite and are not checked.
    p.inputs[U::ShuntOn(1)] = std::numeric_limits<double>::infinity();
    p.inputs[U::Efd(2)] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> f(NumUnknowns), jac(NumUnknowns * NumUnknowns, 5.0);
    ASSERT_TRUE(evaluate(p.call(), f.data(), jac.data()));
    const auto pattern = expectedPattern();
    for (int i = 0; i < NumUnknowns; ++i)
        for (int j = 0; j < NumUnknowns; ++j)
            if (!pattern[i][j]) {
                EXPECT_EQ(jac[i + NumUnknowns * j], 0.0) << i << ", " << j;
            }
}

TEST(PlantJacobian, AnUnderflowingSquareIsReportedWithItsOperandTexts)
{
    // A load bus voltage of about 1e-86: the residuals pass, the square of the
    // load current's denominator underflows to zero in the Jacobian. Load 1's
    // first operation on it is its reciprocal; loads 2 and 3 first divide the
    // load current's term by it (a term of 2 + 2 va = 0 here).
    struct Case {
        int va, vb;
        const char* dividend;
        const char* denominator;
    };
    const Case cases[] = {
        {N_T1va, N_T1vb, "1", "(1+2*B14va+B14va*B14va+B14vb*B14vb)^2"},
        {N_T2va, N_T2vb, "(B24vb*Load2Ql+Load2Pl+Load2Pl*B24va)*(2+2*B24va)",
         "(1+2*B24va+B24va*B24va+B24vb*B24vb)^2"},
        {N_T3va, N_T3vb, "(B34vb*Load3Ql+Load3Pl+Load3Pl*B34va)*(2+2*B34va)",
         "(1+2*B34va+B34va*B34va+B34vb*B34vb)^2"},
    };
    std::vector<double> u(NumInputs);
    plainInputs(u.data());
    const Point solved = solvedPoint(plantDefaults(), u.data());
    for (const Case& k : cases) {
        Point p = solved;
        // The sum 1 + 2 va + va * va + vb * vb becomes 1 - 2 + 1 + 1e-172 = 1e-172, still a normal
        // double. Its square, 1e-344, lies below the smallest positive double, about 4.9e-324, and
        // becomes 0.
        p.unknown(k.va) = -1.0;
        p.unknown(k.vb) = 1e-86;
        std::vector<double> f(NumUnknowns), jac(NumUnknowns * NumUnknowns);
        ConsoleCapture console;
        ASSERT_TRUE(evaluate(p.call(), f.data(), nullptr)) << console.take();
        EXPECT_EQ(console.take(), "");
        currentTime = 0.0;
        EXPECT_FALSE(evaluate(p.call(), f.data(), jac.data()));
        const std::string text = console.take();
        // Only the text before and after the dividend's value is compared, so that number itself
        // is left open.
        const std::string head = std::string("\nModel error - division by zero: (") + k.dividend +
                                 ") / (" + k.denominator + ") = (";
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        const std::string tail = ") / (0)\nThe following error was detected at time: 0\n"
                                 "Model error - division by zero\n";
        // Has to stop the test: with a shorter text the subtraction below would wrap around and
        // substr would throw.
        ASSERT_GE(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    }
}

TEST(PlantResiduals, ZeroLoadBusVoltageIsAModelErrorWithTheDenominatorsText)
{
    std::vector<double> u(NumInputs);
    plainInputs(u.data());
    Point p = solvedPoint(plantDefaults(), u.data());
    // 1 - 2 + 1 + 0 is exactly 0, so the residuals already divide by zero and no Jacobian has to
    // be requested, unlike in the underflow case.
    p.unknown(N_T3va) = -1.0;
    p.unknown(N_T3vb) = 0.0;
    std::vector<double> f(NumUnknowns);
    ConsoleCapture console;
    currentTime = 0.0;
    EXPECT_FALSE(evaluate(p.call(), f.data(), nullptr));
    EXPECT_EQ(console.take(),
              "\nModel error - division by zero: (1) / (1+2*B34va+B34va*B34va+B34vb*B34vb) = "
              "(1) / (0)\n"
              "The following error was detected at time: 0\n"
              "Model error - division by zero\n");
}

TEST(PlantResiduals, VanishAtTheSolutionAndFollowTheFaultedDivisor)
{
    std::vector<double> u(NumInputs);
    plainInputs(u.data());
    u[U::faulted(1)] = 1.0;
    Point p = solvedPoint(plantWithResistances(), u.data());
    std::vector<double> f(NumUnknowns);
    ASSERT_TRUE(evaluate(p.call(), f.data(), nullptr));
    for (int i = 0; i < NumUnknowns; ++i) EXPECT_LT(std::fabs(f[i]), 1e-9) << i;
    // One circuit of Tie12 out: the full impedance R + j X carries the current.
    const double* Y = p.outputs.data();
    // Voltage slots hold offsets from 1 + j0, which cancel in the difference. The Y before ::
    // names the index scope, since lookup there ignores the local pointer Y.
    const double dva = Y[Y::B22va] - Y[Y::B12va];
    const double dvb = Y[Y::B22vb] - Y[Y::B12vb];
    EXPECT_NEAR(dva, 0.05 * Y[Y::Tie12ia] - 0.8 * Y[Y::Tie12ib], 1e-9);
    EXPECT_NEAR(dvb, 0.8 * Y[Y::Tie12ia] + 0.05 * Y[Y::Tie12ib], 1e-9);
}

}  // namespace
