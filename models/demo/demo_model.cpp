// The demo model.
#include "demo_model.h"

#include "core/block_state.h"
#include "core/console.h"
#include "block/model_binding.h"
#include "block/relations.h"
#include "block/time_events.h"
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

constexpr int kRelationCapacity = 1;

constinit int relationResult[kRelationCapacity + 1] = {};
constinit int relationMark[kRelationCapacity + 1] = {};
constinit double relationOffset[kRelationCapacity + 1] = {};
constinit double relationEpsilon[kRelationCapacity + 1] = {};
constinit double relationCrossing[kRelationCapacity + 1] = {};
constinit double crossingHistory[4][2 * kRelationCapacity + 1] = {};
constinit double preValues[NumDiscrete] = {};
constinit double historyTime0 = -1e33;
constinit double historyTime1 = -1e33;

// Model memory.
constinit double toggle = 0.0;              // the discrete variable
constinit double lastEventTime = -1e300;    // time of the last event call
constinit double risingCount = 0.0;         // rising changes of relation 1
constinit double eventPassed = 0.0;         // 1 once the time event passed
constinit double delayId = 0.0;             // ScenarioDelays, identified records
constinit double derivativeId = 0.0;
constinit double dataFileRates[2] = {};     // ScenarioDataFiles: rate and gain read
constinit bool dataFileRead = false;        // since the last initialisation
constinit int inputTableId = -1;            // ScenarioTimeTable, once registered

// Slots of preValues.
enum : int { PreToggle = 0, PreAbove = 1, PreRisingCount = 2, PreEventPassed = 3 };

void getSizes(int* numStates, int* numUnknowns, int* numInputs, int* numOutputs,
              int* numAuxiliaries, int* numParameters, int* numRelations, int* reserved1,
              int* reserved2)
{
    *numStates = NumStates;
    *numUnknowns = 0;
    *numInputs = NumInputs;
    *numOutputs = NumOutputs;
    *numAuxiliaries = NumAuxiliaries;
    *numParameters = demo::NumParameters;
    *numRelations = NumRelations;
    *reserved1 = 0;
    *reserved2 = 0;
}

void getDriverSizes(DriverSizes* s)
{
    *s = DriverSizes{NumStates, 0, NumInputs, NumOutputs, NumAuxiliaries, demo::NumParameters,
                     NumRelations, NumRelations, 0, 0};
}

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
    for (int i = 0; i <= kRelationCapacity; ++i) {
        relationResult[i] = relationMark[i] = 0;
        relationOffset[i] = relationEpsilon[i] = relationCrossing[i] = 0.0;
    }
    for (auto& history : crossingHistory)
        for (double& v : history) v = 0.0;
}

// Relation 1, x > threshold, as every relation site is written: the crossing
// value, the decision in event phases, both crossing functions, the mark.
bool relationAbove(double x, double threshold, double* crossings)
{
    const double value = x - threshold;
    relationCrossing[1] = value;
    if (eventPhase)
        evaluateRelation("x > threshold", "(x)-(threshold)", &relationResult[1], &relationOffset[1],
                         &relationEpsilon[1], eventEpsilon, value, initialCall, logFlags,
                         &discreteChanged, 0, 0, relationMark[1], 1e-4, eventPassCounter > 5);
    crossings[0] = value - relationOffset[1];
    crossings[1] = value - relationOffset[1];
    relationMark[1] = 1;
    return relationResult[1] != 0;
}

// The discrete variables of the relation and the time event; in event phases
// their new values are decided against the pre-values of the pass before.
void updateEventVariables(double t, bool above, const double* parameters)
{
    if (!eventPhase) return;
    if (initialCall) {
        risingCount = 0.0;
        eventPassed = t >= parameters[ParEventTime] ? 1.0 : 0.0;
    } else {
        risingCount = above && preValues[PreAbove] == 0.0 ? preValues[PreRisingCount] + 1.0
                                                          : preValues[PreRisingCount];
        eventPassed = t >= parameters[ParEventTime] ? 1.0 : preValues[PreEventPassed];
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
    if (parameters[ParDelayRecords] != 0.0) {
        outputs[OutDelayedX] = delayByOrder(delayTime, t, x, parameters[ParDelayBuffer]);
        outputs[OutInputSlope] = derivativeByOrder(t, u);
        return;
    }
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
    ending.data[0] = t;
    ending.data[1] = x;
    ending.data[2] = dataFileRates[0];
    ending.data[3] = dataFileRates[1];
    if (realArrayWriteMatrix("demo_final.mat", "final", ending) != 1)
        printModelTextFormatted("Demo model: demo_final.mat not written:\n%s", messageBuffer);
}

// ScenarioTimeTable: the input from the table, registered in the initial
// call (the registry is emptied at every initialisation).
double timeTableInput(double t, const double* parameters)
{
    if (inputTableId < 0)
        inputTableId = qrvTableTimeInit(t, parameters[ParScenarioTime], 0,
                                        static_cast<int>(parameters[ParTableExtrapolation]),
                                        "demoInput", "demotable.txt", nullptr, 0, 0, 0);
    return qrvTableTimeValueEvent(inputTableId, 2, t);
}

int evaluate(int* demandLevel, int* /*levelDone*/, double* time, double* states, double*,
             double* inputs, double* parameters, double*, double*, double* derivatives,
             double* outputs, double* auxiliaries, double* crossings, double*, double*, double*,
             int* /*errorCode*/)
{
    const double t = *time;
    const int scenario = static_cast<int>(parameters[ParScenario]);
    const bool reached = t >= parameters[ParScenarioTime];

    if (initialCall) states[0] = parameters[ParStartValue];
    const bool fromFiles = scenario == ScenarioDataFiles;
    if (fromFiles) exchangeDataFiles(*demandLevel, t, states[0]);

    if (scenario == ScenarioError && reached && *demandLevel != DemandTerminal)
        raiseModelError("Demo model error: the scenario time was reached.");

    if (eventPhase) {
        bool firstAtOrAfter = reached && lastEventTime < parameters[ParScenarioTime];
        if (scenario == ScenarioRestart && firstAtOrAfter && !initialCall) requestRestart();
        if (scenario == ScenarioTerminate && firstAtOrAfter && !initialCall)
            terminateSimulation("Demo model: stop requested.");
        if (scenario == ScenarioNeverSettle && reached && !initialCall && *demandLevel == DemandEvent) {
            toggle = 1.0 - preValues[PreToggle];
            discreteChanged = 1;
        }
        preValues[PreToggle] = toggle;
    }

    const bool above = relationAbove(states[0], parameters[ParThreshold], crossings);
    updateEventVariables(t, above, parameters);
    const double eventTime = parameters[ParEventTime];
    if (t < eventTime && eventTime < 1e30) registerTimeEvent(eventTime);

    const double u = scenario == ScenarioTimeTable ? timeTableInput(t, parameters) : inputs[0];
    derivatives[0] = fromFiles ? dataFileRates[0]
                             : (scenario == ScenarioTimeTable ? u : parameters[ParRate]);
    outputs[0] = states[0];
    outputs[1] = toggle;
    outputs[2] = (fromFiles ? dataFileRates[1] : parameters[ParGain]) * u;
    outputs[OutAbove] = above ? 1.0 : 0.0;
    outputs[OutRisingCount] = risingCount;
    outputs[OutEventPassed] = eventPassed;
    auxiliaries[0] = t;
    outputs[OutDelayedX] = outputs[OutInputSlope] = 0.0;
    if (scenario == ScenarioDelays) evaluateDelays(t, states[0], inputs[0], parameters, outputs);

    if (eventPhase && *demandLevel != DemandInitial) lastEventTime = t;
    if (fromFiles) tempPoolsReset();
    return 0;
}

void fillDefaults(double* states, double* parameters, void*)
{
    states[0] = 0.0;
    parameters[ParScenario] = ScenarioPlain;
    parameters[ParRate] = 1.0;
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

constinit const ModelBinding kxModelBinding = {
    .getModelSizes = getSizes,
    .getModelSizesForDriver = getDriverSizes,
    .evaluateModel = evaluate,
    .resetModelMemory = resetMemory,
    .getModelDefaults = getModelDefaults,
    .relationCapacity = kRelationCapacity,
    .relationResult = relationResult,
    .relationMark = relationMark,
    .relationOffset = relationOffset,
    .relationEpsilon = relationEpsilon,
    .relationCrossing = relationCrossing,
    .currentCrossings = crossingHistory[0],
    .previousCrossings = crossingHistory[1],
    .secondPreviousCrossings = crossingHistory[2],
    .thirdPreviousCrossings = crossingHistory[3],
    .numDiscrete = NumDiscrete,
    .preValues = preValues,
    .historyTime0 = &historyTime0,
    .historyTime1 = &historyTime1,
    .systemCapacity = 0,
    .nlResidualCounts = nullptr,
    .nlJacobianCounts = nullptr,
    .sampleCapacity = 0,
    .sampleCounts = nullptr,
};
