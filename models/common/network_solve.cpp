// Between the setjmp that arms the model's own handler and any errorTrap
// raised by an evaluation, every frame holds plain data only; what the loop
// reads after a trapped error is static (the NetworkSystem) or set before the
// setjmp and not changed after it.
#include "network_solve.h"

#include <csetjmp>

#include "core/block_state.h"
#include "core/block_types.h"
#include "core/console.h"

namespace common {

namespace {

// An open tie has divisor 0 and carries no current, so both parts become exactly 0 in place of
// whatever the solver left there.
void clearOpenTies(NetworkSystem& s, const NetworkSolveSetup& setup, const double* inputs)
{
    for (int t = 0; t < setup.openTieCount; ++t) {
        const TieUnknowns& tie = setup.openTies[t];
        if (tieDivisor(inputs[tie.faultedInput]) == 0.0) {
            s.x[tie.re] = 0.0;
            s.x[tie.im] = 0.0;
        }
    }
}

// The evaluation reads the unknowns from the model's slots, not from s.x, so each new iterate must
// be copied before the next evaluation.
void writeUnknowns(const NetworkSystem& s, const NetworkSolveSetup& setup, const ModelCall& call)
{
    for (int k = 0; k < NetworkUnknownCount; ++k) slotValue(call, setup.unknowns[k].place) = s.x[k];
}

}  // namespace

// The solver works by requests: each pass evaluates the residuals, then nlSolveSystem picks the
// next point. After it reports nlDone, one more evaluation runs at the final point, so the values
// derived from the unknowns agree with them.
int solveNetwork(NetworkSystem& s, const NetworkSolveSetup& setup, const ModelCall& call)
{
    double start[NetworkUnknownCount];
    historyStartValues(*setup.history, start);
    for (int k = 0; k < NetworkUnknownCount; ++k) {
        slotValue(call, setup.unknowns[k].place) = start[k];
        s.x[k] = start[k];
    }

    const char* names[NetworkUnknownCount];
    double nominal[NetworkUnknownCount];
    for (int k = 0; k < NetworkUnknownCount; ++k) {
        names[k] = setup.unknowns[k].name;
        nominal[k] = 1.0;
    }
    // The second tolerance is the smaller of two bounds: 1e-6 and an eventEpsilon of 1e-10 give
    // min(1e-8, 5e-11) = 5e-11.
    const double tolerance1 = nonlinearTolerance;
    const double tolerance2 = 0.01 * nonlinearTolerance < 0.5 * eventEpsilon
                                  ? 0.01 * nonlinearTolerance
                                  : 0.5 * eventEpsilon;

    std::jmp_buf saved;
    saveErrorHandler(saved);
    s.request = nlStartWithJacobian;
    s.freshStartUsed = 0;
    s.solverEnded = 0;
    for (;;) {
        // Armed anew in each pass, because the outer handler is put back before the solver is
        // called.
        if (setjmp(errorJumpBuffer) == 0) {
            setup.evaluate(call, s.f, requestWantsJacobian(s.request) ? s.jacobian : nullptr);
        } else {
            runtimeErrorCode = ErrorNone;
            // A positive request means the solver is iterating; the offset tells it that this
            // point failed, so it can choose another.
            if (s.request > 0) {
                s.request += nlEvalFailedOffset;
                if (!(logFlags & LogQuiet))
                    printLine("Non-linear solver will attempt to handle this problem.\n");
            } else if (setup.failureCode != nullptr && (s.solverEnded || s.freshStartUsed)) {
                // Evaluations are deterministic: another fresh start at the
                // same point cannot succeed, so the solve ends here.
                restoreErrorHandler(saved);
                s.request = nlDone;
                // A code the solver left earlier is kept, as it names the first cause.
                if (*setup.failureCode == 0) *setup.failureCode = ErrorFailed;
                return NetworkFailed;
            } else {
                if (!(logFlags & LogQuiet))
                    printLine("First evaluation failed for non-linear solver.\n");
                if (extrapolateStartValues) setup.history->histT1 = HistoryDiscarded;
                s.request = nlStartFresh;
                s.freshStartUsed = 1;
            }
        }
        restoreErrorHandler(saved);
        if (s.request == nlDone) break;
        nlSolveSystem(&s.request, nlJacobianSupplied, NetworkUnknownCount, s.x, s.f, s.jacobian,
                      tolerance1, tolerance2, &s.info, s.work, NetworkSolverWorkLength,
                      s.intState, logFlags, NetworkSystemNumber, currentTime, s.residualCounts,
                      s.jacobianCounts, NetworkSystemCapacity, names, nominal, call.errorCode);
        if (*call.errorCode != 0) {
            // Without a failureCode the error stays in errorCode and the solve stops at once. With
            // one, the error moves there and the loop still makes the final evaluation.
            if (setup.failureCode == nullptr) return NetworkFailed;
            *setup.failureCode = *call.errorCode;
            *call.errorCode = 0;
            s.request = nlDone;
        }
        if (s.request == nlDone) {
            // Set before the final evaluation, so that with a failureCode a trap there ends the
            // solve instead of starting it afresh.
            s.solverEnded = 1;
            clearOpenTies(s, setup, call.inputs);
        }
        writeUnknowns(s, setup, call);
    }
    // failureCode is not cleared here, so a code already set on entry also yields NetworkFailed.
    return setup.failureCode != nullptr && *setup.failureCode != 0 ? NetworkFailed : NetworkSolved;
}

}  // namespace common
