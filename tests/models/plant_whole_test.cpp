// The plant block against the whole model: both libraries loaded side by
// side, the plant fed the whole model's field voltages, tap positions,
// external inputs and states. Its outputs, auxiliaries and derivatives are
// the whole model's mapped slots, and its defaults the whole model's
// parameters 3 to 80.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_console.h"
#include "loaded_block.h"
#include "plant_slots.h"
#include "whole_slots.h"

namespace {

using namespace plant;

// Both libraries export their defaults function as a plain symbol, so this signature must be kept
// in step by hand: dlsym returns an untyped pointer and the cast checks nothing.
typedef void DefaultsFunction(double* states, double* parameters, void* unused);

// Plant parameter i is whole-model parameter i + 3.
constexpr int kWholeParameterOffset = whole::P::Vsrc - P::Vsrc;
// Stops the build if either parameter layout shifts. With offset 3, plant parameter 0 pairs with
// whole-model parameter 3 and plant parameter 77 with 80.
static_assert(kWholeParameterOffset == 3);

// Calls the library's exported defaults function on vectors prefilled with -7.0, so an entry the
// function leaves out stays recognisable. A missing symbol is a non-fatal failure and yields a
// vector of -7.0. The states are fetched but dropped.
std::vector<double> defaultsOf(LoadedBlock& b, int numParameters, int numStates)
{
    auto* defaults = reinterpret_cast<DefaultsFunction*>(dlsym(b.library, "getModelDefaults"));
    EXPECT_NE(defaults, nullptr);
    std::vector<double> p(numParameters, -7.0), x(numStates, -7.0);
    if (defaults) defaults(x.data(), p.data(), nullptr);
    return p;
}

// Holds the two loaded blocks. The order is load(), start(), then at() and expectMatch() per
// operating point; parameters are changed in wholeParameters between load() and start(), and
// inputs after start().
struct Pair {
    LoadedBlock whole, plant;
    std::vector<double> wholeParameters;

    void load()
    {
        hostConsoleSetEcho(nullptr);
        ASSERT_TRUE(whole.load(PLOVIX_WHOLE_BLOCK)) << dlerror();
        ASSERT_TRUE(plant.load(PLOVIX_PLANT_BLOCK)) << dlerror();
        wholeParameters = defaultsOf(whole, whole::NumParameters, whole::NumStates);
    }

    // Cuts the plant's parameters out of wholeParameters at the moment of the call, so a change
    // made there after load() reaches both blocks, and one made after start() does not.
    void start()
    {
        whole.start(wholeParameters);
        std::vector<double> p(wholeParameters.begin() + kWholeParameterOffset,
                              wholeParameters.begin() + kWholeParameterOffset + NumParameters);
        plant.start(p);
        ASSERT_EQ(whole.record.sizes.numOutputs, whole::NumOutputs);
        ASSERT_EQ(whole.record.sizes.numContinuousStates, whole::NumStates);
    }

    // The whole model at t (an event call and a derivative call), then the plant
    // with the whole model's inputs, states, field voltages and tap positions.
    void at(double t)
    {
        // The whole model has to run first, because its outputs from this call become plant inputs
        // below.
        whole.major(t);
        // major() leaves the step flag set; clearing it makes the derivative call a minor-step
        // one. The plant gets the same sequence below, so the two are compared in the same phase.
        whole.record.majorTimeStep = 0;
        whole.call(HostDerivatives);
        ASSERT_EQ(whole.record.errorStatus, nullptr);

        const double* wu = whole.inputs.data();
        const double* wy = whole.outputs.data();
        double* u = plant.inputs.data();
        for (int k = 1; k <= 3; ++k) {
            u[U::ShuntOn(k)] = wu[whole::U::ShuntOn(k)];
            u[U::LoadStep(k)] = wu[whole::U::LoadStep(k)];
            // Tap positions and field voltages are results of the whole model's controllers but
            // inputs of the plant, so they come from the outputs wy, while the switches and load
            // steps come from the inputs wu.
            u[U::TapPos(k)] = wy[whole::Y::pos(k)];
            u[U::faulted(k)] = wu[whole::U::faulted(k)];
        }
        u[U::Efd(1)] = wy[whole::Y::Efd(1)];
        u[U::Efd(2)] = wy[whole::Y::Efd(2)];
        plant.states = whole.states;
        // The assignment above may move the vector's storage, so the record's pointer is set again
        // before the block is called.
        plant.record.continuousStates = plant.states.data();
        plant.major(t);
        plant.record.majorTimeStep = 0;
        plant.call(HostDerivatives);
        ASSERT_EQ(plant.record.errorStatus, nullptr);
    }

    const double* wholeAuxiliaries() const
    {
        // The auxiliaries follow the states and the outputs in the work vector, hence the two
        // counts added to its start.
        return whole.realWork.data() + whole::NumStates + whole::NumOutputs;
    }
    const double* plantAuxiliaries() const
    {
        return plant.realWork.data() + NumStates + NumOutputs;
    }

    // Compares the results of the latest at() call; without one before it, the vectors do not
    // describe a common operating point.
    void expectMatch(double tolerance)
    {
        const double* ww = wholeAuxiliaries();
        const double* py = plant.outputs.data();
        const double* pw = plantAuxiliaries();
        // Outputs 0-7 are the whole model's Vload, Vgen and Vhigh, and output
        // 8 + i its auxiliary B11va's copy + i.
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(py[i], ww[whole::W::Vload(1) + i], tolerance) << "output " << i;
        // The remaining outputs are a contiguous run in both models: plant output 8 pairs with
        // B11va_copy itself, output 9 with the slot after it.
        for (int i = 0; i < NumOutputs - 8; ++i)
            EXPECT_NEAR(py[8 + i], ww[whole::W::B11va_copy + i], tolerance) << "output " << 8 + i;
        // The first 75 auxiliaries have the same index in both models, so they are compared
        // without a mapping.
        for (int i = 0; i < 75; ++i)
            EXPECT_NEAR(pw[i], ww[i], tolerance) << "auxiliary " << i;
        // The load totals are looked up through each model's own slot name, as they are not part
        // of the common run of 75.
        EXPECT_NEAR(pw[W::TotalLoadP], ww[whole::W::TotalLoadP], tolerance);
        EXPECT_NEAR(pw[W::TotalLoadQ], ww[whole::W::TotalLoadQ], tolerance);
        for (int i = 0; i < NumStates; ++i)
            EXPECT_NEAR(plant.derivatives[i], whole.derivatives[i], tolerance) << "derivative " << i;
    }
};

TEST(PlantAndWholeModel, DefaultsAreTheWholeModelsParameters3To80)
{
    Pair pair;
    pair.load();
    std::vector<double> plantDefaults = defaultsOf(pair.plant, NumParameters, NumStates);
    ASSERT_EQ(plantDefaults.size(), static_cast<std::size_t>(NumParameters));
    // Compares bytes instead of values, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(std::memcmp(plantDefaults.data(), pair.wholeParameters.data() + kWholeParameterOffset,
                          sizeof(double) * NumParameters),
              0);
}

TEST(PlantAndWholeModel, ThePlantReproducesTheWholeModelsNetwork)
{
#ifndef PLOVIX_WHOLE_HAS_NETWORK
    // GTEST_SKIP returns from the test, so nothing below runs in that build.
    GTEST_SKIP() << "the whole block carries the scripted network stand-in";
#endif
    Pair pair;
    pair.load();
    // Recovery states away from zero, so that they enter the loads and derivatives.
    pair.wholeParameters[whole::P::Load1_xp0] = 0.01;
    pair.wholeParameters[whole::P::Load2_xp0] = -0.04;
    pair.wholeParameters[whole::P::Load3_xp0] = 0.06;
    // Must come after the changes to xp0 above, since it hands the parameters to both blocks.
    pair.start();
    for (int k = 1; k <= 3; ++k) {
        pair.whole.inputs[whole::U::ShuntOn(k)] = 1.0;
        pair.whole.inputs[whole::U::TapVref(k)] = 1.0;
    }

    {
        SCOPED_TRACE("defaults");
        pair.at(0.0);
        pair.expectMatch(1e-8);
    }
    {
        SCOPED_TRACE("after a load step on load 2 and a tripped circuit of Tie12");
        // Inputs persist from one scope to the next: the step on load 2 and the tripped circuit
        // stay in force in the later operating points.
        pair.whole.inputs[whole::U::LoadStep(2)] = -2.0;
        pair.whole.inputs[whole::U::faulted_Tie12] = 1.0;
        pair.at(1.0);
        pair.expectMatch(1e-8);
    }
    {
        SCOPED_TRACE("with G3's field-voltage limiter on");
        pair.whole.inputs[whole::U::LoadStep(3)] = -5.0;
        pair.at(2.0);
        // Confirms that the limiter really is active, since otherwise the match below would not
        // cover the case named in the trace.
        EXPECT_EQ(pair.whole.outputs[whole::Y::up_limit(2)], 1.0);
        pair.expectMatch(1e-8);
    }
    {
        SCOPED_TRACE("Tie13 open, states moved");
        pair.whole.inputs[whole::U::faulted_Tie13] = 2.0;
        pair.whole.states = {0.03, 0.02, -0.05};
        // Replacing the vector may move its storage, so the pointer is set again. at() then copies
        // these states to the plant.
        pair.whole.record.continuousStates = pair.whole.states.data();
        pair.at(3.0);
        pair.expectMatch(1e-8);
    }
}

}  // namespace
