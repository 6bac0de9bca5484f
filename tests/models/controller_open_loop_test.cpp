// The controller open loop: the exciter lag and limiter under voltage steps,
// and the tap-changer cycle with the load-bus voltage held out of the band.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "controller_harness.h"
#include "controller_model.h"

using namespace controller;

namespace {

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

TEST(ControllerExciter, AtTheSetPointTheFieldVoltageRelaxesToEfd0)
{
    double u[NumInputs];
    quietInputs(u);
    ControllerRun run;
    run.start(0.0, u);
    const std::vector<double> d = run.derivativesAt(0.5, {1.6, 1.5});
    EXPECT_DOUBLE_EQ(d[0], 100 * (1.55 - 1.6));
    EXPECT_DOUBLE_EQ(d[1], 100 * (1.55 - 1.5));
    // The outputs follow the states in every evaluation.
    run.host.states = {1.6, 1.5};
    run.host.at(0.5, 0);
    run.host.call(HostOutputs);
    EXPECT_EQ(run.y(Y::tEfd(1)), 1.6);
    EXPECT_EQ(run.y(Y::tEfd(2)), 1.5);
}

TEST(ControllerExciter, VoltageDipDrivesTheFieldToItsCeilingThenTheLimiterHoldsAndReleases)
{
    double u[NumInputs];
    quietInputs(u);
    ControllerRun run;
    run.start(0.0, u);
    ASSERT_EQ(run.y(Y::up_limit(1)), 0.0);

    // Step of Vgen[1] to 0.99 at t = 0.1: the command becomes
    // (1.03 - 0.99) * 50 + 1.55 = 3.55, and tEfd rises from 1.55 with time
    // constant 0.01 s, reaching Efmax = 1.78 after 0.01 ln(2.00 / 1.77).
    run.runUntil(0.1, 0.01, [] {});
    u[U::Vgen(1)] = 0.99;
    run.setInputs(u);
    run.major();
    double switchedOn = -1.0;
    run.runUntil(0.2, 1e-4, [&] {
        if (switchedOn < 0 && run.y(Y::up_limit(1)) == 1.0) switchedOn = run.t;
    });
    const double expected = 0.1 + 0.01 * std::log(2.00 / 1.77);
    EXPECT_NEAR(switchedOn, expected, 1e-6);
    EXPECT_EQ(run.y(Y::up_limit(2)), 0.0);  // generator 2 untouched
    EXPECT_NEAR(run.x(X::tEfd(2)), 1.55, 1e-12);

    // Held: the command is the ceiling, so tEfd settles there and stays
    // while Vgen[1] is at or below the set point.
    EXPECT_NEAR(run.x(X::tEfd(1)), 1.78, 1e-6);
    std::vector<double> d = run.derivativesAt(run.t, {1.79, 1.55});
    EXPECT_DOUBLE_EQ(d[0], 100 * (1.78 - 1.79));
    u[U::Vgen(1)] = 1.03;  // back to the set point exactly: still held
    run.setInputs(u);
    run.major();
    run.runUntil(0.3, 1e-3, [] {});
    EXPECT_EQ(run.y(Y::up_limit(1)), 1.0);
    EXPECT_NEAR(run.x(X::tEfd(1)), 1.78, 1e-9);

    // Vgen[1] above the set point releases it; the command is the law again.
    u[U::Vgen(1)] = 1.04;
    run.setInputs(u);
    run.major();
    EXPECT_EQ(run.y(Y::up_limit(1)), 0.0);
    d = run.derivativesAt(run.t, {1.78, 1.55});
    EXPECT_NEAR(d[0], 100 * ((1.03 - 1.04) * 50 + 1.55 - 1.78), 1e-12);
    run.runUntil(0.4, 1e-3, [] {});
    EXPECT_NEAR(run.x(X::tEfd(1)), 1.05, 1e-3);
    EXPECT_EQ(run.y(Y::up_limit(1)), 0.0);
    EXPECT_EQ(run.host.record.errorStatus, nullptr);
}

TEST(ControllerExciter, ReleaseAtTheCeilingSettlesAndLogsOnce)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vgen(2)] = 0.98;
    ControllerRun run;
    run.start(0.0, u);
    run.runUntil(0.2, 1e-3, [] {});
    ASSERT_EQ(run.y(Y::up_limit(2)), 1.0);
    ASSERT_GE(run.x(X::tEfd(2)), 1.78);  // settled on the ceiling from above

    ConsoleCapture console;
    StdoutCapture out;
    logFlags = LogEvents;
    u[U::Vgen(2)] = 1.035;
    run.setInputs(u);
    run.major();
    const std::string relations = out.finish();
    const std::string variables = console.take();
    logFlags = 0;
    EXPECT_EQ(run.host.record.errorStatus, nullptr);
    EXPECT_EQ(run.y(Y::up_limit(2)), 0.0);
    EXPECT_NE(relations.find("Expression Vgen[2] > GenVref[2] became true ((Vgen[2])-(GenVref[2]) = "),
              std::string::npos)
        << relations;
    EXPECT_NE(variables.find("  Variable up_limit[2] = 0 at time 0.2\n"), std::string::npos)
        << variables;
    EXPECT_EQ(variables.find("Variable up_limit[2] = 1"), std::string::npos) << variables;
    // From here the field voltage falls below the ceiling with the law.
    run.runUntil(0.4, 1e-3, [] {});
    EXPECT_EQ(run.y(Y::up_limit(2)), 0.0);
    EXPECT_NEAR(run.x(X::tEfd(2)), (1.03 - 1.035) * 50 + 1.55, 1e-6);
}

// One tap move: its time and the position it reached.
struct Move {
    double time;
    double pos;
};

std::vector<Move> tapMoves(ControllerRun& run, int k, double tEnd)
{
    std::vector<Move> moves;
    double last = run.y(Y::pos(k));
    run.runUntil(tEnd, 2.0, [&] {
        const double pos = run.y(Y::pos(k));
        if (pos != last) moves.push_back({run.t, pos});
        last = pos;
    });
    return moves;
}

TEST(ControllerTapChanger, MovesUpEveryDelayPlusMechDelayWhileTooLowUpToTen)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(1)] = 0.95;  // below 1.0 - 0.015
    ControllerRun run;
    run.start(0.0, u);
    // At once out of the band: waiting since t = 0.
    EXPECT_EQ(run.y(Y::wait(1)), 1.0);
    EXPECT_EQ(run.y(Y::idle(1)), 0.0);
    EXPECT_EQ(run.y(Y::timer(1)), 0.0);

    const std::vector<Move> moves = tapMoves(run, 1, 400.0);
    ASSERT_EQ(moves.size(), 11u);  // -1 .. 10
    for (std::size_t n = 0; n < moves.size(); ++n) {
        EXPECT_NEAR(moves[n].time, 31.0 * (n + 1), 1e-6) << n;
        EXPECT_EQ(moves[n].pos, -1.0 + (n + 1)) << n;
    }
    // At 10 the cycle goes on (timer restarts every 31 s) but pos stays.
    EXPECT_EQ(run.y(Y::pos(1)), 10.0);
    EXPECT_NEAR(run.y(Y::timer(1)), 31.0 * 12, 1e-6);
    // The other tap changers stayed at rest.
    EXPECT_EQ(run.y(Y::pos(2)), 3.0);
    EXPECT_EQ(run.y(Y::pos(3)), 3.0);
    EXPECT_EQ(run.y(Y::idle(2)), 1.0);
}

TEST(ControllerTapChanger, LogsTheRelationsAndVariablesOfAMove)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(1)] = 0.95;
    ControllerRun run;
    run.start(0.0, u);
    run.runUntil(30.5, 2.0, [] {});
    ConsoleCapture console;
    StdoutCapture out;
    logFlags = LogEvents;
    run.runUntil(31.5, 2.0, [] {});
    const std::string relations = out.finish();
    const std::string variables = console.take();
    logFlags = 0;
    ASSERT_EQ(run.y(Y::pos(1)), 0.0);
    for (const char* line :
         {"Expression time-TapCon.timer[1] < TapCon.Delay[1]+TapCon.MechDelay[1] became false "
          "((time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1]) = ",
          "Expression time-TapCon.timer[1] > TapCon.Delay[1]+TapCon.MechDelay[1] became true "
          "((time-TapCon.timer[1])-(TapCon.Delay[1]+TapCon.MechDelay[1]) = "})
        EXPECT_NE(relations.find(line), std::string::npos) << line << "\n" << relations;
    for (const char* line : {"  Variable TapCon.action[1] = 0 at time 31", "  Variable TapCon.pos[1] = 0 at time 31",
                             "  Variable TapCon.idle[1] = 1 at time 31", "  Variable TapCon.timer[1] = 31 at time 31",
                             "  Variable TapCon.wait[1] = 1 at time 31"})
        EXPECT_NE(variables.find(line), std::string::npos) << line << "\n" << variables;
    // Commit order: action before idle before pos before timer before wait.
    EXPECT_LT(variables.find("TapCon.action[1]"), variables.find("TapCon.idle[1]"));
    EXPECT_LT(variables.find("TapCon.idle[1]"), variables.find("TapCon.pos[1]"));
    EXPECT_LT(variables.find("TapCon.pos[1]"), variables.find("TapCon.timer[1]"));
}

TEST(ControllerTapChanger, StartOutOfTheBandSetsTheTimerInTheInitialCall)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(2)] = 1.05;
    ControllerRun run;
    run.start(5.0, u);
    // The first pass decides the dead band; a later pass of the same initial
    // call raises wait and fires the timer clause at the start time.
    EXPECT_EQ(run.y(Y::wait(2)), 1.0);
    EXPECT_EQ(run.y(Y::timer(2)), 5.0);
    EXPECT_EQ(run.y(Y::idle(2)), 0.0);
    const std::vector<Move> moves = tapMoves(run, 2, 40.0);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0].time, 36.0, 1e-6);
    EXPECT_EQ(moves[0].pos, 2.0);
}

TEST(ControllerTapChanger, ActionPhaseLastsMechDelay)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(2)] = 0.9;
    ControllerRun run;
    run.start(0.0, u, [](std::vector<double>& p) {
        p[P::Delay(2)] = 5.0;
        p[P::MechDelay(2)] = 2.5;
    });
    double actionOn = -1, actionOff = -1, moved = -1;
    double lastAction = 0.0, lastPos = run.y(Y::pos(2));
    run.runUntil(9.0, 0.5, [&] {
        const double a = run.y(Y::action(2));
        if (a == 1.0 && lastAction == 0.0) actionOn = run.t;
        if (a == 0.0 && lastAction == 1.0) actionOff = run.t;
        if (run.y(Y::pos(2)) != lastPos) moved = run.t;
        lastAction = a;
        lastPos = run.y(Y::pos(2));
    });
    EXPECT_NEAR(actionOn, 5.0, 1e-6);
    EXPECT_NEAR(actionOff, 7.5, 1e-6);
    EXPECT_NEAR(moved, 7.5, 1e-6);
    EXPECT_EQ(run.y(Y::pos(2)), 4.0);
    EXPECT_NEAR(run.y(Y::timer(2)), 7.5, 1e-6);  // waiting again since the move
}

TEST(ControllerTapChanger, MovesDownWhileTooHighDownToMinusTen)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(3)] = 1.05;
    ControllerRun run;
    run.start(0.0, u);
    const std::vector<Move> moves = tapMoves(run, 3, 450.0);
    ASSERT_EQ(moves.size(), 13u);  // 3 .. -10
    EXPECT_EQ(moves.back().pos, -10.0);
    EXPECT_NEAR(moves.back().time, 31.0 * 13, 1e-6);
    EXPECT_EQ(run.y(Y::pos(3)), -10.0);
}

TEST(ControllerTapChanger, NegativeDeadBandTooLowWinsExceptAtTheUpperLimit)
{
    double u[NumInputs];
    quietInputs(u);  // Vload = TapVref: with DB < 0 both toohigh and toolow hold
    ControllerRun run;
    run.start(0.0, u, [](std::vector<double>& p) {
        p[P::DB(1)] = -0.02;
        p[P::pos0(1)] = 8.0;
    });
    const std::vector<Move> moves = tapMoves(run, 1, 31.0 * 5 + 1);
    ASSERT_EQ(moves.size(), 5u);
    const double expected[5] = {9.0, 10.0, 9.0, 10.0, 9.0};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(moves[n].pos, expected[n]) << n;
        EXPECT_NEAR(moves[n].time, 31.0 * (n + 1), 1e-6) << n;
    }
}

TEST(ControllerTapChanger, BackInTheBandBeforeTheDelayReturnsToRest)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(1)] = 0.95;
    ControllerRun run;
    run.start(0.0, u);
    run.runUntil(10.0, 2.0, [] {});
    EXPECT_EQ(run.y(Y::wait(1)), 1.0);
    u[U::Vload(1)] = 1.0;
    run.setInputs(u);
    run.major();
    EXPECT_EQ(run.y(Y::wait(1)), 0.0);
    EXPECT_EQ(run.y(Y::idle(1)), 1.0);
    run.runUntil(100.0, 5.0, [] {});
    EXPECT_EQ(run.y(Y::pos(1)), -1.0);
    EXPECT_EQ(run.y(Y::action(1)), 0.0);
}

TEST(ControllerInputs, SpareInputsAndParametersHaveNoEffect)
{
    auto runWith = [](double spare) {
        double u[NumInputs];
        quietInputs(u);
        u[U::Vload(1)] = 0.95;
        u[U::Vgen(2)] = 1.0;
        for (int j = 1; j <= 3; ++j) u[U::spare(j)] = spare;
        ControllerRun run;
        run.start(0.0, u, [&](std::vector<double>& p) {
            for (int j = 1; j <= 4; ++j) p[P::spare(j)] = spare;
        });
        std::vector<double> trace;
        run.runUntil(40.0, 0.5, [&] {
            trace.insert(trace.end(), run.host.outputs.begin(), run.host.outputs.end());
            trace.insert(trace.end(), run.host.states.begin(), run.host.states.end());
            trace.push_back(run.t);
        });
        return trace;
    };
    const std::vector<double> a = runWith(0.0);
    const std::vector<double> b = runWith(-1e6);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST(ControllerCrossings, CrossingCallsChangeNoDiscreteState)
{
    double u[NumInputs];
    quietInputs(u);
    u[U::Vload(1)] = 0.95;
    ControllerRun run;
    run.start(0.0, u);
    run.runUntil(20.0, 2.0, [] {});
    const std::vector<double> before = run.host.outputs;
    std::vector<double> preBefore(preValues, preValues + NumDiscrete);
    // Crossing calls far past the delay, and with the voltage back in band:
    // the stored results hold, nothing commits.
    u[U::Vload(1)] = 1.0;
    run.setInputs(u);
    for (double t : {25.0, 35.0, 80.0}) {
        run.host.at(t, 0);
        run.host.call(HostZeroCrossings);
        EXPECT_EQ(run.host.outputs, before);
        EXPECT_EQ(std::vector<double>(preValues, preValues + NumDiscrete), preBefore);
        EXPECT_EQ(run.host.record.solverResetRequest, 0);
    }
    // The next event call at 20 s still finds the state it left.
    run.host.at(20.0, 1);
    run.host.call(HostOutputs);
    EXPECT_EQ(run.y(Y::wait(1)), 0.0);  // the voltage came back: now it rests
    EXPECT_EQ(run.y(Y::pos(1)), -1.0);
}

}  // namespace
