// The block's methods and the block call wrapper.
#include "block_methods.h"

#include <cstring>

#include "core/block_state.h"
#include "core/console.h"
#include "event_driver.h"
#include "model_binding.h"
#include "tables/table_lifecycle.h"
#include "modellib/temp_pools.h"
#include "time_events.h"

// Serves the host's calls by turning each into a model evaluation. A method that evaluates builds
// a MethodCall over the host's parameters and real work vector, and evaluateBlock runs the demand
// through eventDriver; the method then copies what the host asked for out of the work vector.
// Global flags link the calls: eventsInUpdate, set along with the sizes, decides whether
// mdlOutputs or mdlUpdate handles events, and initialisationNeeded makes the next evaluation
// initialise first. The sizes therefore have to be set before anything is evaluated.
const char* const kStatusWrongX0 =
    "Error encountered in S-function MEX file: wrong size of x0 vector.";
const char* const kStatusWrongParameters =
    "Error encountered in S-function MEX file: wrong size of parameter vector.";
const char* const kStatusSeeMessage =
    "Error encountered in S-function MEX file. See Message in Matlab window.";

namespace {

const char* const kStatusInlineConditions =
    "Error encounted in Quorva block: inline integration requires fixed step size euler or "
    "discrete solver.";
const char* const kStatusInlineSolver =
    "Error encounted in Quorva block: \ninline integration requires fixed step size euler or "
    "discrete solver.";

// Data and row count of held block parameter `index`; no data and 0 rows when
// the host holds fewer parameters. A parameter without data counts as empty.
int blockParameter(const HostBlock* block, int index, double** data)
{
    *data = nullptr;
    if (block->numHeldParameters <= index || !block->heldParameters) return 0;
    const HostMatrix* matrix = block->heldParameters[index];
    if (!matrix) return 0;
    // The row count stands for the length, so a vector has to be a column: a 1 x 5 matrix counts
    // as 1 row and fails the size checks of a model that expects 5.
    std::size_t rows = mxGetM(matrix);
    *data = mxGetPr(matrix);
    if (!*data) return 0;
    return rows > 0x7fffffff ? 0x7fffffff : static_cast<int>(rows);
}

int hostRunsFixedStep(const HostBlock* block)
{
    return !block->variableStepSolver && block->solverIndicator <= 1;
}

int isEulerOrDiscrete(const char* name)
{
    // The match is exact and case-sensitive; a null name counts as no match.
    if (!name) return 0;
    return !std::strcmp(name, "FixedStepDiscrete") || !std::strcmp(name, "ode1") ||
           !std::strcmp(name, "euler") || !std::strcmp(name, "Euler");
}

// What every model-calling method shares: sizes, parameters, time, the work
// vector's blocks and scratch locals for the spare arguments.
struct MethodCall {
    ModelSizes sizes;
    double* parameters;
    double time;
    RealWorkLayout work;
    double spare[5];
    int levelDone;
    int errorCode;
    int demand;
};

// Nothing is copied or evaluated here: parameters points into the host's own matrix, so the call
// is good only within the method that filled it.
void startCall(MethodCall* call, HostBlock* block)
{
    call->sizes = fetchModelSizes();
    double* data = nullptr;
    // The row count is ignored here because evaluateBlock compares it with the model's count
    // before the initial call.
    blockParameter(block, 0, &data);
    call->parameters = call->sizes.numParameters > 0 ? data : nullptr;
    call->time = block->time;
    call->work = realWorkLayout(block->realWork, call->sizes);
    call->levelDone = 0;
    call->errorCode = ErrorNone;
}

void evaluate(MethodCall* call, HostBlock* block, int demand, double* states, double* inputs)
{
    // evaluateBlock takes the demand by address, so it needs a variable that lasts for the call.
    call->demand = demand;
    RealWorkLayout& w = call->work;
    evaluateBlock(block, &call->demand, &call->levelDone, &call->time, states, &call->spare[0],
                  inputs, call->parameters, &call->spare[1], &call->spare[2], w.derivatives,
                  w.outputs, w.auxiliaries, w.crossings, w.userArea, &call->spare[3],
                  &call->spare[4], &call->errorCode);
}

}  // namespace

ModelSizes fetchModelSizes()
{
    ModelSizes s;
    kxModelBinding.getModelSizes(&s.numStates, &s.numUnknowns, &s.numInputs, &s.numOutputs,
                                 &s.numAuxiliaries, &s.numParameters, &s.numRelations,
                                 &s.reserved1, &s.reserved2);
    return s;
}

void mdlInitializeSizes(HostBlock* block)
{
    ModelSizes s = fetchModelSizes();
    HostBlockSizes& out = block->sizes;
    out.numBlockParameters = 2;
    out.numContinuousStates = s.numStates;
    out.numDiscreteStates = directFeedthrough && inlineIntegration ? 1 : 0;
    out.numOutputs = s.numOutputs;
    out.numInputs = s.numInputs;
    out.directFeedthrough = directFeedthrough;
    out.numSampleTimes = 1;
    out.numRealWork = realWorkLength(s);
    out.numIntegerWork = 0;
    out.numPointerWork = 0;
    // Two entries per relation and one for the next time event: 3 relations give 7 entries, and
    // mdlZeroCrossings writes the time event at index 6.
    out.numNonsampledZeroCrossings = 2 * s.numRelations + 1;
    out.numModes = 0;
    out.optionBits = 2;
    // Only direct feedthrough without inline integration puts the event call into mdlOutputs; the
    // other three combinations leave it to mdlUpdate.
    eventsInUpdate = directFeedthrough && !inlineIntegration ? 0 : 1;
    initialisationNeeded = 1;
}

void mdlInitializeSampleTimes(HostBlock* block)
{
    // A sample time of 0 means continuous to Simulink, so the block is discrete only when inline
    // integration has a positive step of its own.
    block->sampleTime = inlineIntegration && inlineStepSize > 0 ? inlineStepSize : 0.0;
    block->sampleOffset = 0.0;
}

void mdlInitializeConditions(double* initialStates, HostBlock* block)
{
    int n = block->sizes.numContinuousStates;
    double* x0 = nullptr;
    // A model without states accepts a missing second parameter, since that is reported as 0 rows.
    int rows = blockParameter(block, 1, &x0);
    if (rows != n) {
        block->errorStatus = kStatusWrongX0;
        return;
    }
    fixedStepSolverFlag = hostRunsFixedStep(block);
    // Written as !(step > 0) so that a NaN step also counts as no step.
    if (inlineIntegration && !(inlineStepSize > 0) && !fixedStepSolverFlag) {
        block->errorStatus = kStatusInlineConditions;
        return;
    }
    if (n > 0) std::memcpy(initialStates, x0, sizeof(double) * static_cast<std::size_t>(n));
    // Only the flag is set: the initial model call waits for the next evaluateBlock, which has the
    // time, states and inputs it needs.
    initialisationNeeded = 1;
}

void mdlOutputs(double* outputs, double* states, double* inputs, HostBlock* block, int /*taskId*/)
{
    MethodCall call;
    startCall(&call, block);
    // The event call is made even for a model without outputs, because discrete changes are found
    // in it. Minor steps only refresh the outputs.
    if (eventsInUpdate == 0 && block->majorTimeStep) {
        evaluate(&call, block, DemandEvent, states, inputs);
        // eventDriver clears solverNeedsReset at the start of each call, so the request has to
        // reach the host before the next evaluation.
        if (solverNeedsReset) block->solverResetRequest = 1;
    } else if (call.sizes.numOutputs > 0) {
        evaluate(&call, block, DemandOutputs, states, inputs);
    }
    if (call.sizes.numOutputs > 0)
        std::memcpy(outputs, call.work.outputs,
                    sizeof(double) * static_cast<std::size_t>(call.sizes.numOutputs));
}

void mdlUpdate(double* states, double* inputs, HostBlock* block, int /*taskId*/)
{
    if (!eventsInUpdate) return;
    MethodCall call;
    startCall(&call, block);
    evaluate(&call, block, DemandEvent, states, inputs);
    if (solverNeedsReset) block->solverResetRequest = 1;
}

void mdlDerivatives(double* derivatives, double* states, double* inputs, HostBlock* block,
                    int /*taskId*/)
{
    MethodCall call;
    startCall(&call, block);
    if (call.sizes.numStates <= 0) return;
    evaluate(&call, block, DemandDerivatives, states, inputs);
    std::memcpy(derivatives, call.work.derivatives,
                sizeof(double) * static_cast<std::size_t>(call.sizes.numStates));
}

void mdlZeroCrossings(HostBlock* block)
{
    MethodCall call;
    startCall(&call, block);
    int crossingCount = 2 * call.sizes.numRelations;
    if (call.sizes.numRelations > 0) {
        double* states = call.sizes.numStates > 0 ? block->continuousStates : nullptr;
        double* inputs = call.sizes.numInputs > 0 ? block->inputs : nullptr;
        evaluate(&call, block, DemandCrossings, states, inputs);
        std::memcpy(block->nonsampledZeroCrossings, call.work.crossings,
                    sizeof(double) * static_cast<std::size_t>(crossingCount));
    }
    // The value falls through zero at the next time event: at time 1.5 with an event due at 2 it
    // is 0.5. It is read after the evaluation because a pending initialisation resets
    // nextTimeEvent.
    block->nonsampledZeroCrossings[crossingCount] = nextTimeEvent - call.time;
}

void mdlTerminate(HostBlock* block)
{
    // Without this test evaluateBlock would first initialise a block that was never evaluated,
    // only to end it.
    if (initialisationNeeded) return;
    MethodCall call;
    startCall(&call, block);
    double* states = call.sizes.numStates > 0 ? block->continuousStates : nullptr;
    double* inputs = call.sizes.numInputs > 0 ? block->inputs : nullptr;
    evaluate(&call, block, DemandTerminal, states, inputs);
}

void evaluateBlock(HostBlock* block, int* demandLevel, int* levelDone, double* time,
                   double* states, double* spare5, double* inputs, double* parameters,
                   double* spare8, double* spare9, double* derivatives, double* outputs,
                   double* auxiliaries, double* crossings, double* userArea, double* spare15,
                   double* spare16, int* errorCode)
{
    int restarted = 0;
    ModelSizes sizes = fetchModelSizes();
    // The substitute inputs start behind the first three entries of userArea and take numInputs
    // entries.
    double* substituteInputs = userArea + 3;

    for (;;) {
        *errorCode = ErrorNone;
        runtimeErrorCode = ErrorNone;
        *levelDone = 0;
        // An event call or an initialisation determines the next time event anew; other demands
        // keep the one already known.
        if (*demandLevel == DemandEvent || initialisationNeeded) nextTimeEvent = kNoTimeEvent;

        if (initialisationNeeded) {
            sizes = fetchModelSizes();
            double* data = nullptr;
            int rows = blockParameter(block, 0, &data);
            // A return from here leaves initialisationNeeded set, so the next call repeats the
            // checks instead of running an uninitialised model.
            if (rows != sizes.numParameters) {
                printLabelInteger("Expected number of parameters: ", sizes.numParameters);
                printLabelInteger("Actual number of parameters: ", rows);
                block->errorStatus = kStatusWrongParameters;
                return;
            }
            if (inlineIntegration && !(inlineStepSize > 0) && !isEulerOrDiscrete(block->solverName)) {
                block->errorStatus = kStatusInlineSolver;
                return;
            }
            fixedStepSolverFlag =
                (inlineIntegration && inlineStepSize > 0) || hostRunsFixedStep(block);
            extrapolateStartValues = 1;
            logToStdout = 1;
            blockStartTime = *time;
            timeScale = 0.0;
            // Tables, temporary arrays and model memory are emptied before the initial call, so
            // that it sees nothing from an earlier run or from the round before a restart.
            qrvTableReset();
            tempPoolsReset();
            kxModelBinding.resetModelMemory();
            for (int k = 0; k < sizes.numAuxiliaries; ++k) auxiliaries[k] = 0.0;
            // Without direct feedthrough the inputs may not be relied on in an output call, so the
            // model starts from zeros. A restart takes the inputs of the current call instead.
            if (!directFeedthrough) {
                std::size_t bytes = sizeof(double) * static_cast<std::size_t>(sizes.numInputs);
                if (restarted) {
                    // If the first round already switched to the substitutes, source and
                    // destination are the same and nothing is copied.
                    if (inputs != substituteInputs) std::memmove(substituteInputs, inputs, bytes);
                } else {
                    std::memset(substituteInputs, 0, bytes);
                }
                inputs = substituteInputs;
            }
            // A separate variable keeps the caller's demand intact; that demand is still served by
            // the second driver call below.
            int initialDemand = DemandInitial;
            eventDriver(&initialDemand, levelDone, time, states, spare5, inputs, parameters,
                        spare8, spare9, derivatives, outputs, auxiliaries, crossings, userArea,
                        spare15, spare16, errorCode);
            initialisationNeeded = 0;
        }

        // Output calls at the start time read the same substitutes as the initial call did.
        if (!directFeedthrough && *demandLevel == DemandOutputs && blockStartTime == *time)
            inputs = substituteInputs;

        eventDriver(demandLevel, levelDone, time, states, spare5, inputs, parameters, spare8,
                    spare9, derivatives, outputs, auxiliaries, crossings, userArea, spare15,
                    spare16, errorCode);

        if (*errorCode != ErrorRestart) break;
        *errorCode = ErrorNone;
        // One restart per call is the limit, so the loop runs at most twice.
        if (restarted) break;
        restarted = 1;
        initialisationNeeded = 1;
    }

    // A completed restart asks for a solver reset even when the last driver call saw no discrete
    // change, because the continuous states went through a new initialisation.
    if (*errorCode != ErrorNone)
        block->errorStatus = kStatusSeeMessage;
    else if (restarted && sizes.numStates > 0)
        solverNeedsReset = 1;
}
