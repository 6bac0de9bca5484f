// The whole model's interface: sizes, defaults and the parameters that no
// equation reads. Linked with the block's own model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "whole_test_support.h"

using namespace whole;

namespace {

TEST(WholeInterface, SizesForTheBlockAndTheDriver)
{
    // Starts from -1 because two of the expected sizes are 0: a slot that was never written would
    // otherwise pass.
    int s[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    kxModelBinding.getModelSizes(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8]);
    const int expected[9] = {3, 18, 12, 27, 213, 117, 22, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s[i], expected[i]) << "slot " << i + 1;

    // The driver gets its sizes through a separate function and in a struct, so they are checked
    // again in full; the two reports must agree.
    DriverSizes d{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    kxModelBinding.getModelSizesForDriver(&d);
    EXPECT_EQ(d.numStates, 3);
    EXPECT_EQ(d.numUnknowns, 18);
    EXPECT_EQ(d.numInputs, 12);
    EXPECT_EQ(d.numOutputs, 27);
    EXPECT_EQ(d.numAuxiliaries, 213);
    EXPECT_EQ(d.numParameters, 117);
    EXPECT_EQ(d.numCrossingRelations, 22);
    EXPECT_EQ(d.numRelations, 22);
    EXPECT_EQ(d.reserved1, 0);
    EXPECT_EQ(d.reserved2, 0);

    EXPECT_EQ(kxModelBinding.relationCapacity, 22);
    EXPECT_EQ(kxModelBinding.numDiscrete, 23);
    EXPECT_EQ(kxModelBinding.systemCapacity, 1);
    EXPECT_EQ(kxModelBinding.sampleCapacity, 0);
    EXPECT_NE(kxModelBinding.getModelDefaults, nullptr);
}

// The documented defaults, in parameter order.
constexpr double kDefaults[117] = {
    10.0, 0.02, 0.05, 1.03, 0.0, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0,
    0.1, 0.0, 0.1, 0.0, 0.1, 3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5, 3.0, 1.0, 0.0, 0.8948,
    0.84, 0.3, 7.0, 0.5, 0.0, 0.5, 2.0, 0.1, 0.02, 60.0, 0.1, 0.0, 0.5, 2.0, 1.0, 0.4, 60.0, 0.1,
    0.0, 0.5, 2.0, 1.3, 0.4, 60.0, 0.1, 0.0, 0.1, 0.02, 0.0, 0.1, 0.02, 0.0, 0.1, 0.02, 0.0, 0.2,
    0.0, 0.2, 0.0, 0.2, 0.0, 0.8, 0.0, 1.6, 0.0, 0.8, 1.55, 1.55, 1.78, 1.78, 30.0, 0.03, 0.03,
    0.03, 0.0, 0.0, 1.03, 1.03, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, -1.0, 3.0, 3.0, 0.0,
    0.0, 0.0, 30.0, 30.0, 30.0, 1.0, 1.0, 1.0, 0.03, 0.03, 0.03,
};

TEST(WholeInterface, DefaultsBitForBit)
{
    // Prefilled with NaN, so an entry that the function skips fails the comparison with its
    // default.
    std::vector<double> p(117, std::nan("")), x(3, std::nan(""));
    // The third argument has to stay untouched; 5.0 would reveal a write through it.
    double third = 5.0;
    kxModelBinding.getModelDefaults(x.data(), p.data(), &third);
    for (int i = 0; i < 117; ++i)
        EXPECT_EQ(std::memcmp(&p[i], &kDefaults[i], sizeof(double)), 0)
            << "parameter " << i << ": " << p[i];
    for (double v : x) EXPECT_EQ(std::memcmp(&v, &kDefaults[4], sizeof(double)), 0);  // +0.0
    EXPECT_EQ(third, 5.0);
    // Spot checks of the named slots.
    EXPECT_EQ(p[P::G2_xd], 0.8948);
    EXPECT_EQ(p[P::Efd0(1)], 1.55);
    EXPECT_EQ(p[P::Efmax(2)], 1.78);
    EXPECT_EQ(p[P::pos0(1)], -1.0);
    EXPECT_EQ(p[P::Delay(3)], 30.0);
    EXPECT_EQ(p[P::DB(1)], 0.03);
}

// Runs the block over 0..70 s with every tap changer acting and returns the
// outputs after every major step followed by the final work vector.
std::vector<double> run(const std::vector<double>& parameters)
{
    std::vector<double> u = wholetest::baseInputs();
    for (int k = 1; k <= 3; ++k) u[U::TapVref(k)] = 1.03;
    // A new host for every run, so that one run's states and work vector do not carry over into
    // the next.
    wholetest::BlockHost b;
    std::vector<double> trace;
    b.start(parameters, u);
    // Fourteen major steps of 5 s. The horizon of 70 s lies well beyond the default tap delay of
    // 30 s.
    for (double t = 5.0; t <= 70.0; t += 5.0) {
        b.runTo(t, 5.0);
        trace.insert(trace.end(), b.host.outputs.begin(), b.host.outputs.end());
    }
    // The work vector is added so that a parameter's influence is found even where it does not
    // reach an output.
    trace.insert(trace.end(), b.host.realWork.begin(), b.host.realWork.end());
    // Turns the error status into a number, so a run that ends with an error differs from the
    // reference even if its other values agree.
    trace.push_back(b.host.record.errorStatus ? 1.0 : 0.0);
    return trace;
}

// Gives each parameter listed as unread two extreme values in turn and demands the same trace, bit
// for bit, as with the defaults. A parameter that an equation starts to read has to leave
// P::Unread.
TEST(WholeInterface, UnreadParametersChangeNothing)
{
    const std::vector<double> defaults = wholetest::defaultParameters();
    const std::vector<double> reference = run(defaults);
    // The run exercises the tap changers: tap 1 has moved by the end.
    const std::size_t last = 13 * NumOutputs;  // outputs after the last major step
    // The trace holds 14 blocks of 27 outputs, so the last one starts at 13 * 27 = 351. Without a
    // tap movement the comparison below would not cover the tap logic.
    EXPECT_NE(reference[last + Y::pos(1)], defaults[P::pos0(1)]);
    for (int index : P::Unread) {
        // NaN spreads through arithmetic, but a comparison with NaN is merely false and could
        // leave the result unchanged; -1e6 covers such uses with an ordinary number.
        for (double value : {std::nan(""), -1e6}) {
            SCOPED_TRACE(index);
            std::vector<double> p = defaults;
            p[index] = value;
            const std::vector<double> trace = run(p);
            // Has to be fatal, because the byte comparison below reads trace.size() values from
            // both vectors.
            ASSERT_EQ(trace.size(), reference.size());
            EXPECT_EQ(std::memcmp(trace.data(), reference.data(), sizeof(double) * trace.size()), 0);
        }
    }
}

}  // namespace
