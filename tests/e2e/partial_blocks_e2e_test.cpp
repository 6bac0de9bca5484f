// The plant and the controller run alone, as the README shows them: each
// from the whole model's operating point at the start of its base case, and
// the plant with its inputs left at 0, which has no solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim_runner.h"

namespace {

std::string input(int index, double value)
{
    return "--input=" + std::to_string(index) + "=" + formatTrace(value);
}

// The whole model's first row in its base case: shunts in, set points 1.
Results wholeBaseCaseStart()
{
    SimRun run = runSim({"--stop-time=1", "--input=0=1", "--input=1=1", "--input=2=1", "--input=6=1",
                         "--input=7=1", "--input=8=1", PLOVIX_WHOLE_BLOCK});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return parseResults(run.csv);
}

std::string y(int k) { return "y[" + std::to_string(k) + "]"; }

TEST(PlantAlone, FromTheWholeModelsOperatingPointItStartsWithItsVoltages)
{
    const Results whole = wholeBaseCaseStart();
    ASSERT_FALSE(whole.rows.empty());
    // Plant inputs: shunts 0-2, taps 6-8, field voltages 9-10; whole model
    // outputs: field voltages 8-9, taps 10-12.
    SimRun run = runSim({"--stop-time=300", "--input=0=1", "--input=1=1", "--input=2=1",
                         input(6, whole.at(0, y(10))), input(7, whole.at(0, y(11))),
                         input(8, whole.at(0, y(12))), input(9, whole.at(0, y(8))),
                         input(10, whole.at(0, y(9))), PLOVIX_PLANT_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Results plant = parseResults(run.csv);
    ASSERT_FALSE(plant.rows.empty());
    EXPECT_EQ(plant.rows.back()[0], 300.0);
    // Load-bus, generator and high-side voltages: outputs 0-7 of both.
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(plant.at(0, y(k)), whole.at(0, y(k)), 1e-12 * whole.at(0, y(k))) << y(k);
    // The loads recover with the field voltages held: the voltages stay
    // near where they started.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(plant.at(plant.rows.size() - 1, y(k)), plant.at(0, y(k)), 0.01) << y(k);
}

TEST(PlantAlone, WithoutFieldVoltagesTheNetworkHasNoSolutionAtTheStart)
{
    // Every input at 0; and shunts and taps of the operating point, with the
    // field voltages still at 0.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--input=0=1", "--input=1=1", "--input=2=1", "--input=6=-1", "--input=7=3", "--input=8=3"},
    };
    for (const std::vector<std::string>& inputs : cases) {
        std::vector<std::string> args = inputs;
        args.push_back("--stop-time=10");
        args.push_back(PLOVIX_PLANT_BLOCK);
        SimRun run = runSim(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 0"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("plovix-sim: simulation failed at t = 0: "), std::string::npos) << run.err;
    }
}

TEST(ControllerAlone, FromTheWholeModelsVoltagesItsFieldVoltagesSettleOnTheWholeModels)
{
    const Results whole = wholeBaseCaseStart();
    ASSERT_FALSE(whole.rows.empty());
    // Controller inputs: Vgen 0-1, Vload 2-4, TapVref 8-10.
    SimRun run = runSim({"--stop-time=300", input(0, whole.at(0, y(3))), input(1, whole.at(0, y(4))),
                         input(2, whole.at(0, y(0))), input(3, whole.at(0, y(1))),
                         input(4, whole.at(0, y(2))), "--input=8=1", "--input=9=1", "--input=10=1",
                         PLOVIX_CONTROLLER_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Results controller = parseResults(run.csv);
    ASSERT_FALSE(controller.rows.empty());
    const std::size_t last = controller.rows.size() - 1;
    EXPECT_NEAR(controller.at(last, "x[0]"), whole.at(0, y(8)), 1e-9);
    EXPECT_NEAR(controller.at(last, "x[1]"), whole.at(0, y(9)), 1e-9);
    // Inside the dead bands: no tap moves (positions are outputs 2-4).
    for (std::size_t row = 0; row <= last; ++row)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(controller.at(row, y(2 + k)), whole.at(0, y(10 + k))) << "row " << row;
}

TEST(ControllerAlone, WithoutVoltagesBothExcitersSitAtTheirCeiling)
{
    SimRun run = runSim({"--stop-time=10", PLOVIX_CONTROLLER_BLOCK});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Results controller = parseResults(run.csv);
    ASSERT_FALSE(controller.rows.empty());
    const std::size_t last = controller.rows.size() - 1;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(controller.at(last, y(k)), 1.78) << "field voltage " << k;  // Efmax
        EXPECT_EQ(controller.at(last, y(17 + k)), 1.0) << "up_limit " << k;
    }
}

}  // namespace
