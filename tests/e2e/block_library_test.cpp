// Block libraries loaded as the host loads them: the gateway, the demo
// block's scenarios, and two libraries side by side in one process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "demo_model.h"
#include "loaded_block.h"

namespace {

// Plays the host's part against real block libraries: a LoadedBlock loads one, start hands it the
// parameters, and major, call or a direct gateway call drives it at chosen times. What the block
// did is then read from the host's side, in the record's error status and solver reset request,
// the states, the outputs and the captured console text. Initialisation belongs to the first major
// call after start, so a start value can be checked only after that call. Each test loads its own
// blocks and shares only the demo parameters and the closing error text.
const char* const kSeeMessage =
    "Error encountered in S-function MEX file. See Message in Matlab window.";

// Slots not named here stay 0. A time of 1e30 lies beyond all calls made in these tests, so the
// scenario's moment never comes. The start value 0.5 is what states[0] holds after an initialising
// call, and the checks below rely on it.
std::vector<double> demoParameters(int scenario, double time)
{
    std::vector<double> p(demo::NumParameters, 0.0);
    p[demo::ParScenario] = scenario;
    p[demo::ParRate] = 1.0;
    p[demo::ParScenarioTime] = time;
    p[demo::ParStartValue] = 0.5;
    p[demo::ParGain] = 2.0;
    return p;
}

TEST(BlockLibrary, TwoLibrariesKeepSeparateState)
{
    LoadedBlock demoBlock, probe;
    ASSERT_TRUE(demoBlock.load(PLOVIX_DEMO_BLOCK)) << dlerror();
    ASSERT_TRUE(probe.load(PLOVIX_PROBE_BLOCK)) << dlerror();
    demoBlock.start(demoParameters(demo::ScenarioPlain, 1e30));
    probe.start({100.0});
    demoBlock.major(0.0);
    probe.major(0.0);
    EXPECT_EQ(demoBlock.states[0], 0.5);
    EXPECT_EQ(probe.states[0], 101.0);  // start value, then one event call
    EXPECT_EQ(probe.outputs[1], 1.0);   // one initialisation

    // Asking the demo block for its sizes again makes it re-initialise at its
    // next call; the probe, a separate library, carries on.
    demoBlock.states[0] = 7.0;
    // The 7.0 just written is a marker: only a fresh initialisation puts 0.5 back, which the check
    // after the next demo call looks for.
    demoBlock.call(HostInitializeSizes);
    probe.major(1.0);
    // 100 plus one event call at each of the two major calls. A probe that had initialised again
    // would be back at 101.
    EXPECT_EQ(probe.states[0], 102.0);
    EXPECT_EQ(probe.outputs[1], 1.0);
    demoBlock.major(1.0);
    EXPECT_EQ(demoBlock.states[0], 0.5);
    EXPECT_EQ(demoBlock.record.errorStatus, nullptr);
    EXPECT_EQ(probe.record.errorStatus, nullptr);
}

TEST(BlockLibrary, GatewayRefusesForeignNamesAndMismatchedRecords)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
    b.start(demoParameters(demo::ScenarioPlain, 1e30));

    b.record.blockName = "Other";
    // No major call has run yet, so a gateway that let this call through would initialise and
    // overwrite the 3.0 with 0.5.
    b.states[0] = 3.0;
    b.gateway(HostOutputs, &b.record);
    EXPECT_STREQ(b.record.errorStatus,
                 "S-function library \"Plovix\" does not match the name of the block.");
    EXPECT_EQ(b.states[0], 3.0);

    // Each mismatch is undone and the status cleared before the next, so every refusal has a
    // single cause and its text comes from the latest call.
    b.record.errorStatus = nullptr;
    b.record.blockName = "Plovix";
    b.record.sizes.numRealWork -= 1;
    b.gateway(HostOutputs, &b.record);
    EXPECT_STREQ(b.record.errorStatus,
                 "Error encountered in S-function MEX file: the block record does not have the "
                 "sizes the block declared.");
    b.record.sizes.numRealWork += 1;
    b.record.errorStatus = nullptr;
    // The declared count is right again here; only the array behind it is absent.
    b.record.realWork = nullptr;
    b.gateway(HostDerivatives, &b.record);
    EXPECT_NE(b.record.errorStatus, nullptr);
    EXPECT_EQ(b.states[0], 3.0);
}

struct ScenarioCase {
    const char* name;
    int scenario;
    // The whole text expected from the call at the scenario time, compared exactly.
    const char* console;
};

TEST(BlockLibrary, DemoScenariosEndAsTheBlockReports)
{
    const ScenarioCase cases[] = {
        {"terminate", demo::ScenarioTerminate,
         "Simulation successfully terminated\nDemo model: stop requested.\n"},
        {"error", demo::ScenarioError,
         "The following error was detected at time: 1\n"
         "Demo model error: the scenario time was reached.\n"},
        {"never settles", demo::ScenarioNeverSettle,
         "\nERROR: Finding consistent restart conditions failed at time:  1\n\n"},
    };
    for (const ScenarioCase& c : cases) {
        LoadedBlock b;
        ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
        // Opened before start, so the first, empty check covers start as well as the two calls
        // before the scenario time of 1.
        ConsoleCapture console;
        b.start(demoParameters(c.scenario, 1.0));
        b.major(0.0);
        b.major(0.5);
        EXPECT_EQ(b.record.errorStatus, nullptr) << c.name;
        EXPECT_EQ(console.take(), "") << c.name;
        b.major(1.0);
        EXPECT_STREQ(b.record.errorStatus, kSeeMessage) << c.name;
        EXPECT_EQ(console.take(), c.console) << c.name;
    }
}

// The scenario and the time table's extrapolation are codes. A value that
// names none (beyond int too, where a conversion would be undefined) stops
// the first call with a model error naming it; the last codes, and -0, are
// taken.
TEST(BlockLibrary, DemoCodeParametersThatNameNoCodeAreModelErrors)
{
    struct Case {
        // Index into the parameter vector; it also selects the scenario to run, and the name and
        // upper limit expected in the message.
        int slot;
        double value;
        bool taken;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The values aim at careless conversions: 2.5 and -0.5 would truncate to whole numbers,
    // nextafter gives the closest double above 1, 2147483648 is one past the largest 32-bit int,
    // and 4294967296 is 2^32, which would wrap to the valid code 0.
    const Case cases[] = {
        {demo::ParScenario, demo::LastScenario, true},
        {demo::ParScenario, -0.0, true},
        {demo::ParScenario, demo::LastScenario + 1, false},
        {demo::ParScenario, -1.0, false},
        {demo::ParScenario, 2.5, false},
        {demo::ParScenario, std::nextafter(1.0, 2.0), false},
        {demo::ParScenario, 2147483648.0, false},
        {demo::ParScenario, -2147483649.0, false},
        {demo::ParScenario, 1e300, false},
        {demo::ParScenario, -inf, false},
        {demo::ParScenario, nan, false},
        {demo::ParTableExtrapolation, demo::LastExtrapolation, true},
        {demo::ParTableExtrapolation, demo::LastExtrapolation + 1, false},
        {demo::ParTableExtrapolation, -0.5, false},
        {demo::ParTableExtrapolation, 4294967296.0, false},
        {demo::ParTableExtrapolation, nan, false},
    };
    for (const Case& c : cases) {
        char value[40];
        // 17 significant digits tell any two doubles apart, so the value just above 1 prints as
        // 1.0000000000000002 and not as 1. The expected message reuses this text.
        std::snprintf(value, sizeof value, "%.17g", c.value);
        SCOPED_TRACE("parameter " + std::to_string(c.slot) + " = " + value);
        // The extrapolation is read by the time table scenario, before its
        // table file (which is missing here) is looked for.
        std::vector<double> p = demoParameters(
            c.slot == demo::ParScenario ? demo::ScenarioPlain : demo::ScenarioTimeTable, 1e30);
        p[demo::ParTableExtrapolation] = 1.0;
        // Must follow the defaults above, or an extrapolation case would be overwritten with 1.
        p[static_cast<std::size_t>(c.slot)] = c.value;
        LoadedBlock b;
        ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
        ConsoleCapture console;
        b.start(p);
        b.major(0.0);
        const std::string text = console.take();
        if (c.taken) {
            // The time table scenario goes on to its missing file.
            EXPECT_EQ(text.find("Demo model error"), std::string::npos) << text;
            // Read back from p because a scenario case may itself have selected the time table,
            // whose absent file may leave an error.
            if (p[demo::ParScenario] != static_cast<double>(demo::ScenarioTimeTable)) {
                EXPECT_EQ(b.record.errorStatus, nullptr) << text;
            }
            continue;
        }
        EXPECT_STREQ(b.record.errorStatus, kSeeMessage);
        const std::string name = c.slot == demo::ParScenario ? "scenario" : "extrapolation";
        const int last = c.slot == demo::ParScenario ? demo::LastScenario : demo::LastExtrapolation;
        const std::string expected = "The following error was detected at time: 0\nDemo model error: "
                                     "parameter " + std::to_string(c.slot) + " (" + name + ") is " +
                                     value + "; it must be a whole number from 0 to " +
                                     std::to_string(last) + ".\n";
        // Only the beginning is compared, so the block may print more after its message.
        EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    }
}

TEST(BlockLibrary, DemoRestartReinitialisesAndAsksForASolverReset)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
    b.start(demoParameters(demo::ScenarioRestart, 1.0));
    b.major(0.0);
    EXPECT_EQ(b.record.solverResetRequest, 0);
    // 0.5 plus a rate of 1 over one second; it differs from the start value, so the restart at
    // time 1 is visible.
    b.states[0] = 1.5;  // as if integrated
    b.major(1.0);
    EXPECT_EQ(b.record.errorStatus, nullptr);
    EXPECT_EQ(b.record.solverResetRequest, 1);
    EXPECT_EQ(b.states[0], 0.5);  // start value written again
    // The request is cleared as a host would do after serving it; a 1 seen after the next call
    // would then be a new request. Together with the 0.75 being kept, this shows that the restart
    // happens once.
    b.record.solverResetRequest = 0;
    b.states[0] = 0.75;
    b.major(1.25);
    EXPECT_EQ(b.record.solverResetRequest, 0);
    EXPECT_EQ(b.states[0], 0.75);
}

TEST(BlockLibrary, RepeatedRunsInOneLoadAgree)
{
    LoadedBlock b;
    ASSERT_TRUE(b.load(PLOVIX_DEMO_BLOCK));
    std::vector<double> first, second;
    for (std::vector<double>* run : {&first, &second}) {
        // The second pass starts the same loaded library again after HostTerminate, so anything
        // left over from the first run would show up as a difference.
        b.start(demoParameters(demo::ScenarioRestart, 0.3));
        b.inputs[0] = 1.5;
        for (int n = 0; n <= 10; ++n) {
            // Multiplied, not summed, so both runs get identical times. At n = 3 the product is
            // slightly above 0.3, which makes that the first call to reach the restart time.
            double t = 0.1 * n;
            b.major(t);
            b.record.time = t;
            b.call(HostDerivatives);
            run->push_back(b.states[0]);
            run->insert(run->end(), b.outputs.begin(), b.outputs.end());
            // An Euler step over the 0.1 between calls, taken after the row is recorded, so each
            // row shows the state as the major call left it.
            b.states[0] += 0.1 * b.derivatives[0];
        }
        b.call(HostTerminate);
    }
    // Compared without tolerance: identical calls must give identical doubles.
    EXPECT_EQ(first, second);
}

}  // namespace
