// The fixed-point loop of the exciter limits.
#include "limiter_system.h"

#include "core/block_state.h"
#include "core/block_types.h"
#include "core/console.h"
#include "modellib/guarded_math.h"
#include "network_system.h"
#include "whole_memory.h"
#include "whole_relations.h"

namespace whole {

// Alternates a full solve of the network with decisions on the two exciter limit flags until a
// pass neither changes a flag nor shortens its step. The slots listed here are the auxiliaries
// that may be blended between passes; up_limit is not among them, so a flag never takes a
// fractional value. When a repeated pass during an event drives a limiter relation through zero,
// the new values are pulled back towards those of the previous pass, just beyond the first
// crossing, and the flags are decided again there.
constinit const int limiterVariableSlots[limiterVariableCount] = {
    // Load 1 and T1.
    W::Load1Ql, W::Load1ia, W::T1ia, W::T1_Tr_T1_vb, W::B14vb, W::Load1_V, W::Load1Pl, W::Load1ib,
    W::T1ib,
    // Load 2, T2 and Tie23ia.
    W::Load2Ql, W::T2_Tr_T1_vb, W::B24vb, W::Load2ia, W::T2ia, W::T2_Tr_T1_va, W::B24va, W::Load2_V,
    W::Load2Pl, W::Load2ib, W::T2ib, W::Tie23ia,
    // Load 3, T3 and Tie13.
    W::Load3Ql, W::T3_Tr_T1_vb, W::B34vb, W::Load3ia, W::T3ia, W::T3_Tr_T1_va, W::B34va, W::Load3_V,
    W::Load3Pl, W::Load3ib, W::T3ib, W::Tie13ia, W::Tie13ib,
    // Area 3.
    W::L33ib, W::Shunt3ib, W::L32ib, W::L31ib, W::G3ib, W::G3ia, W::L31ia, W::L33ia, W::Shunt3ia,
    W::L32ia, W::B33va, W::B32va, W::B31va, W::G3Qg, W::Efd(2), W::Vgen(2), W::B31vb, W::B33vb,
    W::B32vb,
    // Area 2.
    W::Tie23ib, W::Tie12ib, W::L23ib, W::Shunt2ib, W::L22ib, W::L21ib, W::G2ib, W::G2ia,
    W::L21_T1_ia, W::L23ia, W::Shunt2ia, W::L22ia, W::B23vb, W::B22vb, W::B21vb, W::Vgen(1),
    W::Efd(1), W::G2Qg, W::B21va, W::B23va, W::B22va,
    // Area 1.
    W::Tie12ia, W::B12va, W::L11ia, W::L13ia, W::B12vb, W::L11ib, W::L13ib, W::B13vb, W::Shunt1ib,
    W::L12ib, W::L12ia, W::Shunt1ia, W::B13va, W::T1_Tr_T1_va, W::B14va};

constinit double limiterSavedCrossings[4] = {};
// Entry i belongs to limiterVariableSlots[i]. The first pass of a call stores here before any
// blending reads it, so values left from an earlier call are not mixed in.
constinit double limiterPrevious[limiterVariableCount] = {};
constinit LimiterLoopStatistics limiterLastLoop = {};
constinit LimiterNetworkSolve limiterNetworkSolve = solveNetworkSystem;

namespace {

// Serves twice: as the gap below 1 that still counts as a whole step, and as the furthest a step
// may go past the first crossing.
constexpr double stepMargin = 0.001;
constexpr double fractionTolerance = 1e-12;

// The value of limiter relation i (10..13) from the current slots.
double limiterRelationValue(const WholeCall& call, int relation)
{
    const double* p = call.parameters;
    const double* w = call.auxiliaries;
    switch (relation) {
        case Rel::fieldCeiling(2):
            return w[W::Efd(2)] - p[P::Efmax(2)];
        case Rel::voltageAboveSet(2):
            return w[W::Vgen(2)] - p[P::GenVref(2)];
        case Rel::fieldCeiling(1):
            return w[W::Efd(1)] - p[P::Efmax(1)];
        default:
            // Also reached by an index outside 10..13, so callers must pass a limiter relation.
            return w[W::Vgen(1)] - p[P::GenVref(1)];
    }
}

// Relation site of limiter relation i (10..13).
bool evaluateLimiterRelation(const WholeCall& call, int relation)
{
    return relationSite(call.crossings, relation, limiterRelationValue(call, relation));
}

// Decides up_limit[m]; returns 1 when it changed.
int decideLimiter(const WholeCall& call, int m)
{
    double next;
    // The choice of relation rests on the pre value, not on the flag being written, so a later
    // pass of the same call can take back a change made by an earlier one.
    if (preValues[Pre::up_limit(m)] == 0.0)
        next = evaluateLimiterRelation(call, Rel::fieldCeiling(m)) ? 1.0 : 0.0;
    else
        next = evaluateLimiterRelation(call, Rel::voltageAboveSet(m)) ? 0.0 : 1.0;
    double& upLimit = call.auxiliaries[W::up_limit(m)];
    if (next == upLimit) return 0;
    upLimit = next;
    if (logFlags & LogEvents) {
        // The printed value comes after one more evaluation of the relation.
        if (preValues[Pre::up_limit(m)] == 0.0)
            evaluateLimiterRelation(call, Rel::fieldCeiling(m));
        else
            evaluateLimiterRelation(call, Rel::voltageAboveSet(m));
        printVariable(m == 2 ? "Controller_upx_0limit_2" : "Controller_upx_0limit_1", next,
                      currentTime);
    }
    return 1;
}

// One relation of the crossing scan.
void scanCrossing(int relation, int sweep, double& alpha, double& beta)
{
    double& saved = limiterSavedCrossings[relation - Rel::FirstLimiter];
    const double value = relationCrossing[relation];
    if (sweep == -1) {
        // An unmarked relation saves zero, which makes the product below zero-free of sign change,
        // so it yields no crossing.
        saved = relationMark[relation] ? value : 0.0;
        return;
    }
    if (saved * value < 0.0) {
        // Linear estimate of the zero: saved -0.2 and value 0.6 give t = 0.25. The signs differ
        // here, so the divisor cannot be zero.
        const double t = saved / (saved - value);
        if (t < alpha) {
            // alpha keeps the earliest crossing and beta the next distinct one; crossings closer
            // than the tolerance count as one.
            if (alpha - fractionTolerance > t) beta = alpha;
            alpha = t;
        } else if (beta - fractionTolerance > t && alpha + fractionTolerance < t) {
            beta = t;
        }
    }
}

}  // namespace

int solveLimiterSystem(const WholeCall& call)
{
    double* const w = call.auxiliaries;
    limiterLastLoop = {};
    int restart = 1;
    int pass = 0;
    while (restart) {
        if (solverFailure != 0 && pass > 0 && !(logFlags & LogQuiet))
            printLine("Fixed point iterating to handle problem.");
        const int previousFailure = solverFailure;
        restart = 0;
        // Cleared so that a failure in one pass does not outlast a later pass that solves.
        solverFailure = 0;
        ++pass;
        if (pass > limiterPassLimit) {
            if (logFlags & LogEvents)
                printLabelValue("Fix point iteration did not converge at time :", currentTime);
            // Leaving right after a failed network solve fails the evaluation,
            // as any failed solve without a limiter change does.
            solverFailure = previousFailure;
            break;
        }
        limiterLastLoop.passes = pass;
        ++limiterLastLoop.networkSolves;
        if (limiterNetworkSolve(call) == NetworkCapacityFailure) return LevelOneEndEvaluation;
        const int shorten = eventPhase != 0 && pass > 1 ? 1 : 0;

        int sweep = -1;
        int state = 1;
        for (;;) {
            if (state == 0) break;
            double alpha = 1.0;
            double beta = 1.0;
            if (sweep > -1) {
                // Both limiters are decided in every such sweep, even if the first already forces
                // a restart.
                if (decideLimiter(call, 2)) restart = 1;
                if (decideLimiter(call, 1)) restart = 1;
            }
            if (shorten)
                for (int relation = Rel::FirstLimiter; relation <= Rel::LastLimiter; ++relation)
                    scanCrossing(relation, sweep, alpha, beta);
            if (sweep == -1) {
                sweep = 0;
                continue;
            }
            // The second sweep only decides the flags at the blended values; its own alpha and
            // beta are dropped.
            if (state == 2) break;
            state = 2;
            if (alpha >= 1.0 - stepMargin) {
                alpha = 1.0;
                state = 0;
            } else {
                restart = 1;
                // With alpha 0.25 and beta 1 the step is 0.251; with beta 0.2502 it is the
                // midpoint 0.2501, short of the second crossing.
                alpha = (alpha + beta) / 2 < alpha + stepMargin ? (alpha + beta) / 2
                                                                : alpha + stepMargin;
                ++limiterLastLoop.shortenedSteps;
                if (logFlags & LogEvents)
                    printLabelValue("Shorter attempt for mixed equation system", alpha);
            }
            for (int i = 0; i < limiterVariableCount; ++i) {
                double& v = w[limiterVariableSlots[i]];
                if (alpha < 1.0) v = (v - limiterPrevious[i]) * alpha + limiterPrevious[i];
                limiterPrevious[i] = v;
            }
            ++sweep;
        }
    }
    // Also returned when the pass limit is reached; only solverFailure then tells of a failed last
    // solve.
    return LevelOneDone;
}

}  // namespace whole
