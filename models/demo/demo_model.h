// The demo model: one state integrating a constant rate, with scenarios that
// exercise the block protocol (restart, terminate, model error, an event
// iteration that never settles), one relation with its crossing pair and one
// time event.
//
//   x' = rate, x(start) = start value
//   relation 1: x > threshold, crossing value x - threshold; its crossing
//   functions are the block's zero crossings 0 and 1, and the zero crossing
//   2 (the last) is the distance to the pending time event
//   time event: at the event time, registered while t < event time
//
// Outputs (slots from 0):
//   y[0] x
//   y[1] the scenario's toggle (ScenarioNeverSettle)
//   y[2] gain * u[0]
//   y[3] the relation's truth value, 1 while x > threshold (decided at events)
//   y[4] the number of rising changes of the relation (false to true) at
//        events after the initial call
//   y[5] 1 once an event call at or after the event time was made, else 0
//   y[6] ScenarioDelays: x delayed by the delay time, x(t - delay time),
//        holding the start value before the start (0 in other scenarios)
//   y[7] ScenarioDelays: the derivative of u[0], the difference quotient of
//        its last two samples (0 in other scenarios)
//
// ScenarioDelays evaluates y[6] and y[7] at every model call from the start,
// through a delay buffer and a derivative memory, so that the backward steps
// of an integrator (rejected steps, located crossings) reach them. With
// parameter 10 at 0 they are identified records (set up in the initial call,
// with the delay's ring size from parameter 9); at 1 they are call-order
// records, which the initial call's two event passes allocate twice over, so
// that successive evaluations alternate between two copies. A ring too small
// for the delay time stops the run with the block's past-extrapolation error.
//
// ScenarioDataFiles reads the 1 x 2 matrix "DemoRates" (rate, gain) from the
// data file "kxdata.mat" of the current folder in each initial call, and they
// stand for parameters 1 and 4; at terminate it writes the 2 x 2 matrix
// "final", rows (t, x) and (rate, gain), to "demo_final.mat" there. A missing
// file or matrix stops the run with the data-file cache's error.
//
// ScenarioTimeTable takes the input u[0] from column 2 of the time table
// "demoInput" in the table file "demotable.txt" of the current folder,
// registered in the initial call with the start time in parameter 2 and the
// extrapolation in parameter 11 (0 hold, 1 linear, 2 periodic), and drives
// the state with it as well: x' = u, y[2] = gain * u. The table registers a
// time event at each of its time points, so that the host's steps end there.
// A missing file or matrix stops the run with the table's error.
//
// The scenario (parameter 0) and the extrapolation (parameter 11, read by
// ScenarioTimeTable only) are codes: a value that is no whole number from 0
// to the last code stops the run with a model error that names the
// parameter and its value.
//
// The relation and the event are off with the defaults (threshold and event
// time 1e30: nothing is registered then, the last zero crossing is 1e37 - t).
// Relation changes are logged when the log flags ask for it (LogEvents), as
// the "x > threshold" expression with the crossing text "(x)-(threshold)".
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
    ParThreshold = 6,    // relation 1: x > threshold (default 1e30)
    ParEventTime = 7,    // the time event (default 1e30: none)
    ParDelayTime = 8,    // ScenarioDelays: the delay time of y[6] (default 1)
    ParDelayBuffer = 9,  // ScenarioDelays: ring size of the delay (default 1000)
    ParDelayRecords = 10,// ScenarioDelays: 0 identified records, 1 call-order records
    ParTableExtrapolation = 11,  // ScenarioTimeTable: 0 hold, 1 linear (default), 2 periodic
    NumParameters = 12,
};

enum Scenario : int {
    ScenarioPlain = 0,
    ScenarioRestart = 1,    // request a restart at the first event at or after the time
    ScenarioTerminate = 2,  // terminate at the first event at or after the time
    ScenarioError = 3,      // raise a model error at the first call at or after the time
    ScenarioNeverSettle = 4,// toggle a discrete variable in every pass from the time on
    ScenarioDelays = 5,     // delay x and differentiate u[0] at every call (y[6], y[7])
    ScenarioDataFiles = 6,  // rate and gain from a data file, (t, x) written at terminate
    ScenarioTimeTable = 7,  // u[0] from a time table read from a file, and x' = u[0]
    LastScenario = ScenarioTimeTable,
};

// The largest extrapolation code of ScenarioTimeTable (periodic).
constexpr int LastExtrapolation = 2;

// Output slots.
enum : int {
    OutX = 0,
    OutToggle = 1,
    OutGainInput = 2,
    OutAbove = 3,
    OutRisingCount = 4,
    OutEventPassed = 5,
    OutDelayedX = 6,
    OutInputSlope = 7,
};

enum : int {
    NumStates = 1,
    NumInputs = 1,
    NumOutputs = 8,
    NumAuxiliaries = 1,
    NumRelations = 1,
    NumDiscrete = 4,  // pre-values: toggle, relation, rising count, event passed
};

}  // namespace demo
