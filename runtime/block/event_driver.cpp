// The event and restart driver.
//
// Every frame between the setjmp below and a model's errorTrap is plain data:
// the jump skips no destructor. Everything read after the jump is static.
#include "event_driver.h"

#include <csetjmp>

#include "anticipation.h"
#include "core/block_state.h"
#include "core/console.h"
#include "model_binding.h"
#include "relations.h"
#include "solvers/nonlinear_solver.h"
#include "tables/table_lifecycle.h"
#include "modellib/temp_pools.h"

namespace {

// The run-time constants of every initial call: the passes of an event
// iteration before it gives up, the relations' event epsilon and the
// tolerance of the models' nonlinear solves.
constexpr int kMaxEventIterations = 25;
constexpr double kEventEpsilon = 1e-10;
constexpr double kNonlinearTolerance = 1e-5;

// Both crossing values of every relation before the first pass of an initial
// call.
constexpr double kCrossingBeforeFirstPass = 1.0;

void clearEvaluatedMarks()
{
    // Relations count from 1, so entry 0 is left alone. The loop needs driverSizes, which is why
    // an initial call clears the marks only after setUpInitialCall.
    int* marks = kxModelBinding.relationMark;
    for (int i = 1; i <= driverSizes.numRelations; ++i) marks[i] = 0;
}

// After an event: unevaluated relations drop their hysteresis pair (their
// crossings become kCrossingWithoutBand), evaluated ones drop a pending change.
void tidyRelations(double* crossings)
{
    int* result = kxModelBinding.relationResult;
    const int* marks = kxModelBinding.relationMark;
    for (int i = 1; i <= driverSizes.numRelations; ++i) {
        if (!marks[i]) {
            // Relation 3 owns entries 4 and 5. The constant is the one evaluateRelationFlagged
            // reports for a relation without a band.
            if (result[i] & RelationHysteresis) {
                crossings[2 * (i - 1)] = kCrossingWithoutBand;
                crossings[2 * (i - 1) + 1] = kCrossingWithoutBand;
            }
            result[i] &= RelationValue;
        } else {
            result[i] &= RelationValue | RelationHysteresis;
        }
    }
}

void setUpInitialCall(double* crossings)
{
    const ModelBinding& model = kxModelBinding;
    if (model.historyTime0) *model.historyTime0 = kHistoryEmpty;
    if (model.historyTime1) *model.historyTime1 = kHistoryEmpty;
    startTime = currentTime;
    // eventDriver clears initialCall once it iterates; firstPass remembers until the call has
    // settled that it began as an initial one.
    firstPass = 1;
    logFlags = 0;
    maxEventIterations = kMaxEventIterations;
    eventEpsilon = kEventEpsilon;
    nonlinearTolerance = kNonlinearTolerance;
    nlSolverInitConstants();
    for (int s = 0; s < model.systemCapacity; ++s) {
        model.nlResidualCounts[s] = 0;
        model.nlJacobianCounts[s] = 0;
    }
    // The sizes have to be fetched before the next loop, which runs to twice the number of
    // relations.
    model.getModelSizesForDriver(&driverSizes);
    for (int k = 0; k < 2 * driverSizes.numRelations; ++k) crossings[k] = kCrossingBeforeFirstPass;
    for (int k = 0; k < model.numDiscrete; ++k) model.preValues[k] = 0.0;
}

}  // namespace

int eventDriver(int* demandLevel, int* levelDone, double* time, double* states, double* spare5,
                double* inputs, double* parameters, double* spare8, double* spare9,
                double* derivatives, double* outputs, double* auxiliaries, double* crossings,
                double* userArea, double* spare15, double* spare16, int* errorCode)
{
    // An error jump arrives here with a nonzero value. The pointer parameters are not assigned
    // after setjmp, so errorCode is still valid.
    if (setjmp(errorJumpBuffer) != 0) {
        errorHandlerArmed = 0;
        tempPoolsReset();  // no array outlives the evaluation that was unwound
        *errorCode = ErrorFailed;
        return 0;
    }
    // Armed only after the buffer is filled. Each way out disarms again, since a jump into a frame
    // that has returned is undefined.
    errorHandlerArmed = 1;

    currentTime = *time;
    initialCall = *demandLevel == DemandInitial;
    solverNeedsReset = 0;
    // initialCall is tested on its own because startTime is not set for this run until
    // setUpInitialCall. An increased count is what makes the call a parameter phase below.
    if (initialCall || (*demandLevel >= 1 && *levelDone <= 0 && currentTime == startTime))
        ++startTimeCallCount;
    parameterPhase = startTimeCallCount != lastStartTimeCallCount;
    lastStartTimeCallCount = startTimeCallCount;
    eventPhase = initialCall || *demandLevel == DemandEvent || *demandLevel == DemandTerminal ||
                 parameterPhase;
    if (initialCall) ++initialisationCounter;
    runtimeErrorCode = ErrorNone;
    if (initialCall) setUpInitialCall(crossings);

    eventPassCounter = 0;
    if (*demandLevel == DemandCrossings || initialCall) clearEvaluatedMarks();

    for (;;) {
        // The first pass of an event call works with the marks of earlier calls, so flagged
        // relations keep their offsets. Clearing them before the second pass leaves marks only on
        // relations met since then, and tidyRelations takes the bands from the others.
        if (eventPassCounter == 1 && eventPhase && !initialCall) clearEvaluatedMarks();
        // The counter is 10 before pass 11 and 21 before pass 22; in these passes flagged
        // relations are first tested on their raw values again, without the offset.
        if (eventPassCounter % 11 == 10) clearEvaluatedMarks();
        reevaluateRequest = 0;
        ++eventPassCounter;
        discreteChanged = 0;

        kxModelBinding.evaluateModel(demandLevel, levelDone, time, states, spare5, inputs,
                                     parameters, spare8, spare9, derivatives, outputs,
                                     auxiliaries, crossings, userArea, spare15, spare16,
                                     errorCode);

        // A requested repeat keeps the phase flags and skips the test for discrete changes, but
        // the pass still counts.
        if (reevaluateRequest) continue;
        if (discreteChanged) solverNeedsReset = 1;
        // In an initial pass the relation functions store their results without reporting a
        // change, so it cannot show whether those results are consistent. A model with relations
        // therefore gets at least one more pass.
        bool iterate = (initialCall && driverSizes.numRelations > 0) || discreteChanged;
        if (!iterate || eventPassCounter >= maxEventIterations) break;
        if (runtimeErrorCode != ErrorNone) goto end;
        if (logFlags & LogEvents) printLine("Iterating to find consistent restart conditions.");
        // The passes that follow are event passes, in which relation changes are reported.
        initialCall = 0;
        parameterPhase = 0;
        eventPhase = 1;
        *levelDone = 0;
    }

    // Only the counter is tested, so with a limit of 25 a call has to settle by pass 24.
    if (eventPassCounter >= maxEventIterations) {
        printLine("");
        printLabelValue("ERROR: Finding consistent restart conditions failed at time: ",
                        currentTime);
        printLine("");
        *errorCode = ErrorFailed;
        runtimeErrorCode = ErrorFailed;
        goto end;
    }

    // Settled.
    initialCall = firstPass;
    firstPass = 0;
    if ((logFlags & LogEvents) && ((initialCall && driverSizes.numRelations > 0) ||
                                   discreteChanged || eventPassCounter > 1))
        printLabelValue("      during event at Time : ", currentTime);
    if (initialCall) delayNewPass();
    // This has to run before tidyRelations, which overwrites the crossings of unevaluated
    // relations. The derivatives are scaled in place, so mdlDerivatives hands the scaled ones to
    // the host.
    if (fixedStepSolverFlag)
        anticipateFixedStepEvents(currentTime, initialCall, eventPhase, crossings,
                                  driverSizes.numCrossingRelations, derivatives,
                                  driverSizes.numStates);
    if (eventPhase) tidyRelations(crossings);
    *levelDone = *demandLevel;

end:
    // A code already in errorCode takes precedence over the run-time's own.
    if (runtimeErrorCode != ErrorNone && *errorCode == ErrorNone) *errorCode = runtimeErrorCode;
    errorHandlerArmed = 0;
    return 0;
}
