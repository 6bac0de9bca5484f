// The demo model: one state integrating a constant rate, with scenarios that
// exercise the block protocol (restart, terminate, model error, an event
// iteration that never settles).
#pragma once

namespace demo {

// Parameter slots.
enum : int {
    ParScenario = 0,     // one of the Scenario codes
    ParRate = 1,         // dx/dt
    ParScenarioTime = 2, // time from which the scenario acts
    ParStartValue = 3,   // start value of x, written by the initial call
    ParGain = 4,         // output y[2] = gain * u[0]
    ParSpare = 5,
    NumParameters = 6,
};

enum Scenario : int {
    ScenarioPlain = 0,
    ScenarioRestart = 1,    // request a restart at the first event at or after the time
    ScenarioTerminate = 2,  // terminate at the first event at or after the time
    ScenarioError = 3,      // raise a model error at the first call at or after the time
    ScenarioNeverSettle = 4,// toggle a discrete variable in every pass from the time on
};

enum : int {
    NumStates = 1,
    NumInputs = 1,
    NumOutputs = 3,  // x, the toggle, gain * u
    NumAuxiliaries = 1,
    NumRelations = 0,
    NumDiscrete = 1,
};

}  // namespace demo
