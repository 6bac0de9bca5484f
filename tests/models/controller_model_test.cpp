// The controller block in-process: its interface, the initial call, the
// relation sites and their crossing pairs, the exciter lag with its limiter,
// and the tap-changer cycle, open loop with inputs set by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "capture.h"
#include "controller_harness.h"
#include "controller_model.h"
#include "block/model_binding.h"

using namespace controller;

namespace {

// Inputs: Vgen at the set point, load buses in the band of set point 1.0.
void quietInputs(double (&u)[NumInputs])
{
    for (double& v : u) v = 0.0;
    u[U::Vgen(1)] = 1.03;
    u[U::Vgen(2)] = 1.03;
    for (int k = 1; k <= 3; ++k) {
        u[U::Vload(k)] = 1.0;
        u[U::TapVref(k)] = 1.0;
    }
}

TEST(ControllerInterface, SizesAndHostDeclarations)
{
    int s[9];
    getModelSizes(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8]);
    const int expected[9] = {2, 0, 11, 19, 31, 36, 22, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s[i], expected[i]) << "slot " << i + 1;

    DriverSizes d{};
    kxModelBinding.getModelSizesForDriver(&d);
    const int driverExpected[10] = {2, 0, 11, 19, 31, 36, 22, 22, 0, 0};
    const int driverGot[10] = {d.numStates,     d.numUnknowns,          d.numInputs,
                               d.numOutputs,    d.numAuxiliaries,       d.numParameters,
                               d.numCrossingRelations, d.numRelations, d.reserved1,
                               d.reserved2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(driverGot[i], driverExpected[i]) << "slot " << i + 1;
    EXPECT_EQ(kxModelBinding.numDiscrete, 23);
    EXPECT_EQ(kxModelBinding.relationCapacity, 22);

    TestHost host;
    host.initializeSizes(NumParameters, NumStates);
    const HostBlockSizes& h = host.record.sizes;
    EXPECT_EQ(h.numContinuousStates, 2);
    EXPECT_EQ(h.numDiscreteStates, 0);
    EXPECT_EQ(h.numInputs, 11);
    EXPECT_EQ(h.numOutputs, 19);
    EXPECT_EQ(h.directFeedthrough, 1);
    EXPECT_EQ(h.numBlockParameters, 2);
    EXPECT_EQ(h.numRealWork, 114);
    EXPECT_EQ(h.numNonsampledZeroCrossings, 45);
    EXPECT_EQ(h.numIntegerWork, 0);
    EXPECT_EQ(h.numPointerWork, 0);
}

// The whole model's parameters 81..116, the controller part of its vector.
const double kWholeModelControllerDefaults[36] = {
    1.55, 1.55, 1.78, 1.78, 30.0, 0.03, 0.03, 0.03, 0.0,  0.0,  1.03, 1.03,
    0.0,  0.0,  0.0,  1.0,  1.0,  1.0,  0.0,  0.0,  0.0,  -1.0, 3.0,  3.0,
    0.0,  0.0,  0.0,  30.0, 30.0, 30.0, 1.0,  1.0,  1.0,  0.03, 0.03, 0.03};

TEST(ControllerInterface, DefaultsEqualTheWholeModelsBitForBit)
{
    double p[NumParameters + 1], x[NumStates + 1];
    for (double& v : p) v = 99.0;
    for (double& v : x) v = 99.0;
    getModelDefaults(x, p, nullptr);
    for (int i = 0; i < NumParameters; ++i)
        EXPECT_EQ(std::memcmp(&p[i], &kWholeModelControllerDefaults[i], sizeof(double)), 0)
            << "parameter " << i << " = " << p[i];
    EXPECT_EQ(p[NumParameters], 99.0);  // nothing written beyond the vector
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
    EXPECT_EQ(x[2], 99.0);
    // The named slots land where the table puts them.
    EXPECT_EQ(p[P::Efmax(2)], 1.78);
    EXPECT_EQ(p[P::GenVref(1)], 1.03);
    EXPECT_EQ(p[P::pos0(1)], -1.0);
    EXPECT_EQ(p[P::wait0(3)], 1.0);
    EXPECT_EQ(p[P::Delay(2)], 30.0);
    EXPECT_EQ(p[P::MechDelay(3)], 1.0);
    EXPECT_EQ(p[P::DB(1)], 0.03);
}

TEST(ControllerInitialCall, StartsFromTheStartParametersNotTheInitialStates)
{
    double u[NumInputs];
    quietInputs(u);
    ControllerRun run;
    run.host.initializeSizes(NumParameters, NumStates);
    getModelDefaults(run.host.initialStates.data(), run.host.parameters.data(), nullptr);
    run.host.initialStates = {7.0, 7.0};
    run.host.bind();
    run.host.call(HostInitializeSampleTimes);
    run.host.call(HostInitializeConditions);
    EXPECT_EQ(run.x(0), 7.0);  // the initial-state parameter, until the initial call
    run.setInputs(u);
    run.major();
    ASSERT_EQ(run.host.record.errorStatus, nullptr);
    EXPECT_EQ(run.x(X::tEfd(1)), 1.55);
    EXPECT_EQ(run.x(X::tEfd(2)), 1.55);
    EXPECT_EQ(run.y(Y::tEfd(1)), 1.55);
    EXPECT_EQ(run.y(Y::tEfd(2)), 1.55);
    // In the band: every tap changer comes to rest at its start position.
    const double pos0[3] = {-1.0, 3.0, 3.0};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(run.y(Y::idle(k)), 1.0) << k;
        EXPECT_EQ(run.y(Y::wait(k)), 0.0) << k;
        EXPECT_EQ(run.y(Y::action(k)), 0.0) << k;
        EXPECT_EQ(run.y(Y::pos(k)), pos0[k - 1]) << k;
        EXPECT_EQ(run.y(Y::timer(k)), 0.0) << k;
    }
    EXPECT_EQ(run.y(Y::up_limit(1)), 0.0);
    EXPECT_EQ(run.y(Y::up_limit(2)), 0.0);
    // Exciters at the set point with tEfd = Efd0: no drift.
    run.host.call(HostDerivatives);
    EXPECT_EQ(run.host.derivatives[0], 0.0);
    EXPECT_EQ(run.host.derivatives[1], 0.0);
}

TEST(ControllerInitialCall, LimiterStartValueChoosesTheRelation)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vgen(1)] = 1.0;  // below the set point: the limiter holds
    ControllerRun run;
    run.start(0.0, u, [](std::vector<double>& p) { p[P::up_limit0(1)] = 1.0; });
    EXPECT_EQ(run.y(Y::up_limit(1)), 1.0);
    EXPECT_EQ(run.y(Y::up_limit(2)), 0.0);
    const std::vector<double>& z = run.crossingsAtMajor;
    // Relation 1 never reached: it keeps the 1.0 the driver writes at an
    // initial call; relation 2 carries its value minus offset.
    EXPECT_EQ(z[0], 1.0);
    EXPECT_EQ(z[1], 1.0);
    EXPECT_EQ(z[2], (1.0 - 1.03) - relationOffset[2]);
    EXPECT_EQ(z[3], z[2]);
    // Generator 2 the other way round.
    EXPECT_EQ(z[4], (1.55 - 1.78) - relationOffset[3]);
    EXPECT_EQ(z[6], 1.0);
    // With the limiter on the command is the ceiling.
    run.host.call(HostDerivatives);
    EXPECT_DOUBLE_EQ(run.host.derivatives[0], (1.78 - 1.55) * 100);
}

// The relation texts, typed from the model's equations.
struct ExpectedRelation {
    const char* expression;
    const char* crossing;
    int lessThan;
};
const ExpectedRelation kRelations[23] = {
    {"", "", 0},
    {"tEfd[1] > Efmax[1]", "(tEfd[1])-(Efmax[1])", 0},
    {"Vgen[1] > GenVref[1]", "(Vgen[1])-(GenVref[1])", 0},
    {"tEfd[2] > Efmax[2]", "(tEfd[2])-(Efmax[2])", 0},
    {"Vgen[2] > GenVref[2]", "(Vgen[2])-(GenVref[2])", 0},
    {"time-pre(TapCon.timer[1]) < TapCon.Delay[1]", "(time-pre(TapCon.timer[1]))-(TapCon.Delay[1])", 1},
    {"time-TapCon.timer[1] > TapCon.Delay[1]", "(time-TapCon.timer[1])-(TapCon.Delay[1])", 0},
    {"time-TapCon.timer[1] < TapCon.Delay[1]+TapCon.MechDelay[1]", "(time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1])", 1},
    {"time-pre(TapCon.timer[2]) < TapCon.Delay[2]", "(time-pre(TapCon.timer[2]))-(TapCon.Delay[2])", 1},
    {"time-TapCon.timer[2] > TapCon.Delay[2]", "(time-TapCon.timer[2])-(TapCon.Delay[2])", 0},
    {"time-TapCon.timer[2] < TapCon.Delay[2]+TapCon.MechDelay[2]", "(time-TapCon.timer[2])-(TapCon.Delay[2]+TapCon.MechDelay[2])", 1},
    {"time-pre(TapCon.timer[3]) < TapCon.Delay[3]", "(time-pre(TapCon.timer[3]))-(TapCon.Delay[3])", 1},
    {"time-TapCon.timer[3] > TapCon.Delay[3]", "(time-TapCon.timer[3])-(TapCon.Delay[3])", 0},
    {"time-TapCon.timer[3] < TapCon.Delay[3]+TapCon.MechDelay[3]", "(time-TapCon.timer[3])-(TapCon.Delay[3]+TapCon.MechDelay[3])", 1},
    {"time-TapCon.timer[1] > TapCon.Delay[1]+TapCon.MechDelay[1]", "(time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1])", 0},
    {"time-TapCon.timer[2] > TapCon.Delay[2]+TapCon.MechDelay[2]", "(time-TapCon.timer[2])-(TapCon.Delay[2]+TapCon.MechDelay[2])", 0},
    {"time-TapCon.timer[3] > TapCon.Delay[3]+TapCon.MechDelay[3]", "(time-TapCon.timer[3])-(TapCon.Delay[3]+TapCon.MechDelay[3])", 0},
    {"Vload[1]-TapVref[1] > 0.5*TapCon.DB[1]", "(Vload[1]-TapVref[1])-(0.5*TapCon.DB[1])", 0},
    {"Vload[1]-TapVref[1] < (-0.5)*TapCon.DB[1]", "(Vload[1]-TapVref[1])-((-0.5)*TapCon.DB[1])", 1},
    {"Vload[2]-TapVref[2] > 0.5*TapCon.DB[2]", "(Vload[2]-TapVref[2])-(0.5*TapCon.DB[2])", 0},
    {"Vload[2]-TapVref[2] < (-0.5)*TapCon.DB[2]", "(Vload[2]-TapVref[2])-((-0.5)*TapCon.DB[2])", 1},
    {"Vload[3]-TapVref[3] > 0.5*TapCon.DB[3]", "(Vload[3]-TapVref[3])-(0.5*TapCon.DB[3])", 0},
    {"Vload[3]-TapVref[3] < (-0.5)*TapCon.DB[3]", "(Vload[3]-TapVref[3])-((-0.5)*TapCon.DB[3])", 1},
};

TEST(ControllerRelations, TextsAndKinds)
{
    for (int i = 1; i <= NumRelations; ++i) {
        EXPECT_STREQ(relationTexts[i].expression, kRelations[i].expression) << i;
        EXPECT_STREQ(relationTexts[i].crossing, kRelations[i].crossing) << i;
        EXPECT_EQ(relationTexts[i].lessThan, kRelations[i].lessThan) << i;
    }
}

// A direct model call outside the event phase with chosen pre values and
// offsets: every relation site that its expression reaches writes its pair
// (value - offset), the others keep theirs.
struct DirectCall {
    int demand = DemandCrossings;
    int levelDone = 0;
    int errorCode = 0;
    double time = 0.0;
    double spare = 0.0;
    double x[NumStates] = {};
    double u[NumInputs] = {};
    double p[NumParameters] = {};
    double dx[NumStates] = {};
    double y[NumOutputs] = {};
    double w[NumAuxiliaries] = {};
    double z[2 * NumRelations] = {};
    double user[NumInputs + 7] = {};

    void run()
    {
        currentTime = time;
        evaluateModel(&demand, &levelDone, &time, x, &spare, u, p, &spare, &spare, dx, y, w, z,
                      user, &spare, &spare, &errorCode);
    }
};

TEST(ControllerRelations, CrossingPairsAtEverySiteAndSkippedSitesKeepTheirPair)
{
    resetModelMemory();
    double xs[NumStates];
    initialCall = 0;
    parameterPhase = 0;
    eventPhase = 0;

    // Two set-ups that between them reach every site. In the first, tap
    // changers wait with toolow set (R1, R2 reached; R3, R4 skipped) and
    // limiter 1 is off, limiter 2 on; in the second, they act (R3, R4
    // reached; R1, R2 skipped) and the limiters the other way round.
    for (int setup = 0; setup < 2; ++setup) {
        DirectCall c;
        getModelDefaults(xs, c.p, nullptr);
        c.time = 40.0;
        c.x[0] = 1.7;
        c.x[1] = 1.8;
        c.u[U::Vgen(1)] = 1.01;
        c.u[U::Vgen(2)] = 1.04;
        for (int k = 1; k <= 3; ++k) {
            c.u[U::Vload(k)] = 0.9 + 0.05 * k;
            c.u[U::TapVref(k)] = 1.0;
            c.p[P::Delay(k)] = 20.0 + k;
            c.p[P::MechDelay(k)] = 2.0 + k;
            c.p[P::DB(k)] = 0.01 * k;
            c.w[W::timer(k)] = 3.0 * k;
        }
        for (int i = 0; i < 2 * NumRelations; ++i) c.z[i] = -777.0;
        for (int i = 1; i <= NumRelations; ++i) {
            relationOffset[i] = 1e-3 * i;
            relationMark[i] = 0;
        }
        for (double& v : preValues) v = 0.0;
        for (int k = 1; k <= 3; ++k) {
            preValues[Pre::timer(k)] = 2.0 * k;  // R1 reads pre(timer), the others timer
            preValues[Pre::toolow(k)] = 1.0;
            preValues[Pre::wait(k)] = setup == 0 ? 1.0 : 0.0;
            preValues[Pre::action(k)] = setup == 0 ? 0.0 : 1.0;
        }
        preValues[Pre::up_limit(1)] = setup == 0 ? 0.0 : 1.0;
        preValues[Pre::up_limit(2)] = setup == 0 ? 1.0 : 0.0;
        c.run();

        bool reached[NumRelations + 1] = {};
        double value[NumRelations + 1] = {};
        value[1] = c.x[0] - c.p[P::Efmax(1)];
        value[2] = c.u[U::Vgen(1)] - c.p[P::GenVref(1)];
        value[3] = c.x[1] - c.p[P::Efmax(2)];
        value[4] = c.u[U::Vgen(2)] - c.p[P::GenVref(2)];
        reached[1] = setup == 0;
        reached[2] = setup == 1;
        reached[3] = setup == 1;
        reached[4] = setup == 0;
        for (int k = 1; k <= 3; ++k) {
            const double d = c.p[P::Delay(k)], md = c.p[P::MechDelay(k)], timer = 3.0 * k;
            value[3 * k + 2] = (c.time - 2.0 * k) - d;
            value[3 * k + 3] = (c.time - timer) - d;
            value[3 * k + 4] = (c.time - timer) - (d + md);
            value[13 + k] = (c.time - timer) - (d + md);
            reached[3 * k + 2] = reached[3 * k + 3] = setup == 0;
            reached[3 * k + 4] = reached[13 + k] = setup == 1;
            const double dev = c.u[U::Vload(k)] - c.u[U::TapVref(k)];
            value[2 * k + 15] = dev - 0.5 * c.p[P::DB(k)];
            value[2 * k + 16] = dev - (-0.5) * c.p[P::DB(k)];
            reached[2 * k + 15] = reached[2 * k + 16] = true;
        }
        for (int i = 1; i <= NumRelations; ++i) {
            SCOPED_TRACE("setup " + std::to_string(setup) + ", relation " + std::to_string(i));
            if (reached[i]) {
                EXPECT_EQ(c.z[2 * i - 2], value[i] - 1e-3 * i);
                EXPECT_EQ(c.z[2 * i - 1], value[i] - 1e-3 * i);
                EXPECT_EQ(relationCrossing[i], value[i]);
                EXPECT_EQ(relationMark[i], 1);
            } else {
                EXPECT_EQ(c.z[2 * i - 2], -777.0);
                EXPECT_EQ(c.z[2 * i - 1], -777.0);
                EXPECT_EQ(relationMark[i], 0);
            }
        }
        // Outside the event phase the results stay (all false here): nothing
        // in the discrete state moves, whatever the values.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(c.w[W::toolow(k)], 0.0);
        EXPECT_EQ(c.levelDone, 3);
    }
    resetModelMemory();
}

TEST(ControllerLevels, DemandsOpenOnlyTheLevelsTheyNeed)
{
    resetModelMemory();
    initialCall = 0;
    parameterPhase = 0;
    eventPhase = 0;
    DirectCall c;
    double xs[NumStates];
    getModelDefaults(xs, c.p, nullptr);
    c.x[0] = 1.6;
    c.x[1] = 1.5;
    c.u[U::Vgen(1)] = 1.0;
    c.u[U::Vgen(2)] = 1.03;
    c.u[U::Vload(1)] = 0.5;  // far below the band
    for (double& v : c.z) v = -777.0;
    for (double& v : c.dx) v = -777.0;
    c.y[Y::up_limit(1)] = 0.0;

    // Outputs: level 1 only.
    c.demand = DemandOutputs;
    c.run();
    EXPECT_EQ(c.levelDone, 1);
    EXPECT_EQ(c.y[Y::tEfd(1)], 1.6);
    EXPECT_EQ(c.dx[0], -777.0);
    EXPECT_EQ(c.z[2 * Rel::toolow(1) - 2], -777.0);

    // Derivatives after outputs in the same block call: level 2 without level
    // 1, reading the limiter from its output slot.
    c.y[Y::up_limit(1)] = 1.0;
    c.y[Y::tEfd(1)] = -5.0;
    c.demand = DemandDerivatives;
    c.run();
    EXPECT_EQ(c.levelDone, 2);
    EXPECT_EQ(c.y[Y::tEfd(1)], -5.0);  // level 1 did not run again
    EXPECT_EQ(c.dx[0], (1.78 - 1.6) * 100);
    EXPECT_EQ(c.dx[1], ((1.03 - 1.03) * 50 + 1.55 - 1.5) * 100);
    EXPECT_EQ(c.z[2 * Rel::toolow(1) - 2], -777.0);

    // All levels done: nothing runs again.
    c.demand = DemandDerivatives;
    c.dx[0] = -777.0;
    c.run();
    EXPECT_EQ(c.dx[0], -777.0);

    // Crossings: every level, whatever was done.
    c.demand = DemandCrossings;
    c.levelDone = 3;
    c.run();
    EXPECT_EQ(c.y[Y::tEfd(1)], 1.6);
    EXPECT_EQ(c.z[2 * Rel::toolow(1) - 2], (0.5 - 0.0) - (-0.5) * 0.03 - relationOffset[18]);
    EXPECT_NE(c.dx[0], -777.0);
    resetModelMemory();
}

TEST(ControllerRelations, EngagingLimiterAlsoAsksTheReleaseRelation)
{
    resetModelMemory();
    initialCall = 0;
    parameterPhase = 0;
    eventPhase = 0;
    DirectCall c;
    double xs[NumStates];
    getModelDefaults(xs, c.p, nullptr);
    c.x[0] = 1.8;
    c.u[U::Vgen(1)] = 1.04;
    for (double& v : c.z) v = -777.0;
    for (double& v : preValues) v = 0.0;
    // Field over the ceiling (stored result true) with the voltage above the
    // set point (stored result true): the limiter stays off.
    relationResult[1] = 1;
    relationResult[2] = 1;
    c.run();
    EXPECT_EQ(c.y[Y::up_limit(1)], 0.0);
    EXPECT_EQ(c.z[2], 1.04 - 1.03);
    // With the voltage not above the set point it engages.
    relationResult[2] = 0;
    c.run();
    EXPECT_EQ(c.y[Y::up_limit(1)], 1.0);
    // Field under the ceiling: the release relation is not reached.
    relationResult[1] = 0;
    c.z[2] = c.z[3] = -777.0;
    c.run();
    EXPECT_EQ(c.y[Y::up_limit(1)], 0.0);
    EXPECT_EQ(c.z[2], -777.0);
    resetModelMemory();
}

}  // namespace
