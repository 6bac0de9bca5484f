// The fixed-point loop of the exciter limits, over a scripted network: passes,
// decisions, the crossing scan with its shortened step, and its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "core/block_types.h"
#include "capture.h"
#include "limiter_system.h"
#include "block/model_binding.h"
#include "network_system.h"
#include "whole_memory.h"
#include "whole_slots.h"

namespace {

using namespace whole;

// What the scripted network writes in each pass (the last row repeats), and
// what it found in the slots when the pass began.
struct NetworkScript {
    struct Row {
        double efd1, efd2, vgen1, vgen2;
        int failure;
    };
    std::vector<Row> rows;
    bool clearMarks = false;  // as if the relations were never evaluated before
    std::vector<double> entryEfd2, entryEfd1;
    int solves = 0;
};

NetworkScript script;

int scriptedSolve(const WholeCall& call)
{
    double* w = call.auxiliaries;
    script.entryEfd1.push_back(w[W::Efd(1)]);
    script.entryEfd2.push_back(w[W::Efd(2)]);
    const NetworkScript::Row& r =
        script.rows[std::min<std::size_t>(script.solves, script.rows.size() - 1)];
    ++script.solves;
    if (script.clearMarks)
        for (int i = Rel::FirstLimiter; i <= Rel::LastLimiter; ++i) relationMark[i] = 0;
    w[W::Efd(1)] = r.efd1;
    w[W::Efd(2)] = r.efd2;
    w[W::Vgen(1)] = r.vgen1;
    w[W::Vgen(2)] = r.vgen2;
    solverFailure = r.failure;
    return r.failure ? NetworkFailed : NetworkSolved;
}

struct LimiterLoop : ::testing::Test {
    std::vector<double> p = std::vector<double>(NumParameters, 0.0);
    std::vector<double> u = std::vector<double>(NumInputs, 0.0);
    std::vector<double> x = std::vector<double>(NumStates, 0.0);
    std::vector<double> dx = std::vector<double>(NumStates, 0.0);
    std::vector<double> y = std::vector<double>(NumOutputs, 0.0);
    std::vector<double> w = std::vector<double>(NumAuxiliaries, 0.0);
    std::vector<double> z = std::vector<double>(2 * NumRelations, 0.0);
    int demand = DemandEvent, levelDone = 0, errorCode = 0;
    double time = 0.5;
    WholeCall call{&demand,   &levelDone, &time,    x.data(), u.data(),  p.data(),
                   dx.data(), y.data(),   w.data(), z.data(), &errorCode};

    void SetUp() override
    {
        kxModelBinding.resetModelMemory();
        script = NetworkScript{};
        limiterNetworkSolve = scriptedSolve;
        p[P::Efmax(1)] = p[P::Efmax(2)] = 1.78;
        p[P::GenVref(1)] = p[P::GenVref(2)] = 1.03;
        currentTime = 0.5;
        eventEpsilon = 1e-10;
        initialCall = 0;
        eventPhase = 1;
        eventPassCounter = 1;
        discreteChanged = 0;
        logFlags = 0;
    }
    void TearDown() override { limiterNetworkSolve = solveNetworkSystem; }

    void pre(double up1, double up2)
    {
        preValues[21] = up1;
        preValues[22] = up2;
    }
    void run() { EXPECT_EQ(solveLimiterSystem(call), LevelOneDone); }
};

TEST_F(LimiterLoop, OneSolveWhenNothingChanges)
{
    script.rows = {{1.60, 1.62, 1.02, 1.02, 0}};
    run();
    EXPECT_EQ(limiterLastLoop.passes, 1);
    EXPECT_EQ(script.solves, 1);
    EXPECT_EQ(w[W::up_limit(1)], 0.0);
    EXPECT_EQ(w[W::up_limit(2)], 0.0);
    // Relations 12 and 10 were reached and wrote their crossing pairs.
    EXPECT_EQ(relationMark[Rel::fieldCeiling(1)], 1);
    EXPECT_EQ(relationMark[Rel::fieldCeiling(2)], 1);
    EXPECT_EQ(relationMark[Rel::voltageAboveSet(1)], 0);
    EXPECT_NEAR(z[Z::first(Rel::fieldCeiling(2))], 1.62 - 1.78, 1e-9);
    EXPECT_EQ(z[Z::first(Rel::fieldCeiling(2))], z[Z::second(Rel::fieldCeiling(2))]);
    EXPECT_EQ(solverFailure, 0);
}

TEST_F(LimiterLoop, OutsideTheEventPhaseTheStoredResultDecides)
{
    eventPhase = 0;
    script.rows = {{1.60, 1.90, 1.02, 1.02, 0}};
    // Efd[2] is above its ceiling, but the stored result says false.
    run();
    EXPECT_EQ(w[W::up_limit(2)], 0.0);
    EXPECT_EQ(limiterLastLoop.passes, 1);
    EXPECT_NEAR(z[Z::first(Rel::fieldCeiling(2))], 0.12, 1e-9);
    // A stored true switches the limiter on and costs one more solve; no
    // step is shortened outside the event phase.
    relationResult[Rel::fieldCeiling(2)] = 1;
    script.solves = 0;
    run();
    EXPECT_EQ(w[W::up_limit(2)], 1.0);
    EXPECT_EQ(limiterLastLoop.passes, 2);
    EXPECT_EQ(limiterLastLoop.shortenedSteps, 0);
}

TEST_F(LimiterLoop, CrossingScanShortensTheStep)
{
    struct ScanCase {
        const char* name;
        double efd1Pass2;  // relation 12's value in pass 2 is efd1Pass2 - 1.78
        double efd2Pass2;
        double alpha;  // expected shortened fraction, 1 for none
    };
    // Pass 1: both field voltages 0.03 below the ceiling and up_limit[2]
    // starting at 1 against a pre value of 0, so pass 1 changes it.
    const ScanCase cases[] = {
        {"one crossing at 0.5", 1.70, 1.78 + 0.03, 0.501},
        {"two crossings at 0.3 and 0.3004", 1.75 + 0.03 / 0.3004, 1.75 + 0.1, 0.3002},
        {"a crossing at 0.9995 does not shorten", 1.70, 1.75 + 0.03 / 0.9995, 1.0},
        {"fractions within 1e-12 count once", 1.75 + 0.03 / (0.3 + 1e-13), 1.85, 0.301},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        w[W::up_limit(2)] = 1.0;
        script.rows = {{1.75, 1.75, 1.02, 1.02, 0}, {c.efd1Pass2, c.efd2Pass2, 1.02, 1.02, 0}};
        run();
        ASSERT_GE(script.solves, 2);
        if (c.alpha < 1.0) {
            EXPECT_GE(limiterLastLoop.shortenedSteps, 1);
            // Pass 3 began at the shortened point: alpha of the way from
            // pass 1's values to pass 2's.
            ASSERT_GE(script.solves, 3);
            EXPECT_NEAR(script.entryEfd2[2], 1.75 + (c.efd2Pass2 - 1.75) * c.alpha, 1e-13);
            EXPECT_NEAR(script.entryEfd1[2], 1.75 + (c.efd1Pass2 - 1.75) * c.alpha, 1e-13);
        } else {
            EXPECT_EQ(limiterLastLoop.shortenedSteps, 0);
        }
    }
}

TEST_F(LimiterLoop, ShorterAttemptIsLogged)
{
    logFlags = LogEvents;
    w[W::up_limit(2)] = 1.0;
    script.rows = {{1.75, 1.75, 1.02, 1.02, 0}, {1.70, 1.81, 1.02, 1.02, 0}};
    ConsoleCapture console;
    run();
    const std::string text = console.take();
    EXPECT_NE(text.find("Shorter attempt for mixed equation system 0.501\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  Variable Controller_upx_0limit_2 = 0 at time 0.5\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  Variable Controller_upx_0limit_2 = 1 at time 0.5\n"), std::string::npos)
        << text;
}

TEST_F(LimiterLoop, PassOneNeverShortensAndUnevaluatedRelationsNeverCross)
{
    // The relations' marks are cleared before every decision: the saved
    // values are 0 and no crossing counts, however the values jump.
    script.clearMarks = true;
    w[W::up_limit(2)] = 1.0;
    script.rows = {{1.75, 1.75, 1.02, 1.02, 0}, {1.70, 1.90, 1.02, 1.02, 0}};
    run();
    EXPECT_EQ(limiterLastLoop.shortenedSteps, 0);
    EXPECT_EQ(w[W::up_limit(2)], 1.0);
    EXPECT_EQ(limiterLastLoop.passes, 3);
}

TEST_F(LimiterLoop, ThirteenPassesAtMost)
{
    // up_limit[2] flips in every pass (marks cleared, so no shortening).
    script.clearMarks = true;
    script.rows.clear();
    for (int i = 0; i < 20; ++i) script.rows.push_back({1.6, i % 2 ? 1.9 : 1.6, 1.02, 1.02, 0});
    logFlags = LogEvents;
    ConsoleCapture console;
    w[W::up_limit(2)] = 1.0;
    run();
    EXPECT_EQ(script.solves, 13);
    EXPECT_EQ(limiterLastLoop.passes, 13);
    // Pass 13 (index 12) saw Efd[2] below the ceiling and switched it off;
    // the network values are those of the old state.
    EXPECT_EQ(w[W::up_limit(2)], 0.0);
    EXPECT_EQ(solverFailure, 0);
    EXPECT_NE(console.take().find("Fix point iteration did not converge at time : 0.5\n"),
              std::string::npos);
}

TEST_F(LimiterLoop, FailedSolves)
{
    ConsoleCapture console;
    // A failed solve without a limiter change ends the loop with the code.
    script.rows = {{1.6, 1.6, 1.02, 1.02, 1}};
    run();
    EXPECT_EQ(solverFailure, 1);
    EXPECT_EQ(script.solves, 1);
    EXPECT_EQ(console.take(), "");

    // A limiter change after a failed solve makes another pass, which solves.
    SetUp();
    script.rows = {{1.6, 1.9, 1.02, 1.02, 1}, {1.6, 1.9, 1.02, 1.02, 0}};
    run();
    EXPECT_EQ(solverFailure, 0);
    EXPECT_EQ(script.solves, 2);
    EXPECT_EQ(w[W::up_limit(2)], 1.0);
    EXPECT_EQ(console.take(), "Fixed point iterating to handle problem.\n");

    // Quiet: no message.
    SetUp();
    logFlags = LogQuiet;
    script.rows = {{1.6, 1.9, 1.02, 1.02, 1}, {1.6, 1.9, 1.02, 1.02, 0}};
    run();
    EXPECT_EQ(console.take(), "");

    // Leaving by the pass limit right after a failed solve fails.
    SetUp();
    script.clearMarks = true;
    script.rows.clear();
    for (int i = 0; i < 20; ++i) script.rows.push_back({1.6, i % 2 ? 1.9 : 1.6, 1.02, 1.02, 1});
    w[W::up_limit(2)] = 1.0;
    run();
    EXPECT_EQ(script.solves, 13);
    EXPECT_EQ(solverFailure, 1);
    const std::string text = console.take();
    int messages = 0;
    for (std::size_t at = text.find("Fixed point iterating"); at != std::string::npos;
         at = text.find("Fixed point iterating", at + 1))
        ++messages;
    EXPECT_EQ(messages, 13);
}

TEST_F(LimiterLoop, ReleaseDependsOnTheVoltageOnceThePreValueIsOn)
{
    struct ReleaseCase {
        double vgen1;
        double expected;
    };
    for (const ReleaseCase& c :
         {ReleaseCase{1.02, 1.0}, ReleaseCase{1.03, 1.0}, ReleaseCase{1.04, 0.0}}) {
        SCOPED_TRACE(c.vgen1);
        SetUp();
        pre(1.0, 0.0);
        w[W::up_limit(1)] = 1.0;
        // Efd[1] far above its ceiling does not matter once the pre value is on.
        script.rows = {{2.5, 1.6, c.vgen1, 1.02, 0}};
        run();
        EXPECT_EQ(w[W::up_limit(1)], c.expected);
        EXPECT_EQ(relationMark[Rel::fieldCeiling(1)], 0);
        EXPECT_EQ(relationMark[Rel::voltageAboveSet(1)], 1);
    }
}

}  // namespace
