// Powell's hybrid (dogleg trust-region) iteration in reverse communication.
//
// Residual rows and variables are scaled from the Jacobian and the nominal
// values, a singular Jacobian starts an escape that moves one variable at a
// time, failed evaluations are handled, and every norm is guarded. The QR
// factor, Q and the rank-one updates are MINPACK's.
//
// The iteration is a set of stages over one Core: the caller's arguments, the
// saved quantities of the solve and the request code being answered. A call
// enters at the stage its request code names; each stage does its part and
// names the stage that follows, until one hands a request back to the caller.
#include "nl_hybrid_core.h"

#include <cminpack.h>

#include <cmath>
#include <cstdio>

#include "core/block_state.h"
#include "core/console.h"
#include "nl_constants.h"
#include "nl_norms.h"

namespace {

// MINPACK's constants.
constexpr double kOne = 1.0;
constexpr double kP1 = 0.1;
constexpr double kP5 = 0.5;
constexpr double kP001 = 0.001;
constexpr double kP0001 = 1e-4;

// The singular-point escape: the first relative move, the largest one tried,
// the growth of the move after every variable was tried in both directions,
// and the smallest relative back-off.
constexpr double kEscapeFirstFactor = 1e-5;
constexpr double kEscapeFactorLimit = 0.2;
constexpr double kEscapeFactorGrowth = 10.0;
constexpr double kBackoffFloor = 1e-14;

// The factorisation is updated from a trial only when its residual norm is
// less than this many times the current one, or the step reduced it at all.
constexpr double kUpdateResidualGrowth = 10.0;

// Slow progress: Jacobians and steps in a row without enough reduction before
// the solve gives up, and the count of slow Jacobians after which differences
// are taken centrally.
constexpr int kSlowJacobianLimit = 10;
constexpr int kSlowStepLimit = 45;
constexpr int kCentralAfterSlow = 5;

// Finite differences: the relative step of central differences (forward ones
// take the square root of epsmch) and the relative disagreement of the two
// one-sided quotients that the trace reports.
constexpr double kCentralRelativeStep = 1e-6;
constexpr double kQuotientDisagreement = 0.001;

// The diagnostic line search: the first probe is this fraction of the last
// step, each further one lies on the other side and farther by the growth; it
// goes on while the residual norm stays below the growth times the one at x.
constexpr double kProbeFirstFraction = 0.001;
constexpr double kProbeGrowth = 1.1;
constexpr int kLineSearchMinProbes = 10;
// The line search stops at this many probes in any case (its growth test never
// fails once the residual norm is infinite).
constexpr int kLineSearchMaxProbes = 100;

// A bounded solve's trial code counts down by one per step; the solve ends
// when it reaches this value, so code kBoundedExhausted + k allows k steps.
constexpr int kBoundedExhausted = nlEvalBoundedTrialFirst - 1;

constexpr int failedCode(int code) { return code + nlEvalFailedOffset; }

// Positions of the saved state in the caller's arrays.
enum : int {
    wActred = 0,
    wDelta = 1,
    wFnorm = 2,
    wFnorm1 = 3,
    wPnorm = 4,
    wPrered = 5,
    wRatio = 6,
    wNumeric = 10,  // 10 to 12
    wEscFactor = 14,
    wEscStep = 15,
    wEscRef = 16,
};
enum : int {
    iIter = 3,
    iUnscaledEnd = 4,  // f is not row-scaled at the end (never was, or restored unscaled)
    iEndInfo = 5,      // the failure code kept through the line search
    iNcfail = 8,
    iNcsuc = 9,
    iNslow1 = 10,
    iNslow2 = 11,
    iNumState = 12,
    iFirstPending = 13,
    iJeval = 14,
    iSing = 15,
    iNumPosition = 16,  // 16 and 17
    iEscape = 18,
};
static_assert(wEscRef < nlSolverWorkHead, "the saved values precede the vectors");
static_assert(wNumeric + 2 < wEscFactor, "the difference state has three slots");
static_assert(iEscape < nlSolverIntStateLength && iNumPosition + 1 < iEscape);

struct CoreState {
    double actred, delta, fnorm, fnorm1, pnorm, prered, ratio;
    double escFactor, escStep, escRef;
    int iter, ncfail, ncsuc, nslow1, nslow2, numState, firstPending, jeval, sing, escK;
    int unscaledEnd, endInfo;
};

void loadState(CoreState& s, const double* work, const int* iwork)
{
    s.actred = work[wActred];
    s.delta = work[wDelta];
    s.fnorm = work[wFnorm];
    s.fnorm1 = work[wFnorm1];
    s.pnorm = work[wPnorm];
    s.prered = work[wPrered];
    s.ratio = work[wRatio];
    s.escFactor = work[wEscFactor];
    s.escStep = work[wEscStep];
    s.escRef = work[wEscRef];
    s.iter = iwork[iIter];
    s.unscaledEnd = iwork[iUnscaledEnd];
    s.endInfo = iwork[iEndInfo];
    s.ncfail = iwork[iNcfail];
    s.ncsuc = iwork[iNcsuc];
    s.nslow1 = iwork[iNslow1];
    s.nslow2 = iwork[iNslow2];
    s.numState = iwork[iNumState];
    s.firstPending = iwork[iFirstPending];
    s.jeval = iwork[iJeval];
    s.sing = iwork[iSing];
    s.escK = iwork[iEscape];
}

void storeState(const CoreState& s, double* work, int* iwork)
{
    work[wActred] = s.actred;
    work[wDelta] = s.delta;
    work[wFnorm] = s.fnorm;
    work[wFnorm1] = s.fnorm1;
    work[wPnorm] = s.pnorm;
    work[wPrered] = s.prered;
    work[wRatio] = s.ratio;
    work[wEscFactor] = s.escFactor;
    work[wEscStep] = s.escStep;
    work[wEscRef] = s.escRef;
    iwork[iIter] = s.iter;
    iwork[iUnscaledEnd] = s.unscaledEnd;
    iwork[iEndInfo] = s.endInfo;
    iwork[iNcfail] = s.ncfail;
    iwork[iNcsuc] = s.ncsuc;
    iwork[iNslow1] = s.nslow1;
    iwork[iNslow2] = s.nslow2;
    iwork[iNumState] = s.numState;
    iwork[iFirstPending] = s.firstPending;
    iwork[iJeval] = s.jeval;
    iwork[iSing] = s.sing;
    iwork[iEscape] = s.escK;
}

// Indices read back from the caller's arrays must stay inside the vectors; a
// state that does not (a positive code on arrays no solve has written) is
// treated as no state at all.
bool stateUsable(const CoreState& s, int n, const int* iwork)
{
    if (s.escK < -1 || s.escK > n) return false;
    if (s.numState == 1) {
        int column = iwork[iNumPosition];
        if (column < 1 || column > n) return false;
    }
    return true;
}

constexpr CoreState kClearedState{};

// The request codes by what they mean to the core.
inline bool isRestartCode(int code)  // -30 to -20: the previous solve's factors are kept
{
    return code >= nlRestartFromFactorsAlt && code <= nlRestartFromFactors;
}
inline bool isStartWithResidual(int code)  // -30 to -10: the caller has evaluated f at x
{
    return code >= nlRestartFromFactorsAlt && code <= nlStartWithResidual;
}
inline bool isStartWithJacobian(int code)  // -19 to -11: and fjac holds the Jacobian there
{
    return code >= nlStartBoundedLast && code <= nlStartWithJacobian;
}
inline bool isBoundedTrial(int code)
{
    return code >= nlEvalBoundedTrialFirst && code <= nlEvalBoundedTrialLast;
}

inline double nominalOf(const double* nominal, int j) { return nominal ? nominal[j] : 1.0; }

inline double guardedResidualNorm(int n, const double* v)
{
    double norm = guardedNorm2(n, v);
    if (std::isnan(norm) || norm < 0.0) norm = giant;
    return norm;
}

void divideByRowScales(int n, double* f, const double* rowScale)
{
    for (int i = 0; i < n; ++i) f[i] /= rowScale[i];
}

void multiplyByRowScales(int n, double* f, const double* rowScale)
{
    for (int i = 0; i < n; ++i) f[i] *= rowScale[i];
}

// Puts back the variables a numeric Jacobian has moved for a difference point
// that is out for evaluation.
void restoreDifferencePoint(int n, double* x, int ml, int mu, const double* wa2,
                            const double* savedDoubles, const int* savedInts)
{
    int msum = ml + mu + 1;
    int position = savedInts[0];
    if (position < 1 || position > n) return;
    if (msum >= n) {
        x[position - 1] = savedDoubles[0];
    } else {
        for (int j = position; j <= n; j += msum) x[j - 1] = wa2[j - 1];
    }
}

enum Stage {
    StageStart,
    StageNewJacobian,
    StageNumericStep,
    StageFactor,
    StageEscape,
    StageBackoffEvaluated,
    StageBackoffTest,
    StageAccept,
    StageStep,
    StageTrial,
    StageAssess,
    StageEnd,
    StageLineSearch,
    StageSendProbe,
    StageProbe,
    StageReturn,  // hand c.req back to the caller
};

// One call's view of a solve: the caller's arguments (nlHybridCore's, under
// the same names), the saved quantities and the request code being answered
// (on return, the code handed back).
struct Core {
    int req;
    CoreState s;
    int mode, n;
    double *x, *f, *fjac;
    int ldfjac;
    double tolA, tolB;
    int maxfev, ml, mu;
    const double* nominal;
    double *diag, *rowScale;
    double factor;
    int *info, *nfev, *njev;
    double* r;
    int lr;
    double *qtf, *wa1, *wa2, *wa3, *wa4;
    int firstSupplied;
    double* work;
    int* iwork;
    bool trace, iterTrace;

    double& J(int i, int j) const { return fjac[i + j * static_cast<long>(ldfjac)]; }
};

// ---- Entry: the request code names the stage, failed evaluations first ----

// 101: the residual at a code-1 point. Outside an escape the solve ends;
// inside one a supplied Jacobian is asked for at the same point, while a
// numeric one needs the residual there: the escape moves on to its next
// point, or the solve ends where it gave up.
Stage failedResidual(Core& c)
{
    c.req = nlEvalResidual;
    ++*c.nfev;
    c.s.fnorm = giant;
    if (c.s.escK == 0 || (c.mode == nlModeNumeric && c.s.escK < 1)) {
        *c.info = nlInfoStalled;
        c.s.unscaledEnd = 1;
        return StageEnd;
    }
    return c.mode == nlModeNumeric ? StageEscape : StageNewJacobian;
}

// 103: a difference point. The solve ends at the point the Jacobian was being
// formed from (or where an escape began), with its residual.
Stage failedDifferencePoint(Core& c)
{
    c.req = nlEvalDifferencePoint;
    if (c.iterTrace) printLine("Error for numeric Jacobian");
    if (c.s.numState == 1)
        restoreDifferencePoint(c.n, c.x, c.ml, c.mu, c.wa2, c.work + wNumeric,
                               c.iwork + iNumPosition);
    c.s.numState = 0;
    for (int i = 0; i < c.n; ++i) c.f[i] = c.wa1[i];
    ++*c.nfev;
    if (c.s.escK >= 1) c.x[c.s.escK - 1] -= c.s.escStep;
    c.s.escK = 0;
    *c.info = nlInfoStalled;
    c.s.unscaledEnd = 1;
    return StageEnd;
}

// 104 and 111 to 119: a trial. Back to the point it came from, rejected step.
Stage failedTrial(Core& c)
{
    c.req -= nlEvalFailedOffset;
    for (int i = 0; i < c.n; ++i) {
        c.wa2[i] = c.wa4[i];
        c.wa4[i] = c.f[i] * c.rowScale[i];
        c.f[i] = c.wa2[i];
        c.wa2[i] = c.x[i];
        c.x[i] = c.wa3[i];
    }
    if (c.iterTrace) printLine("Handled error by setting error to max");
    ++*c.nfev;
    c.s.fnorm1 = giant;
    return StageAssess;
}

// 105: a line-search probe. The search ends.
Stage failedProbe(Core& c)
{
    for (int i = 0; i < c.n; ++i) {
        c.x[i] = c.wa3[i];
        c.f[i] = c.wa4[i];
    }
    if (!c.s.unscaledEnd) divideByRowScales(c.n, c.f, c.rowScale);
    *c.info = c.s.endInfo;
    c.req = nlDone;
    return StageReturn;
}

Stage dispatch(Core& c)
{
    if (isBoundedTrial(c.req)) return StageTrial;
    if (c.req > nlEvalFailedOffset && isBoundedTrial(c.req - nlEvalFailedOffset))
        return failedTrial(c);
    switch (c.req) {
    case nlEvalResidual:
        ++*c.nfev;
        return StageNewJacobian;
    case nlEvalResidualJacobian:
        ++*c.njev;
        return StageFactor;
    case nlEvalDifferencePoint:
        return c.s.numState == 1 ? StageNumericStep : StageStart;
    case nlEvalTrialPoint:
        return StageTrial;
    case nlEvalLineSearchPoint:
        return StageProbe;
    case nlEvalBackoffPoint:
        return c.s.escK >= 1 ? StageBackoffEvaluated : StageStart;
    case failedCode(nlEvalResidual):
        return failedResidual(c);
    case failedCode(nlEvalResidualJacobian):
        // The residual array as the caller left it is the base residual.
        c.req = nlEvalResidualJacobian;
        c.s.numState = 0;
        return StageNumericStep;
    case failedCode(nlEvalDifferencePoint):
        return failedDifferencePoint(c);
    case failedCode(nlEvalTrialPoint):
        return failedTrial(c);
    case failedCode(nlEvalLineSearchPoint):
        return failedProbe(c);
    case failedCode(nlEvalBackoffPoint):
        if (c.s.escK < 1) return StageStart;
        c.req = nlEvalBackoffPoint;
        ++*c.nfev;
        c.s.fnorm = giant;
        return StageBackoffTest;
    default:
        return StageStart;
    }
}

// ---- Start and Jacobians ----

bool inputProper(const Core& c)
{
    bool proper = (c.mode == nlModeSupplied || c.mode == nlModeNumeric) && c.n > 0 &&
                  c.tolA >= 0.0 && c.maxfev > 0 && c.ml >= 0 && c.mu >= 0 && c.factor > 0.0 &&
                  c.ldfjac >= c.n &&
                  static_cast<long>(c.lr) >= static_cast<long>(c.n) * (c.n + 1) / 2;
    if (proper && c.nominal)
        for (int j = 0; j < c.n; ++j)
            if (!(c.nominal[j] > 0.0)) proper = false;
    return proper;
}

Stage start(Core& c)
{
    *c.nfev = 0;
    *c.njev = 0;
    *c.info = nlInfoImproperInput;
    c.s.unscaledEnd = 0;
    for (int j = 0; j < c.n; ++j) c.wa1[j] = 0.0;
    if (!inputProper(c)) {
        c.s.unscaledEnd = 1;
        return StageEnd;
    }
    c.s.iter = 1;
    *c.info = nlInfoIterating;
    c.s.ncsuc = c.s.ncfail = c.s.nslow1 = c.s.nslow2 = 0;
    // A restart's factors are its first Jacobian: fjac holds Q then.
    c.s.firstPending = isRestartCode(c.req) ? 0 : 1;
    if (isStartWithResidual(c.req)) {
        *c.nfev = 1;
        return StageNewJacobian;
    }
    c.req = nlEvalResidual;
    return StageReturn;
}

// A restart takes the previous solve's factors as they are: qtf from its Q.
Stage restartFromFactors(Core& c)
{
    multiplyByRowScales(c.n, c.f, c.rowScale);
    c.s.fnorm = guardedNorm2(c.n, c.f);
    for (int j = 0; j < c.n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < c.n; ++i) sum += c.J(i, j) * c.f[i];
        c.qtf[j] = sum;
    }
    c.s.delta = c.factor;
    c.req = c.req == nlRestartFromFactors ? nlEvalResidualJacobian
                                          : kBoundedExhausted + (nlRestartFromFactors - c.req);
    return StageStep;
}

Stage newJacobian(Core& c)
{
    c.s.jeval = 1;
    if (isRestartCode(c.req)) return restartFromFactors(c);
    if (c.mode == nlModeNumeric) {
        if (c.firstSupplied == 1 && c.s.firstPending == 1) {
            c.s.firstPending = 0;
            return StageFactor;
        }
        c.s.numState = 0;
        if (c.iterTrace) printLine("Compute numeric Jacobian");
        return StageNumericStep;
    }
    if (isStartWithJacobian(c.req)) {
        c.req = c.req == nlStartWithJacobian ? nlEvalResidualJacobian
                                             : kBoundedExhausted + (nlStartWithJacobian - c.req);
        ++*c.njev;
        return StageFactor;
    }
    c.req = nlEvalResidualJacobian;
    return StageReturn;
}

Stage numericStep(Core& c)
{
    nlNumericJacobian(&c.s.numState, c.n, c.x, c.f, c.fjac, c.ldfjac, c.ml, c.mu, c.nominal,
                      c.wa1, c.wa2, c.work + wNumeric, c.iwork + iNumPosition,
                      c.s.nslow2 > kCentralAfterSlow, c.trace);
    if (c.s.numState == 1) {
        c.req = nlEvalDifferencePoint;
        return StageReturn;
    }
    int msum = c.ml + c.mu + 1;
    *c.nfev += msum < c.n ? msum : c.n;
    return StageFactor;
}

// ---- Factor, escape and back-off ----

// Row scales from the Jacobian and the variables' magnitudes; scales the rows
// of fjac and f and measures the scaled residual.
void scaleRows(Core& c)
{
    const int n = c.n;
    for (int i = 0; i < n; ++i) c.rowScale[i] = 0.0;
    for (int j = 0; j < n; ++j) {
        double w = std::fabs(c.x[j]) + nominalOf(c.nominal, j);
        for (int i = 0; i < n; ++i) c.rowScale[i] += std::fabs(c.J(i, j)) * w;
    }
    for (int i = 0; i < n; ++i) {
        if (c.iterTrace) {
            char line[120];
            std::snprintf(line, sizeof line, "Residual scale row %d, J_sum=%g", i + 1,
                          c.rowScale[i]);
            printLine(line);
        }
        c.rowScale[i] = kOne / (kOne + c.rowScale[i]);
    }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) c.J(i, j) *= c.rowScale[i];
    multiplyByRowScales(n, c.f, c.rowScale);
    c.s.fnorm = guardedResidualNorm(n, c.f);
}

// Whether R's diagonal (in wa1) has an exact zero; the trace tells which, or
// the ratio of its largest to its smallest magnitude.
bool factorSingular(const Core& c)
{
    bool singular = false;
    double largest = 0.0;
    double smallest = 0.0;
    for (int j = 0; j < c.n; ++j) {
        double a = std::fabs(c.wa1[j]);
        if (c.wa1[j] == 0.0) singular = true;
        if (j == 0 || a > largest) largest = a;
        if (j == 0 || a < smallest) smallest = a;
    }
    if (c.iterTrace) {
        if (singular)
            printLine("Singular");
        else
            printLabelValue("Condition estimate", largest / smallest);
    }
    return singular;
}

Stage factor(Core& c)
{
    scaleRows(c);
    int pivotUnused[1] = {0};
    __cminpack_func__(qrfac)(c.n, c.n, c.fjac, c.ldfjac, 0, pivotUnused, 1, c.wa1, c.wa2, c.wa3);
    // The request is still a start code only for the first Jacobian of a
    // type-3 solve, which is taken as the caller left it, singular or not.
    if (c.req >= 0 && factorSingular(c) && c.s.fnorm != 0.0 && c.s.escK != -1)
        return StageEscape;
    // A regular factor at a moved point that is worse than where the escape
    // began: move back halfway.
    if (c.s.escK != 0 && c.s.escK != -1 && c.s.fnorm > c.s.escRef) {
        c.s.escStep *= 0.5;
        c.x[c.s.escK - 1] -= c.s.escStep;
        c.req = nlEvalBackoffPoint;
        if (c.iterTrace) printLine("Have found non-singular matrix, but larger error");
        return StageReturn;
    }
    return StageAccept;
}

// The next escape point: each variable in turn moved by the escape factor
// times its magnitude (at least 1), the factor changing sign and then growing
// after the last variable, until it passes its limit and the escape gives up
// with x back where it began.
Stage escape(Core& c)
{
    CoreState& s = c.s;
    if (s.escK == 0) {
        s.escRef = s.fnorm;
        s.escFactor = kEscapeFirstFactor;
    } else {
        c.x[s.escK - 1] -= s.escStep;
    }
    ++s.escK;
    if (s.escK > c.n) {
        s.escK = 1;
        s.escFactor = s.escFactor > 0.0 ? -s.escFactor : -kEscapeFactorGrowth * s.escFactor;
        if (std::fabs(s.escFactor) > kEscapeFactorLimit) s.escK = -1;
    }
    if (s.escK >= 1) {
        double xk = c.x[s.escK - 1];
        s.escStep = s.escFactor * (std::fabs(xk) > 1.0 ? std::fabs(xk) : 1.0);
        c.x[s.escK - 1] = xk + s.escStep;
    }
    c.req = nlEvalResidual;
    return StageReturn;
}

Stage backoffEvaluated(Core& c)
{
    ++*c.nfev;
    multiplyByRowScales(c.n, c.f, c.rowScale);
    c.s.fnorm = guardedResidualNorm(c.n, c.f);
    return StageBackoffTest;
}

// Better than where the escape began: keep the factors of the moved point.
// Otherwise halve the move (towards the start while worse), down to a floor
// relative to the variable, below which the escape gives up.
Stage backoffTest(Core& c)
{
    CoreState& s = c.s;
    if (s.fnorm < s.escRef) return StageAccept;
    double xk = c.x[s.escK - 1];
    double b = xk > 1.0 ? xk : 1.0;
    if (std::fabs(s.escStep) >= kBackoffFloor * b) {
        s.escStep *= 0.5;
        if (s.fnorm > s.escRef)
            c.x[s.escK - 1] = xk - s.escStep;
        else
            c.x[s.escK - 1] = xk + s.escStep;
        c.req = nlEvalBackoffPoint;
        return StageReturn;
    }
    s.escK = -1;
    divideByRowScales(c.n, c.f, c.rowScale);
    return StageNewJacobian;
}

// qtf := Q' f, R into r by rows, fjac := Q, and the variable scales.
Stage acceptFactors(Core& c)
{
    const int n = c.n;
    c.s.escK = 0;
    if (c.s.iter == 1) c.s.delta = c.factor;
    for (int i = 0; i < n; ++i) c.qtf[i] = c.f[i];
    for (int j = 0; j < n; ++j) {
        if (c.J(j, j) != 0.0) {
            double sum = 0.0;
            for (int i = j; i < n; ++i) sum += c.J(i, j) * c.qtf[i];
            double t = -sum / c.J(j, j);
            for (int i = j; i < n; ++i) c.qtf[i] += c.J(i, j) * t;
        }
    }
    c.s.sing = 0;
    for (int j = 0; j < n; ++j) {
        int l = j;
        for (int i = 0; i < j; ++i) {
            c.r[l] = c.J(i, j);
            l += n - i - 1;
        }
        c.r[l] = c.wa1[j];
        if (c.wa1[j] == 0.0) c.s.sing = 1;
    }
    __cminpack_func__(qform)(n, n, c.fjac, c.ldfjac, c.wa1);
    for (int j = 0; j < n; ++j) c.diag[j] = kOne / (std::fabs(c.x[j]) + nominalOf(c.nominal, j));
    return StageStep;
}

// ---- Steps ----

// The dogleg step p into wa1 and x + p out for evaluation, x kept in wa3 and
// its residual in wa4. A bounded solve ends instead when its count is used up,
// with x at the unevaluated step.
Stage step(Core& c)
{
    const int n = c.n;
    nlDogleg(n, c.r, c.lr, c.diag, c.qtf, c.s.delta, c.wa1, c.wa2, c.wa3);
    for (int j = 0; j < n; ++j) {
        c.wa1[j] = -c.wa1[j];
        c.wa2[j] = c.x[j] + c.wa1[j];
        c.wa3[j] = c.diag[j] * c.wa1[j];
    }
    c.s.pnorm = guardedNorm2(n, c.wa3);
    if (c.s.iter == 1 && c.s.pnorm < c.s.delta) c.s.delta = c.s.pnorm;
    for (int j = 0; j < n; ++j) {
        c.wa3[j] = c.x[j];
        c.x[j] = c.wa2[j];
        c.wa4[j] = c.f[j];
    }
    if (isBoundedTrial(c.req)) {
        if (--c.req == kBoundedExhausted) {
            c.req = nlDone;
            *c.info = nlInfoConverged;
        }
    } else {
        c.req = nlEvalTrialPoint;
    }
    return StageReturn;
}

// The trial's scaled residual into wa4 and its norm; x back to the point the
// trial came from, the trial point in wa2.
Stage trial(Core& c)
{
    for (int i = 0; i < c.n; ++i) {
        c.wa2[i] = c.wa4[i];
        c.wa4[i] = c.f[i] * c.rowScale[i];
        c.f[i] = c.wa2[i];
        c.wa2[i] = c.x[i];
        c.x[i] = c.wa3[i];
    }
    ++*c.nfev;
    c.s.fnorm1 = guardedNorm2(c.n, c.wa4);
    if (c.iterTrace) printLabelValue("Scaled residual", c.s.fnorm1);
    if (std::isnan(c.s.fnorm1) || c.s.fnorm1 < 0.0) c.s.fnorm1 = giant;
    return StageAssess;
}

// Actual and predicted reductions of the squared residual norm and their
// ratio; the predicted residual R p + qtf is left in wa3.
void measureReduction(Core& c)
{
    CoreState& s = c.s;
    s.actred = -kOne;
    if (s.fnorm1 < s.fnorm) {
        double q = s.fnorm1 / s.fnorm;
        s.actred = kOne - q * q;
    }
    int l = 0;
    for (int i = 0; i < c.n; ++i) {
        double sum = 0.0;
        for (int j = i; j < c.n; ++j) {
            sum += c.r[l] * c.wa1[j];
            ++l;
        }
        c.wa3[i] = c.qtf[i] + sum;
    }
    double t = guardedNorm2(c.n, c.wa3);
    s.prered = 0.0;
    if (t < s.fnorm) {
        double q = t / s.fnorm;
        s.prered = kOne - q * q;
    }
    s.ratio = 0.0;
    if (s.prered > 0.0) s.ratio = s.actred / s.prered;
    if (c.iterTrace && s.prered >= 0.0) {
        printLabelValue("Old Residual", s.fnorm);
        printLabelValue("Predicted relative decrease", kOne - std::sqrt(kOne - s.prered));
        if (s.fnorm1 < giant)
            printLabelValue("Actual relative decrease", kOne - s.fnorm1 / s.fnorm);
        else
            printLine("Failed to evaluate");
    }
}

// MINPACK's step bound update, the step's acceptance and the slow-progress
// counters.
void updateStepBound(Core& c)
{
    CoreState& s = c.s;
    if (s.ratio < kP1) {
        s.ncsuc = 0;
        ++s.ncfail;
        s.delta = kP5 * s.delta;
    } else {
        s.ncfail = 0;
        ++s.ncsuc;
        if (s.ratio >= kP5 || s.ncsuc > 1) {
            double grown = s.pnorm / kP5;
            if (grown > s.delta) s.delta = grown;
        }
        if (std::fabs(s.ratio - kOne) <= kP1) s.delta = s.pnorm / kP5;
    }
    if (s.ratio >= kP0001) {
        for (int j = 0; j < c.n; ++j) {
            c.x[j] = c.wa2[j];
            c.wa2[j] = c.diag[j] * c.x[j];
            c.f[j] = c.wa4[j];
        }
        s.fnorm = s.fnorm1;
        ++s.iter;
    }
    ++s.nslow1;
    if (s.actred >= kP001) s.nslow1 = 0;
    if (s.jeval) ++s.nslow2;
    if (s.actred >= kP1) s.nslow2 = 0;
}

// The outcome after a step: nlInfoIterating to go on, else the end's INFO.
// Later tests overwrite earlier ones; an end for lack of progress counts as
// convergence within the looser tolerance.
int terminationTest(const Core& c)
{
    const CoreState& s = c.s;
    if (s.pnorm <= c.tolB && s.fnorm <= c.tolB) return nlInfoConverged;
    int outcome = nlInfoIterating;
    if (*c.nfev >= c.maxfev) outcome = nlInfoCallLimit;
    double bound = kP1 * (kP1 * s.delta > s.pnorm ? kP1 * s.delta : s.pnorm);
    if (bound <= epsmch) {
        outcome = nlInfoNoImprovement;
        if (c.trace) printLabelValue("Cannot reach precision since step bound is", bound);
    }
    if (s.nslow2 == kSlowJacobianLimit) {
        outcome = nlInfoNotProgressing;
        if (c.trace) printLine("Too many Jacobians due to slow iterations");
    }
    if (s.nslow1 == kSlowStepLimit) {
        outcome = nlInfoStalled;
        if (c.trace) printLine("Too many slow iterations with no progress");
    }
    if (outcome != nlInfoIterating && s.pnorm <= c.tolA && s.fnorm <= c.tolA)
        outcome = nlInfoConverged;
    return outcome;
}

// Broyden's rank-one update of Q and R (MINPACK's formulas); a singular
// updated factor asks for a new Jacobian. Not from a trial that could not be
// evaluated (or was not finite), nor for a zero step, nor when the trial's
// residual grew tenfold or more.
Stage updateFactors(Core& c)
{
    CoreState& s = c.s;
    if (s.fnorm1 < giant && s.pnorm > 0.0 &&
        (s.actred > -kOne || kUpdateResidualGrowth * s.fnorm > s.fnorm1)) {
        for (int j = 0; j < c.n; ++j) {
            double sum = 0.0;
            for (int i = 0; i < c.n; ++i) sum += c.J(i, j) * c.wa4[i];
            c.wa2[j] = (sum - c.wa3[j]) / s.pnorm;
            c.wa1[j] = c.diag[j] * ((c.diag[j] * c.wa1[j]) / s.pnorm);
            if (s.ratio >= kP0001) c.qtf[j] = sum;
        }
        int singular = 0;
        __cminpack_func__(r1updt)(c.n, c.n, c.r, c.lr, c.wa1, c.wa2, c.wa3, &singular);
        s.sing = singular ? 1 : 0;
        if (s.sing) {
            divideByRowScales(c.n, c.f, c.rowScale);
            return StageNewJacobian;
        }
        __cminpack_func__(r1mpyq)(c.n, c.n, c.fjac, c.ldfjac, c.wa2, c.wa3);
        __cminpack_func__(r1mpyq)(1, c.n, c.qtf, 1, c.wa2, c.wa3);
    }
    s.jeval = 0;
    return StageStep;
}

Stage assess(Core& c)
{
    measureReduction(c);
    updateStepBound(c);
    *c.info = terminationTest(c);
    if (*c.info != nlInfoIterating) return StageEnd;
    if (c.s.ncfail == 2) {
        divideByRowScales(c.n, c.f, c.rowScale);
        return StageNewJacobian;
    }
    return updateFactors(c);
}

// ---- End and the diagnostic line search ----

Stage end(Core& c)
{
    if (c.trace && *c.info != nlInfoConverged) {
        c.s.endInfo = *c.info;
        return StageLineSearch;
    }
    if (!c.s.unscaledEnd) divideByRowScales(c.n, c.f, c.rowScale);
    c.req = nlDone;
    return StageReturn;
}

Stage lineSearch(Core& c)
{
    for (int j = 0; j < c.n; ++j) c.wa1[j] *= kProbeFirstFraction;
    printLine("Line search: dx-norm scaled-residua-norm residual (unscaled)");
    const char* direction = "Search direction";
    int count = c.n > 0 ? c.n : 0;
    printMessageLineVector(direction, c.wa1, &count, 16);
    printLine("Use in Quorva: Amat=<copy following lines>; "
              "plotArray(Amat[:,1],Amat[:,2],-1);");
    printLine("If the graph has discontinuities and/or knees this explains the problem.");
    printLine("{");
    *c.nfev = 0;
    return StageSendProbe;
}

Stage sendProbe(Core& c)
{
    for (int j = 0; j < c.n; ++j) {
        c.wa3[j] = c.x[j];
        c.x[j] = c.x[j] + c.wa1[j];
        c.wa4[j] = c.f[j];
    }
    c.req = nlEvalLineSearchPoint;
    return StageReturn;
}

// One row of the probe table: the signed distance, the scaled residual norm
// and the unscaled residual components, a line broken after the 3rd, 8th,
// 13th, ... component. No line outgrows its buffer: the first holds two
// numbers and three components, every later one five components, each number
// after two characters ("{ " or ", "), then at most the closing braces.
constexpr int kLongestNumber = 24;  // "%.16g" of a double is at most 23 characters
constexpr int kProbeLineCapacity = 200;
static_assert(kProbeLineCapacity >= 5 * (2 + kLongestNumber) + sizeof "}}",
              "a probe line with its closing braces fits its buffer");

void printProbeRow(int index, double distance, double norm, const double* f, int n, bool more)
{
    char line[kProbeLineCapacity];
    int pos = std::snprintf(line, sizeof line, "{ %.16g, %.16g",
                            (index % 2 == 1) ? -distance : distance, norm);
    for (int i = 0; i < n; ++i) {
        pos += std::snprintf(line + pos, sizeof line - pos, ", %.16g", f[i]);
        int component = i + 1;
        if (component >= 3 && (component - 3) % 5 == 0) {
            printLine(line);
            pos = 0;
            line[0] = '\0';
        }
    }
    std::snprintf(line + pos, sizeof line - pos, "%s", more ? "}," : "}}");
    printLine(line);
}

// f holds the residual at the probe, wa4 the (scaled) residual at x.
Stage probe(Core& c)
{
    const int n = c.n;
    CoreState& s = c.s;
    for (int i = 0; i < n; ++i) {
        c.wa2[i] = c.wa4[i];
        c.wa4[i] = c.f[i] * c.rowScale[i];
    }
    ++*c.nfev;
    s.fnorm1 = guardedNorm2(n, c.wa4);
    double d = guardedNorm2(n, c.wa1);
    bool more = (s.fnorm1 < kProbeGrowth * s.fnorm || *c.nfev < kLineSearchMinProbes) &&
                *c.nfev < kLineSearchMaxProbes && d < giant;
    if (more)
        for (int j = 0; j < n; ++j) c.wa1[j] *= -kProbeGrowth;
    printProbeRow(*c.nfev, d, s.fnorm1, c.f, n, more);
    for (int i = 0; i < n; ++i) {
        c.f[i] = c.wa2[i];
        c.wa2[i] = c.x[i];
        c.x[i] = c.wa3[i];
    }
    if (more) return StageSendProbe;
    if (!s.unscaledEnd) divideByRowScales(n, c.f, c.rowScale);
    *c.info = s.endInfo;
    c.req = nlDone;
    return StageReturn;
}

Stage run(Stage stage, Core& c)
{
    switch (stage) {
    case StageStart: return start(c);
    case StageNewJacobian: return newJacobian(c);
    case StageNumericStep: return numericStep(c);
    case StageFactor: return factor(c);
    case StageEscape: return escape(c);
    case StageBackoffEvaluated: return backoffEvaluated(c);
    case StageBackoffTest: return backoffTest(c);
    case StageAccept: return acceptFactors(c);
    case StageStep: return step(c);
    case StageTrial: return trial(c);
    case StageAssess: return assess(c);
    case StageEnd: return end(c);
    case StageLineSearch: return lineSearch(c);
    case StageSendProbe: return sendProbe(c);
    case StageProbe: return probe(c);
    case StageReturn: break;
    }
    return StageReturn;
}

}  // namespace

void nlHybridCore(int* request, int mode, int n, double* x, double* f, double* fjac, int ldfjac,
                  double tolA, double tolB, int maxfev, int ml, int mu, const double* nominal,
                  double* diag, double* rowScale, double factor, int* info, int* nfev, int* njev,
                  double* r, int lr, double* qtf, double* wa1, double* wa2, double* wa3,
                  double* wa4, int firstSupplied, double* work, int* iwork)
{
    const bool trace = (logFlags & LogSolverTrace) != 0;
    Core c{*request, kClearedState, mode, n, x, f, fjac, ldfjac, tolA, tolB, maxfev, ml, mu,
           nominal, diag, rowScale, factor, info, nfev, njev, r, lr, qtf, wa1, wa2, wa3, wa4,
           firstSupplied, work, iwork, trace, trace && (logFlags & LogSolverIterates) != 0};
    if (c.req >= 1) {
        loadState(c.s, work, iwork);
        if (!stateUsable(c.s, n, iwork)) {
            c.s = kClearedState;
            c.req = nlStartFresh;
        }
    } else {
        *nfev = 0;
        *njev = 0;
        if (!isRestartCode(c.req))
            for (int i = 0; i < n; ++i) rowScale[i] = 1.0;
    }

    for (Stage stage = dispatch(c); stage != StageReturn;) stage = run(stage, c);

    if (c.req > 0 && c.req != nlEvalLineSearchPoint) *info = nlInfoIterating;
    storeState(c.s, work, iwork);
    *request = c.req;
}

namespace {

// The Gauss-Newton direction R x = qtb by back substitution; a zero diagonal
// element is replaced by a small multiple of the largest element of its
// column (or by epsmch when the column is zero).
void gaussNewtonDirection(int n, const double* r, const double* qtb, double* x)
{
    int jj = n * (n + 1) / 2;  // one past the last element (0-based)
    for (int k = 1; k <= n; ++k) {
        int j = n - k;  // 0-based column
        jj -= k;        // position of r(j, j)
        int l = jj + 1;
        double sum = 0.0;
        for (int i = j + 1; i < n; ++i) {
            sum += r[l] * x[i];
            ++l;
        }
        double temp = r[jj];
        if (temp == 0.0) {
            l = j;
            for (int i = 0; i <= j; ++i) {
                double a = std::fabs(r[l]);
                if (a > temp) temp = a;
                l += n - i - 1;
            }
            temp = epsmch * temp;
            if (temp == 0.0) temp = epsmch;
        }
        x[j] = (qtb[j] - sum) / temp;
    }
}

}  // namespace

void nlDogleg(int n, const double* r, int /*lr*/, const double* diag, const double* qtb,
              double delta, double* x, double* wa1, double* wa2)
{
    gaussNewtonDirection(n, r, qtb, x);
    for (int j = 0; j < n; ++j) {
        wa1[j] = 0.0;
        wa2[j] = diag[j] * x[j];
    }
    double qnorm = guardedNorm2(n, wa2);
    if (qnorm <= delta) return;

    // Scaled gradient direction.
    int l = 0;
    for (int j = 0; j < n; ++j) {
        double temp = qtb[j];
        for (int i = j; i < n; ++i) {
            wa1[i] += r[l] * temp;
            ++l;
        }
        wa1[j] /= diag[j];
    }
    double gnorm = guardedNorm2(n, wa1);
    double sgnorm = 0.0;
    double alpha = delta / qnorm;
    if (gnorm != 0.0) {
        for (int j = 0; j < n; ++j) wa1[j] = wa1[j] / gnorm / diag[j];
        l = 0;
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int i = j; i < n; ++i) {
                sum += r[l] * wa1[i];
                ++l;
            }
            wa2[j] = sum;
        }
        double temp = guardedNorm2(n, wa2);
        sgnorm = gnorm / temp / temp;
        alpha = 0.0;
        if (sgnorm < delta) {
            double bnorm = guardedNorm2(n, qtb);
            temp = bnorm / gnorm * (bnorm / qnorm) * (sgnorm / delta);
            double d1 = sgnorm / delta;
            double d2 = temp - delta / qnorm;
            double d3 = delta / qnorm;
            temp = temp - delta / qnorm * (d1 * d1) +
                   std::sqrt(d2 * d2 + (1.0 - d3 * d3) * (1.0 - d1 * d1));
            alpha = delta / qnorm * (1.0 - d1 * d1) / temp;
        }
    }
    double temp = (1.0 - alpha) * (sgnorm < delta ? sgnorm : delta);
    for (int j = 0; j < n; ++j) x[j] = temp * wa1[j] + alpha * x[j];
}

namespace {

// The finite-difference state kept in the caller's arrays between the calls.
struct Differences {
    double& savedX;  // the moved variable's value (dense)
    double& h;       // its step (dense)
    double& eps;     // the relative step
    int& position;   // column (dense) or group (banded), from 1
    int& phase;      // 0 forward, 1 backward (central differences)
};

// Moves the variable of the current column by h, relative to its magnitude or
// its nominal value, whichever is larger (1 without nominal values).
void perturbColumn(Differences& d, double* x, const double* nominal)
{
    int j = d.position - 1;
    d.savedX = x[j];
    double a = std::fabs(x[j]);
    double base = nominal ? (a > nominal[j] ? a : nominal[j]) : (a > 1.0 ? a : 1.0);
    d.h = d.eps * base;
    if (d.h == 0.0) d.h = d.eps;
    x[j] = d.phase == 1 ? x[j] - d.h : x[j] + d.h;
}

// The column of the evaluated difference point: forward quotients, or in the
// backward phase the mean of both one-sided quotients (the trace reports
// where they disagree). Returns whether the column needs its backward point.
bool formColumn(Differences& d, int n, double* x, const double* f, double* fjac, long ld,
                const double* base, int central, int trace)
{
    int j = d.position - 1;
    x[j] = d.savedX;
    double* column = fjac + j * ld;
    if (d.phase == 0) {
        for (int i = 0; i < n; ++i) column[i] = (f[i] - base[i]) / d.h;
        if (central) d.phase = 1;
        return central != 0;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::fabs(column[i]);
    for (int i = 0; i < n; ++i) {
        double b = -(f[i] - base[i]) / d.h;
        if (trace && std::fabs(b - column[i]) > kQuotientDisagreement * sum) {
            char line[200];
            std::snprintf(line, sizeof line, "Jacobian element(%d,%d)= is %g or %g [sum=%g]",
                          j + 1, i + 1, column[i], b, sum);
            printLine(line);
        }
        column[i] = 0.5 * b + 0.5 * column[i];
    }
    d.phase = 0;
    return false;
}

// Banded Jacobians (MINPACK's grouping): every msum-th variable from the
// group's first is moved at once, their old values kept in wa2.
void perturbGroup(const Differences& d, int n, int msum, double* x, double* wa2)
{
    for (int j = d.position; j <= n; j += msum) {
        double xj = x[j - 1];
        wa2[j - 1] = xj;
        double step = d.eps * std::fabs(xj);
        if (step == 0.0) step = d.eps;
        x[j - 1] = xj + step;
    }
}

// Restores the group's variables and forms their columns within the band.
void formGroup(const Differences& d, int n, int ml, int mu, double* x, const double* f,
               double* fjac, long ld, const double* base, const double* wa2)
{
    const int msum = ml + mu + 1;
    for (int j = d.position; j <= n; j += msum) {
        double xj = wa2[j - 1];
        x[j - 1] = xj;
        double step = d.eps * std::fabs(xj);
        if (step == 0.0) step = d.eps;
        double* column = fjac + (j - 1) * ld;
        for (int i = 1; i <= n; ++i) {
            column[i - 1] = 0.0;
            if (i >= j - mu && i <= j + ml) column[i - 1] = (f[i - 1] - base[i - 1]) / step;
        }
    }
}

}  // namespace

void nlNumericJacobian(int* state, int n, double* x, double* f, double* fjac, int ldfjac, int ml,
                       int mu, const double* nominal, double* wa1, double* wa2,
                       double* savedDoubles, int* savedInts, int central, int trace)
{
    const long ld = ldfjac;
    Differences d{savedDoubles[0], savedDoubles[1], savedDoubles[2], savedInts[0], savedInts[1]};
    const int msum = ml + mu + 1;
    const bool dense = msum >= n;

    if (*state != 1) {
        d.savedX = 0.0;
        d.h = 0.0;
        d.eps = central ? kCentralRelativeStep : std::sqrt(epsmch);
        d.phase = 0;
        for (int i = 0; i < n; ++i) wa1[i] = f[i];
        d.position = 1;
        if (n <= 0) {
            *state = 0;
            return;
        }
    } else {
        if (dense && formColumn(d, n, x, f, fjac, ld, wa1, central, trace)) {
            perturbColumn(d, x, nominal);
            return;
        }
        if (!dense) formGroup(d, n, ml, mu, x, f, fjac, ld, wa1, wa2);
        ++d.position;
        if (d.position > (dense ? n : msum)) {
            for (int i = 0; i < n; ++i) f[i] = wa1[i];
            *state = 0;
            return;
        }
    }

    if (dense)
        perturbColumn(d, x, nominal);
    else
        perturbGroup(d, n, msum, x, wa2);
    *state = 1;
}
