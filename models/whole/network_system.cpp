// The solve of NetworkSystem.
//
// Between the setjmp that arms the model's own handler and any errorTrap
// raised by the residual evaluation, every frame holds plain data only; the
// state the loop reads after a trapped error is static.
#include "network_system.h"

#include <csetjmp>

#include "core/block_state.h"
#include "core/block_types.h"
#include "core/console.h"
#include "solvers/nonlinear_solver.h"
#include "whole_memory.h"

namespace whole {

constinit double networkX[networkSize] = {};
constinit double networkF[networkSize] = {};
constinit double networkJacobian[networkSize * networkSize] = {};
constinit int networkRequest = 0;
constinit double networkWork[networkWorkLength] = {};
constinit int networkIntState[networkIntStateLength] = {};
constinit int networkInfo = 0;

namespace {

constexpr int systemNumber = 1;

static_assert(QNLmax >= systemNumber, "NetworkSystem needs a counter slot");

// State of the current solve that must survive a trapped evaluation.
constinit volatile int freshStartUsed = 0;
constinit volatile int solverEnded = 0;

bool wantsJacobian(int request)
{
    return request == nlEvalResidualJacobian ||
           (request > nlRestartFromFactors && request <= nlStartWithJacobian);
}

// An open tie line carries no current. The solver's last step leaves its
// two unknowns at rounding level; the final evaluation takes them exactly 0.
void clearOpenTieCurrents(const double* u)
{
    struct Tie {
        int input, re, im;
    };
    static constexpr Tie ties[3] = {
        {U::faulted_Tie23, 3, 10}, {U::faulted_Tie13, 6, 7}, {U::faulted_Tie12, 14, 11}};
    for (const Tie& t : ties)
        if (2.0 - u[t.input] == 0.0) {
            networkX[t.re] = 0.0;
            networkX[t.im] = 0.0;
        }
}

}  // namespace

void networkStartValues(double* w)
{
    const StartValueHistory& h = startValueHistory;
    const bool extrapolate = extrapolateStartValues != 0 && h.histT0 > -1e30 && h.histT0 < h.histT1;
    double factor = 0.0;
    if (extrapolate) {
        factor = (currentTime - h.histT0) / (h.histT1 - h.histT0);
        if (!(factor < 4.0)) factor = 4.0;
    }
    for (int i = 0; i < networkSize; ++i) {
        const double x =
            extrapolate ? h.histX0[i] + (h.histX1[i] - h.histX0[i]) * factor : h.histX1[i];
        w[NetworkUnknownSlots[i]] = x;
        networkX[i] = x;
    }
}

int solveNetworkSystem(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    networkStartValues(w);

    const char* names[networkSize];
    double nominal[networkSize];
    for (int i = 0; i < networkSize; ++i) {
        names[i] = networkUnknownNames[i];
        nominal[i] = 1.0;
    }
    const double tolerance1 = nonlinearTolerance;
    const double tolerance2 = 0.01 * nonlinearTolerance < 0.5 * eventEpsilon
                                  ? 0.01 * nonlinearTolerance
                                  : 0.5 * eventEpsilon;

    std::jmp_buf saved;
    saveErrorHandler(saved);
    networkRequest = nlStartWithJacobian;
    freshStartUsed = 0;
    solverEnded = 0;
    for (;;) {
        if (setjmp(errorJumpBuffer) == 0) {
            evaluateNetwork(call.parameters, call.inputs, call.states, w, networkF,
                            wantsJacobian(networkRequest) ? networkJacobian : nullptr);
        } else {
            runtimeErrorCode = ErrorNone;
            if (networkRequest > 0) {
                networkRequest += nlEvalFailedOffset;
                if (!(logFlags & LogQuiet))
                    printLine("Non-linear solver will attempt to handle this problem.\n");
            } else if (solverEnded || freshStartUsed) {
                // Evaluations are deterministic: another fresh start at the
                // same point cannot succeed, so the solve ends here.
                restoreErrorHandler(saved);
                networkRequest = nlDone;
                if (solverFailure == 0) solverFailure = ErrorFailed;
                return NetworkFailed;
            } else {
                if (!(logFlags & LogQuiet))
                    printLine("First evaluation failed for non-linear solver.\n");
                if (extrapolateStartValues) startValueHistory.histT1 = -1e40;
                networkRequest = nlStartFresh;
                freshStartUsed = 1;
            }
        }
        restoreErrorHandler(saved);
        if (networkRequest == nlDone) break;
        if (systemNumber > QNLmax) {
            printLine(
                "Internal error: The capacity for solving nonlinear systems of equations, QNLmax, "
                "needs to be increased");
            *call.errorCode = ErrorFailed;
            return NetworkCapacityFailure;
        }
        nlSolveSystem(&networkRequest, nlJacobianSupplied, networkSize, networkX, networkF,
                      networkJacobian, tolerance1, tolerance2, &networkInfo, networkWork,
                      networkWorkLength, networkIntState, logFlags, systemNumber, currentTime,
                      nlResidualCounts, nlJacobianCounts, QNLmax, names, nominal, call.errorCode);
        if (*call.errorCode != 0) {
            solverFailure = *call.errorCode;
            *call.errorCode = 0;
            networkRequest = nlDone;
        }
        if (networkRequest == nlDone) {
            solverEnded = 1;
            clearOpenTieCurrents(call.inputs);
        }
        for (int i = 0; i < networkSize; ++i) w[NetworkUnknownSlots[i]] = networkX[i];
    }
    return solverFailure != 0 ? NetworkFailed : NetworkSolved;
}

}  // namespace whole
