// The controller block library as a host loads it: its declarations through
// the gateway, its exported defaults, and two copies of it in one process,
// each with its own model memory and run-time state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "controller_model.h"
#include "whole_slots.h"
#include "loaded_block.h"

using namespace controller;

namespace {

std::vector<double> defaults(LoadedBlock& b)
{
    auto get = reinterpret_cast<void (*)(double*, double*, void*)>(
        dlsym(b.library, "getModelDefaults"));
    std::vector<double> p(NumParameters, -1.0), x(NumStates, -1.0);
    if (get) get(x.data(), p.data(), nullptr);
    return p;
}

void setInputs(LoadedBlock& b, double vload1, double vgen2)
{
    for (double& v : b.inputs) v = 0.0;
    b.inputs[U::Vgen(1)] = 1.03;
    b.inputs[U::Vgen(2)] = vgen2;
    for (int k = 1; k <= 3; ++k) {
        b.inputs[U::Vload(k)] = 1.0;
        b.inputs[U::TapVref(k)] = 1.0;
    }
    b.inputs[U::Vload(1)] = vload1;
}

// A major step at t; the states stay (the exciters are at rest here).
void majorAt(LoadedBlock& b, double t)
{
    b.major(t);
    b.call(HostZeroCrossings);
}

struct LibraryCopy {
    std::filesystem::path path;
    explicit LibraryCopy(const char* tag)
    {
        path = std::filesystem::temp_directory_path() /
               ("plovix-controller-" + std::to_string(getpid()) + "-" + tag);
        std::filesystem::create_directories(path);
        path /= "Plovix.mexa64";
        std::filesystem::copy_file(PLOVIX_CONTROLLER_BLOCK, path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~LibraryCopy()
    {
        std::error_code ec;
        std::filesystem::remove_all(path.parent_path(), ec);
    }
};

TEST(ControllerLibrary, DeclarationsAndDefaultsThroughTheGateway)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_CONTROLLER_BLOCK)) << dlerror();
    std::vector<double> p = defaults(b);
    ASSERT_EQ(p.size(), 36u);
    EXPECT_EQ(p[P::Efd0(1)], 1.55);
    EXPECT_EQ(p[P::pos0(1)], -1.0);
    b.start(p);
    EXPECT_EQ(b.record.sizes.numRealWork, 114);
    EXPECT_EQ(b.record.sizes.numNonsampledZeroCrossings, 45);
    setInputs(b, 1.0, 1.03);
    majorAt(b, 0.0);
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(b.outputs[Y::pos(1)], -1.0);
    EXPECT_EQ(b.outputs[Y::idle(1)], 1.0);
    EXPECT_EQ(b.zeroCrossings[44], 1e37);  // no time event pending
}

#ifdef PLOVIX_WHOLE_BLOCK
// The controller's parameter vector is entries 81..116 of the whole model's.
TEST(ControllerLibrary, DefaultsAreTheWholeModelsControllerEntriesBitForBit)
{
    LoadedBlock whole, controllerBlock;
    ASSERT_TRUE(whole.load(PLOVIX_WHOLE_BLOCK)) << dlerror();
    ASSERT_TRUE(controllerBlock.load(PLOVIX_CONTROLLER_BLOCK)) << dlerror();
    auto get = reinterpret_cast<void (*)(double*, double*, void*)>(
        dlsym(whole.library, "getModelDefaults"));
    ASSERT_NE(get, nullptr);
    std::vector<double> pw(whole::NumParameters, -1.0), xw(whole::NumStates, -1.0);
    get(xw.data(), pw.data(), nullptr);
    const std::vector<double> pc = defaults(controllerBlock);
    const int offset = whole::P::Efd0(1) - P::Efd0(1);
    ASSERT_EQ(offset, 81);
    for (int i = 0; i < NumParameters; ++i)
        EXPECT_EQ(std::memcmp(&pc[i], &pw[offset + i], sizeof(double)), 0)
            << "controller " << i << " = " << pc[i] << ", whole " << offset + i << " = "
            << pw[offset + i];
}
#endif

// Two copies of the same library, so every symbol has the same name in both:
// if either bound to the other's definitions, they would share the driver's
// flags, the relation state and the discrete pre values, and the tap
// sequence of one would be disturbed by the other's initialisation and
// events.
TEST(ControllerLibrary, TwoCopiesInOneProcessNeverShareState)
{
    LibraryCopy copyA("a"), copyB("b");
    LoadedBlock a, b;
    ASSERT_TRUE(a.load(copyA.path.string())) << dlerror();
    ASSERT_TRUE(b.load(copyB.path.string())) << dlerror();
    ASSERT_NE(dlsym(a.library, "mexFunction"), dlsym(b.library, "mexFunction"));

    std::vector<double> pa = defaults(a), pb = defaults(b);
    pb[P::Delay(1)] = 5.0;
    pb[P::MechDelay(1)] = 0.5;
    pb[P::pos0(1)] = 4.0;
    a.start(pa);
    setInputs(a, 0.95, 1.03);  // tap changer 1 too low: waits from t = 0
    majorAt(a, 0.0);
    ASSERT_EQ(a.outputs[Y::wait(1)], 1.0);

    // b starts later, with other parameters and inputs, and runs its own
    // tap cycles and a limiter while a is waiting.
    b.start(pb);
    setInputs(b, 1.05, 0.9);
    // Major steps every 0.75 s: the first step past each expiry handles it.
    for (double t = 10.0; t <= 22.0; t += 0.75) majorAt(b, t);
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(b.outputs[Y::pos(1)], 2.0);  // two moves down, at 16 and 22
    EXPECT_EQ(b.outputs[Y::timer(1)], 22.0);
    EXPECT_EQ(b.outputs[Y::up_limit(2)], 0.0);  // tEfd still at Efd0: not yet on

    // a carries on from its own state: acting from 30 s, the move at 31 s is
    // handled by the first step past it.
    for (double t = 1.0; t <= 30.0; t += 1.0) majorAt(a, t);
    EXPECT_EQ(a.outputs[Y::pos(1)], -1.0);
    EXPECT_EQ(a.outputs[Y::timer(1)], 0.0);
    EXPECT_EQ(a.outputs[Y::wait(1)], 1.0);
    majorAt(a, 30.5);
    EXPECT_EQ(a.outputs[Y::action(1)], 1.0);
    majorAt(a, 31.25);
    EXPECT_EQ(a.outputs[Y::pos(1)], 0.0);
    EXPECT_EQ(a.outputs[Y::timer(1)], 31.25);
    EXPECT_EQ(a.record.errorStatus, nullptr);

    // And b, untouched by a's events, still holds its state.
    majorAt(b, 22.75);
    EXPECT_EQ(b.outputs[Y::pos(1)], 2.0);
    EXPECT_EQ(b.outputs[Y::timer(1)], 22.0);
}

}  // namespace
