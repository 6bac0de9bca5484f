// The demo model.
#include "demo_model.h"

#include <cmath>

#include "core/block_state.h"
#include "core/console.h"
#include "block/time_events.h"
#include "common/binding.h"
#include "common/model_sizes.h"
#include "common/relation_site.h"
#include "common/start_values.h"
#include "matfile/array_writers.h"
#include "matfile/data_matrix_cache.h"
#include "modellib/real_array.h"
#include "modellib/temp_pools.h"
#include "tables/call_order_delays.h"
#include "tables/delay_buffers.h"
#include "tables/derivative_memories.h"
#include "tables/table_lifecycle.h"
#include "tables/time_tables.h"

namespace {

using namespace demo;

// Relation numbers start at 1, so each array below has one spare entry at index 0. The history
// rows hold 2 * 1 + 1 = 3 values: the relation's crossing pair and the distance to the pending
// time event.
constexpr int kRelationCapacity = 1;

constinit int relationResult[kRelationCapacity + 1] = {};
constinit int relationMark[kRelationCapacity + 1] = {};
constinit double relationOffset[kRelationCapacity + 1] = {};
constinit double relationEpsilon[kRelationCapacity + 1] = {};
constinit double relationCrossing[kRelationCapacity + 1] = {};
constinit double crossingHistory[4][2 * kRelationCapacity + 1] = {};
constinit double preValues[NumDiscrete] = {};
constinit double historyTime0 = kHistoryEmpty;
constinit double historyTime1 = kHistoryEmpty;

constexpr common::RelationText relationTexts[kRelationCapacity + 1] = {
    {"", "", 0}, {"x > threshold", "(x)-(threshold)", 0}};
// Bundles the arrays above by reference, not by value, so the relation site, the reset and the
// model binding all work on the same memory.
constexpr common::RelationStore relations = {
    relationTexts,    relationResult,    relationMark,          relationOffset, relationEpsilon,
    relationCrossing, kRelationCapacity,
    {crossingHistory[0], crossingHistory[1], crossingHistory[2], crossingHistory[3]}};

// Model memory.
constinit double toggle = 0.0;              // the discrete variable
// The start value lies before any usable scenario time, so the first event at or after that time
// is still recognised as the first.
constinit double lastEventTime = -1e300;    // time of the last event call
constinit double risingCount = 0.0;         // rising changes of relation 1
constinit double eventPassed = 0.0;         // 1 once the time event passed
constinit double delayId = 0.0;             // ScenarioDelays, identified records
constinit double derivativeId = 0.0;
constinit double dataFileRates[2] = {};     // ScenarioDataFiles: rate and gain read
constinit bool dataFileRead = false;        // since the last initialisation
// A negative value means not registered yet; timeTableInput tests for it.
constinit int inputTableId = -1;            // ScenarioTimeTable, once registered

// Slots of preValues.
enum : int { PreToggle = 0, PreAbove = 1, PreRisingCount = 2, PreEventPassed = 3 };

// Both size queries answer from this one set, so a count changed in the header reaches both.
constexpr common::ModelSizeSet sizes = {NumStates,      0, NumInputs, NumOutputs,
                                        NumAuxiliaries, demo::NumParameters, NumRelations};

void getSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
              int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
              int* reserved2)
{
    common::writeModelSizes(sizes, numStates, numUnknowns, numInputs, numOutputs, numAuxiliaries,
                            numParameters, numRelations, reserved1, reserved2);
}

void getDriverSizes(DriverSizes* s) { *s = common::sizesForDriver(sizes); }

// Brings the file's memory back to its load-time state before a new run. The pre-values are not
// cleared here directly: the event passes of the initial call write them before a later pass reads
// them.
void resetMemory()
{
    toggle = 0.0;
    lastEventTime = -1e300;
    risingCount = 0.0;
    eventPassed = 0.0;
    delayId = derivativeId = 0.0;
    dataFileRead = false;
    inputTableId = -1;
    delayFreeAll();
    common::resetRelations(relations);
}

// A code parameter (the scenario, the table's extrapolation) as the code it
// names. A value that is no whole number from 0 to `last` names no code and
// is a model error; beyond the range of int its conversion would not even be
// defined.
int codeParameter(const double* parameters, int slot, const char* name, int last)
{
    const double value = parameters[slot];
    // The range is tested before the cast, and a NaN fails the first comparison. With last = 7,
    // 2.0 gives 2, while 2.5 (truncated to 2), -1 and 8 go on to the error. No return follows the
    // raise, so control is relied on not to come back.
    if (value >= 0.0 && value <= last && value == std::trunc(value)) return static_cast<int>(value);
    raiseModelErrorFormatted("Demo model error: parameter %d (%s) is %.17g; it must be a whole "
                             "number from 0 to %d.",
                             slot, name, value, last);
}

// Relation 1, x > threshold.
bool relationAbove(double x, double threshold, double* crossings)
{
    // The difference must keep the sense of the relation, positive while x is above the threshold,
    // and agree with the crossing text in relationTexts.
    return common::relationSite(relations, crossings, 1, x - threshold);
}

// The discrete variables of the relation and the time event; in event phases
// their new values are decided against the pre-values of the pass before.
void updateEventVariables(double t, bool above, const double* parameters)
{
    // Outside event phases the variables keep their last values, so they stay constant during
    // integration.
    if (!eventPhase) return;
    if (initialCall) {
        // A relation that is already true at the start is not counted as a rising change.
        risingCount = 0.0;
        eventPassed = t >= parameters[ParEventTime] ? 1.0 : 0.0;
    } else {
        // Counts only a change from false to true. With a pre-count of 2 and PreAbove 0, a true
        // relation gives 3; the next pass finds PreAbove 1 and keeps 3, so the iteration can
        // settle.
        risingCount = above && preValues[PreAbove] == 0.0 ? preValues[PreRisingCount] + 1.0
                                                          : preValues[PreRisingCount];
        // Latches: once 1, the pre-value carries it on.
        eventPassed = t >= parameters[ParEventTime] ? 1.0 : preValues[PreEventPassed];
        // Must compare before the pre-values are overwritten below, or no change would ever be
        // seen and no further pass requested.
        if (risingCount != preValues[PreRisingCount] || eventPassed != preValues[PreEventPassed])
            discreteChanged = 1;
    }
    preValues[PreAbove] = above ? 1.0 : 0.0;
    preValues[PreRisingCount] = risingCount;
    preValues[PreEventPassed] = eventPassed;
}

// ScenarioDelays: y[6] = x(t - delay time), y[7] = du[0]/dt.
void evaluateDelays(double t, double x, double u, const double* parameters, double* outputs)
{
    const double delayTime = parameters[ParDelayTime];
    // Call-order records carry no id and are told apart by the sequence of calls, so both calls
    // must be made in the same order at every evaluation.
    if (parameters[ParDelayRecords] != 0.0) {
        outputs[OutDelayedX] = delayByOrder(delayTime, t, x, parameters[ParDelayBuffer]);
        outputs[OutInputSlope] = derivativeByOrder(t, u);
        return;
    }
    // The ids must exist before the two block calls below, which use them in this same call as
    // well.
    if (initialCall) {
        delayId = delayInit(delayTime, parameters[ParDelayBuffer], t, x);
        derivativeId = derivativeInit(t, u);
    }
    outputs[OutDelayedX] = delayBlock(delayId, delayTime, t, x);
    outputs[OutInputSlope] = derivativeBlock(derivativeId, t, u);
}

// ScenarioDataFiles: the rate and the gain from the data file in the initial
// call, and the final matrix written at terminate (not after an initial call
// that failed to read them).
void exchangeDataFiles(int demandLevel, double t, double x)
{
    if (initialCall) {
        readDataMatrix("DemoRates", dataFileRates, 1, 2);
        dataFileRead = true;
    }
    if (demandLevel != DemandTerminal || !dataFileRead) return;
    RealArray ending = realArrayCreateMatrix(2, 2);
    // Filled row by row: (t, x) first, then (rate, gain).
    ending.data[0] = t;
    ending.data[1] = x;
    ending.data[2] = dataFileRates[0];
    ending.data[3] = dataFileRates[1];
    // A failed write is only reported; it does not stop the run.
    if (realArrayWriteMatrix("demo_final.mat", "final", ending) != 1)
        printModelTextFormatted("Demo model: demo_final.mat not written:\n%s", messageBuffer);
}

// ScenarioTimeTable: the input from the table, registered in the initial
// call (the registry is emptied at every initialisation).
double timeTableInput(double t, const double* parameters)
{
    if (inputTableId < 0) {
        // Checked only when the table is registered, so a later change of the parameter has no
        // effect until the next initialisation.
        const int extrapolation =
            codeParameter(parameters, ParTableExtrapolation, "extrapolation", LastExtrapolation);
        inputTableId = qrvTableTimeInit(t, parameters[ParScenarioTime], TableLinear, extrapolation,
                                        "demoInput", "demotable.txt", nullptr, 0, 0, 0);
    }
    return qrvTableTimeValueEvent(inputTableId, 2, t);
}

// Order matters here: the start value and file data come first, then the scenario's actions, the
// relation and time event, and last the derivative and outputs that use them. Errors leave through
// the raise calls; the return value is always 0.
int evaluate(int* demandLevel, int* /*levelDone*/, double* time, double* states, double*,
             double* inputs, double* parameters, double*, double*, double* derivatives,
             double* outputs, double* auxiliaries, double* crossings, double*, double*, double*,
             int* /*errorCode*/)
{
    const double t = *time;
    const int scenario = codeParameter(parameters, ParScenario, "scenario", LastScenario);
    const bool reached = t >= parameters[ParScenarioTime];

    // Must come before every use of states[0] below, including the relation and the delay.
    if (initialCall) states[0] = parameters[ParStartValue];
    const bool fromFiles = scenario == ScenarioDataFiles;
    if (fromFiles) exchangeDataFiles(*demandLevel, t, states[0]);

    // Not raised in the terminal call, so ending the run does not raise the error again.
    if (scenario == ScenarioError && reached && *demandLevel != DemandTerminal)
        raiseModelError("Demo model error: the scenario time was reached.");

    if (eventPhase) {
        // True for one event instant only. With scenario time 5 and the last event at 3, a call at
        // 5 qualifies; line by line through that call lastEventTime then becomes 5, and further
        // passes no longer do.
        bool firstAtOrAfter = reached && lastEventTime < parameters[ParScenarioTime];
        if (scenario == ScenarioRestart && firstAtOrAfter && !initialCall) requestRestart();
        if (scenario == ScenarioTerminate && firstAtOrAfter && !initialCall)
            terminateSimulation("Demo model: stop requested.");
        // Each pass inverts the value stored by the pass before (0, 1, 0, ...) and reports a
        // change, so the event iteration finds no fixed point.
        if (scenario == ScenarioNeverSettle && reached && !initialCall && *demandLevel == DemandEvent) {
            toggle = 1.0 - preValues[PreToggle];
            discreteChanged = 1;
        }
        preValues[PreToggle] = toggle;
    }

    const bool above = relationAbove(states[0], parameters[ParThreshold], crossings);
    updateEventVariables(t, above, parameters);
    const double eventTime = parameters[ParEventTime];
    // The strict comparison stops the registration once the event time is reached, and the 1e30
    // bound leaves the default unregistered.
    if (t < eventTime && eventTime < 1e30) registerTimeEvent(eventTime);

    const double u = scenario == ScenarioTimeTable ? timeTableInput(t, parameters) : inputs[0];
    // The file's rate and the table's input each replace the rate parameter in their own scenario.
    derivatives[0] = fromFiles ? dataFileRates[0]
                             : (scenario == ScenarioTimeTable ? u : parameters[ParRate]);
    outputs[0] = states[0];
    outputs[1] = toggle;
    outputs[2] = (fromFiles ? dataFileRates[1] : parameters[ParGain]) * u;
    outputs[OutAbove] = above ? 1.0 : 0.0;
    // Between events this repeats the count decided in the last event pass.
    outputs[OutRisingCount] = risingCount;
    outputs[OutEventPassed] = eventPassed;
    auxiliaries[0] = t;
    // Cleared first, so that scenarios without delays report 0.
    outputs[OutDelayedX] = outputs[OutInputSlope] = 0.0;
    if (scenario == ScenarioDelays) evaluateDelays(t, states[0], inputs[0], parameters, outputs);

    // Must follow the firstAtOrAfter test above, which needs the time of the earlier event.
    if (eventPhase && *demandLevel != DemandInitial) lastEventTime = t;
    // Placed after the last use of the matrix that exchangeDataFiles may have built in this call.
    if (fromFiles) tempPoolsReset();
    return 0;
}

void fillDefaults(double* states, double* parameters, void*)
{
    states[0] = 0.0;
    parameters[ParScenario] = ScenarioPlain;
    parameters[ParRate] = 1.0;
    // Puts the scenario time out of reach, so choosing a scenario alone does not trigger its timed
    // action.
    parameters[ParScenarioTime] = 1e30;
    parameters[ParStartValue] = 0.5;
    parameters[ParGain] = 2.0;
    parameters[ParSpare] = 0.0;
    parameters[ParThreshold] = 1e30;
    parameters[ParEventTime] = 1e30;
    parameters[ParDelayTime] = 1.0;
    parameters[ParDelayBuffer] = 1000.0;
    parameters[ParDelayRecords] = 0.0;
    parameters[ParTableExtrapolation] = 1.0;
}

}  // namespace

PLOVIX_EXPORT void getModelDefaults(double* states, double* parameters, void* unused)
{
    fillDefaults(states, parameters, unused);
}

// Constant initialisation makes the binding complete before any dynamic initialiser runs. It takes
// the addresses of the history times, since their values change during a run.
constinit const ModelBinding kxModelBinding =
    common::bindModel({getSizes, getDriverSizes, evaluate, resetMemory, getModelDefaults},
                      relations, NumDiscrete, preValues, &historyTime0, &historyTime1, 0, nullptr,
                      nullptr);
