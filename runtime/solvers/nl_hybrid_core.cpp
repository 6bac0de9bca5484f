// Powell's hybrid (dogleg trust-region) iteration in reverse communication.
//
// Residual rows and variables are scaled from the Jacobian and the nominal
// values, a singular Jacobian starts an escape that moves one variable at a
// time, failed evaluations are handled, and every norm is guarded. The QR
// factor, Q and the rank-one updates are MINPACK's.
#include "nl_hybrid_core.h"

#include <cminpack.h>

#include <cmath>
#include <cstdio>

#include "core/block_state.h"
#include "core/console.h"
#include "nonlinear_solver.h"

namespace {

constexpr double kOne = 1.0;
constexpr double kP1 = 0.1;
constexpr double kP5 = 0.5;
constexpr double kP001 = 0.001;
constexpr double kP0001 = 1e-4;
constexpr double kEscapeFirstFactor = 1e-5;
constexpr double kEscapeFactorLimit = 0.2;
constexpr double kBackoffFloor = 1e-14;
constexpr int kSlowJacobianLimit = 10;
constexpr int kSlowStepLimit = 45;
constexpr int kCentralAfterSlow = 5;
constexpr int kLineSearchMinProbes = 10;
// The line search tabulates at least kLineSearchMinProbes points and stops at
// this many in any case (its growth test never fails once the residual norm is
// infinite).
constexpr int kLineSearchMaxProbes = 100;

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
    StageReturn,
};

}  // namespace

void nlHybridCore(int* request, int mode, int n, double* x, double* f, double* fjac, int ldfjac,
                  double tolA, double tolB, int maxfev, int ml, int mu, const double* nominal,
                  double* diag, double* rowScale, double factor, int* info, int* nfev, int* njev,
                  double* r, int lr, double* qtf, double* wa1, double* wa2, double* wa3,
                  double* wa4, int firstSupplied, double* work, int* iwork)
{
    const int trace = (logFlags & LogSolverTrace) != 0;
    const int iterTrace = trace && (logFlags & LogSolverIterates) != 0;
    const long ld = ldfjac;
    auto J = [fjac, ld](int i, int j) -> double& { return fjac[i + j * ld]; };

    int req = *request;
    CoreState s;
    Stage stage;
    if (req >= 1) {
        loadState(s, work, iwork);
        if (!stateUsable(s, n, iwork)) {
            s = kClearedState;
            req = nlStartFresh;
        }
    } else {
        s = kClearedState;
        *nfev = 0;
        *njev = 0;
        if (!(req >= nlRestartFromFactorsAlt && req <= nlRestartFromFactors))
            for (int i = 0; i < n; ++i) rowScale[i] = 1.0;
    }

    switch (req) {
    case 1:
        ++*nfev;
        stage = StageNewJacobian;
        break;
    case 2:
        ++*njev;
        stage = StageFactor;
        break;
    case 3:
        stage = s.numState == 1 ? StageNumericStep : StageStart;
        break;
    case 4:
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
        stage = StageTrial;
        break;
    case 5:
        stage = StageProbe;
        break;
    case 88:
        stage = s.escK >= 1 ? StageBackoffEvaluated : StageStart;
        break;
    case 101:
        req = 1;
        ++*nfev;
        s.fnorm = giant;
        if (s.escK == 0) {
            *info = 5;
            s.unscaledEnd = 1;
            stage = StageEnd;
        } else if (mode == 2) {
            // A numeric Jacobian needs the residual at the point: move on to
            // the next escape point, or give up where the escape began.
            if (s.escK >= 1) {
                stage = StageEscape;
            } else {
                *info = 5;
                s.unscaledEnd = 1;
                stage = StageEnd;
            }
        } else {
            stage = StageNewJacobian;
        }
        break;
    case 102:
        req = 2;
        s.numState = 0;
        stage = StageNumericStep;
        break;
    case 103:
        // A difference point could not be evaluated: end the solve at the
        // point the Jacobian was being formed from (or where an escape began),
        // with its residual.
        req = 3;
        if (iterTrace) printLine("Error for numeric Jacobian");
        if (s.numState == 1) restoreDifferencePoint(n, x, ml, mu, wa2, work + wNumeric, iwork + iNumPosition);
        s.numState = 0;
        for (int i = 0; i < n; ++i) f[i] = wa1[i];
        ++*nfev;
        if (s.escK >= 1) x[s.escK - 1] -= s.escStep;
        s.escK = 0;
        *info = 5;
        s.unscaledEnd = 1;
        stage = StageEnd;
        break;
    case 104:
    case 111: case 112: case 113: case 114: case 115: case 116: case 117: case 118: case 119:
        // A failed trial: back to the point it came from, rejected step.
        req -= nlEvalFailedOffset;
        for (int i = 0; i < n; ++i) {
            wa2[i] = wa4[i];
            wa4[i] = f[i] * rowScale[i];
            f[i] = wa2[i];
            wa2[i] = x[i];
            x[i] = wa3[i];
        }
        if (iterTrace) printLine("Handled error by setting error to max");
        ++*nfev;
        s.fnorm1 = giant;
        stage = StageAssess;
        break;
    case 105:
        // A failed line-search probe ends the search.
        for (int i = 0; i < n; ++i) {
            x[i] = wa3[i];
            f[i] = wa4[i];
        }
        if (!s.unscaledEnd) divideByRowScales(n, f, rowScale);
        *info = s.endInfo;
        req = nlDone;
        stage = StageReturn;
        break;
    case 188:
        if (s.escK >= 1) {
            req = 88;
            ++*nfev;
            s.fnorm = giant;
            stage = StageBackoffTest;
        } else {
            stage = StageStart;
        }
        break;
    default:
        stage = StageStart;
        break;
    }

    for (;;) {
        switch (stage) {
        case StageStart: {
            *nfev = 0;
            *njev = 0;
            *info = 0;
            s.unscaledEnd = 0;
            for (int j = 0; j < n; ++j) wa1[j] = 0.0;
            bool proper = (mode == 1 || mode == 2) && n > 0 && tolA >= 0.0 && maxfev > 0 &&
                          ml >= 0 && mu >= 0 && factor > 0.0 && ldfjac >= n &&
                          static_cast<long>(lr) >= static_cast<long>(n) * (n + 1) / 2;
            if (proper && nominal)
                for (int j = 0; j < n; ++j)
                    if (!(nominal[j] > 0.0)) proper = false;
            if (!proper) {
                s.unscaledEnd = 1;
                stage = StageEnd;
                break;
            }
            s.iter = 1;
            *info = 10;
            s.ncsuc = s.ncfail = s.nslow1 = s.nslow2 = 0;
            // A restart's factors are its first Jacobian: fjac holds Q then.
            s.firstPending = (req >= nlRestartFromFactorsAlt && req <= nlRestartFromFactors) ? 0 : 1;
            if (req >= nlRestartFromFactorsAlt && req <= nlStartWithResidual) {
                *nfev = 1;
                stage = StageNewJacobian;
            } else {
                req = nlEvalResidual;
                stage = StageReturn;
            }
            break;
        }

        case StageNewJacobian:
            s.jeval = 1;
            if (req >= nlRestartFromFactorsAlt && req <= nlRestartFromFactors) {
                multiplyByRowScales(n, f, rowScale);
                s.fnorm = guardedNorm2(n, f);
                for (int j = 0; j < n; ++j) {
                    double sum = 0.0;
                    for (int i = 0; i < n; ++i) sum += J(i, j) * f[i];
                    qtf[j] = sum;
                }
                s.delta = factor;
                req = req == nlRestartFromFactors ? nlEvalResidualJacobian : -10 - req;
                stage = StageStep;
            } else if (mode == 2) {
                if (firstSupplied == 1 && s.firstPending == 1) {
                    s.firstPending = 0;
                    stage = StageFactor;
                } else {
                    s.numState = 0;
                    if (iterTrace) printLine("Compute numeric Jacobian");
                    stage = StageNumericStep;
                }
            } else if (req >= nlStartBoundedLast && req <= nlStartWithJacobian) {
                req = req == nlStartWithJacobian ? nlEvalResidualJacobian : -req - 1;
                ++*njev;
                stage = StageFactor;
            } else {
                req = nlEvalResidualJacobian;
                stage = StageReturn;
            }
            break;

        case StageNumericStep:
            nlNumericJacobian(&s.numState, n, x, f, fjac, ldfjac, ml, mu, nominal, wa1, wa2,
                              work + wNumeric, iwork + iNumPosition,
                              s.nslow2 > kCentralAfterSlow, trace);
            if (s.numState == 1) {
                req = nlEvalDifferencePoint;
                stage = StageReturn;
            } else {
                int msum = ml + mu + 1;
                *nfev += msum < n ? msum : n;
                stage = StageFactor;
            }
            break;

        case StageFactor: {
            for (int i = 0; i < n; ++i) rowScale[i] = 0.0;
            for (int j = 0; j < n; ++j) {
                double w = std::fabs(x[j]) + nominalOf(nominal, j);
                for (int i = 0; i < n; ++i) rowScale[i] += std::fabs(J(i, j)) * w;
            }
            for (int i = 0; i < n; ++i) {
                if (iterTrace) {
                    char line[120];
                    std::snprintf(line, sizeof line, "Residual scale row %d, J_sum=%g", i + 1,
                                  rowScale[i]);
                    printLine(line);
                }
                rowScale[i] = kOne / (kOne + rowScale[i]);
            }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) J(i, j) *= rowScale[i];
            multiplyByRowScales(n, f, rowScale);
            s.fnorm = guardedResidualNorm(n, f);

            int pivotUnused[1] = {0};
            __cminpack_func__(qrfac)(n, n, fjac, ldfjac, 0, pivotUnused, 1, wa1, wa2, wa3);

            if (req >= 0) {
                bool singular = false;
                double largest = 0.0;
                double smallest = 0.0;
                for (int j = 0; j < n; ++j) {
                    double a = std::fabs(wa1[j]);
                    if (wa1[j] == 0.0) singular = true;
                    if (j == 0 || a > largest) largest = a;
                    if (j == 0 || a < smallest) smallest = a;
                }
                if (iterTrace) {
                    if (singular)
                        printLine("Singular");
                    else
                        printLabelValue("Condition estimate", largest / smallest);
                }
                if (singular && s.fnorm != 0.0 && s.escK != -1) {
                    stage = StageEscape;
                    break;
                }
            }
            if (s.escK != 0 && s.escK != -1 && s.fnorm > s.escRef) {
                s.escStep *= 0.5;
                x[s.escK - 1] -= s.escStep;
                req = nlEvalBackoffPoint;
                if (iterTrace) printLine("Have found non-singular matrix, but larger error");
                stage = StageReturn;
                break;
            }
            stage = StageAccept;
            break;
        }

        case StageEscape:
            if (s.escK == 0) {
                s.escRef = s.fnorm;
                s.escFactor = kEscapeFirstFactor;
            } else {
                x[s.escK - 1] -= s.escStep;
            }
            ++s.escK;
            if (s.escK > n) {
                s.escK = 1;
                s.escFactor = s.escFactor > 0.0 ? -s.escFactor : -10.0 * s.escFactor;
                if (std::fabs(s.escFactor) > kEscapeFactorLimit) s.escK = -1;
            }
            if (s.escK >= 1) {
                double xk = x[s.escK - 1];
                s.escStep = s.escFactor * (std::fabs(xk) > 1.0 ? std::fabs(xk) : 1.0);
                x[s.escK - 1] = xk + s.escStep;
            }
            req = nlEvalResidual;
            stage = StageReturn;
            break;

        case StageBackoffEvaluated:
            ++*nfev;
            multiplyByRowScales(n, f, rowScale);
            s.fnorm = guardedResidualNorm(n, f);
            stage = StageBackoffTest;
            break;

        case StageBackoffTest: {
            if (s.fnorm < s.escRef) {
                stage = StageAccept;
                break;
            }
            double xk = x[s.escK - 1];
            double b = xk > 1.0 ? xk : 1.0;
            if (std::fabs(s.escStep) >= kBackoffFloor * b) {
                s.escStep *= 0.5;
                if (s.fnorm > s.escRef)
                    x[s.escK - 1] = xk - s.escStep;
                else
                    x[s.escK - 1] = xk + s.escStep;
                req = nlEvalBackoffPoint;
                stage = StageReturn;
            } else {
                s.escK = -1;
                divideByRowScales(n, f, rowScale);
                stage = StageNewJacobian;
            }
            break;
        }

        case StageAccept: {
            s.escK = 0;
            if (s.iter == 1) s.delta = factor;
            for (int i = 0; i < n; ++i) qtf[i] = f[i];
            for (int j = 0; j < n; ++j) {
                if (J(j, j) != 0.0) {
                    double sum = 0.0;
                    for (int i = j; i < n; ++i) sum += J(i, j) * qtf[i];
                    double t = -sum / J(j, j);
                    for (int i = j; i < n; ++i) qtf[i] += J(i, j) * t;
                }
            }
            s.sing = 0;
            for (int j = 0; j < n; ++j) {
                int l = j;
                for (int i = 0; i < j; ++i) {
                    r[l] = J(i, j);
                    l += n - i - 1;
                }
                r[l] = wa1[j];
                if (wa1[j] == 0.0) s.sing = 1;
            }
            __cminpack_func__(qform)(n, n, fjac, ldfjac, wa1);
            for (int j = 0; j < n; ++j) diag[j] = kOne / (std::fabs(x[j]) + nominalOf(nominal, j));
            stage = StageStep;
            break;
        }

        case StageStep:
            nlDogleg(n, r, lr, diag, qtf, s.delta, wa1, wa2, wa3);
            for (int j = 0; j < n; ++j) {
                wa1[j] = -wa1[j];
                wa2[j] = x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            s.pnorm = guardedNorm2(n, wa3);
            if (s.iter == 1 && s.pnorm < s.delta) s.delta = s.pnorm;
            for (int j = 0; j < n; ++j) {
                wa3[j] = x[j];
                x[j] = wa2[j];
                wa4[j] = f[j];
            }
            if (req >= 10 && req <= 19) {
                --req;
                if (req == 10) {
                    req = nlDone;
                    *info = 1;
                }
            } else {
                req = nlEvalTrialPoint;
            }
            stage = StageReturn;
            break;

        case StageTrial:
            for (int i = 0; i < n; ++i) {
                wa2[i] = wa4[i];
                wa4[i] = f[i] * rowScale[i];
                f[i] = wa2[i];
                wa2[i] = x[i];
                x[i] = wa3[i];
            }
            ++*nfev;
            s.fnorm1 = guardedNorm2(n, wa4);
            if (iterTrace) printLabelValue("Scaled residual", s.fnorm1);
            if (std::isnan(s.fnorm1) || s.fnorm1 < 0.0) s.fnorm1 = giant;
            stage = StageAssess;
            break;

        case StageAssess: {
            s.actred = -kOne;
            if (s.fnorm1 < s.fnorm) {
                double q = s.fnorm1 / s.fnorm;
                s.actred = kOne - q * q;
            }
            int l = 0;
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int j = i; j < n; ++j) {
                    sum += r[l] * wa1[j];
                    ++l;
                }
                wa3[i] = qtf[i] + sum;
            }
            double t = guardedNorm2(n, wa3);
            s.prered = 0.0;
            if (t < s.fnorm) {
                double q = t / s.fnorm;
                s.prered = kOne - q * q;
            }
            s.ratio = 0.0;
            if (s.prered > 0.0) s.ratio = s.actred / s.prered;
            if (iterTrace && s.prered >= 0.0) {
                printLabelValue("Old Residual", s.fnorm);
                printLabelValue("Predicted relative decrease", kOne - std::sqrt(kOne - s.prered));
                if (s.fnorm1 < giant)
                    printLabelValue("Actual relative decrease", kOne - s.fnorm1 / s.fnorm);
                else
                    printLine("Failed to evaluate");
            }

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
                for (int j = 0; j < n; ++j) {
                    x[j] = wa2[j];
                    wa2[j] = diag[j] * x[j];
                    f[j] = wa4[j];
                }
                s.fnorm = s.fnorm1;
                ++s.iter;
            }

            ++s.nslow1;
            if (s.actred >= kP001) s.nslow1 = 0;
            if (s.jeval) ++s.nslow2;
            if (s.actred >= kP1) s.nslow2 = 0;

            if (s.pnorm <= tolB && s.fnorm <= tolB) {
                *info = 1;
                stage = StageEnd;
                break;
            }
            int outcome = 10;
            if (*nfev >= maxfev) outcome = 2;
            double bound = kP1 * (kP1 * s.delta > s.pnorm ? kP1 * s.delta : s.pnorm);
            if (bound <= epsmch) {
                outcome = 3;
                if (trace) printLabelValue("Cannot reach precision since step bound is", bound);
            }
            if (s.nslow2 == kSlowJacobianLimit) {
                outcome = 4;
                if (trace) printLine("Too many Jacobians due to slow iterations");
            }
            if (s.nslow1 == kSlowStepLimit) {
                outcome = 5;
                if (trace) printLine("Too many slow iterations with no progress");
            }
            if (outcome >= 2 && outcome <= 5 && s.pnorm <= tolA && s.fnorm <= tolA) outcome = 1;
            *info = outcome;
            if (outcome >= 1 && outcome <= 5) {
                stage = StageEnd;
                break;
            }
            if (s.ncfail == 2) {
                divideByRowScales(n, f, rowScale);
                stage = StageNewJacobian;
                break;
            }
            // Broyden update of the factorisation; not from a trial that could
            // not be evaluated (or was not finite), nor for a zero step.
            if (s.fnorm1 < giant && s.pnorm > 0.0 &&
                (s.actred > -kOne || 10.0 * s.fnorm > s.fnorm1)) {
                for (int j = 0; j < n; ++j) {
                    double sum = 0.0;
                    for (int i = 0; i < n; ++i) sum += J(i, j) * wa4[i];
                    wa2[j] = (sum - wa3[j]) / s.pnorm;
                    wa1[j] = diag[j] * ((diag[j] * wa1[j]) / s.pnorm);
                    if (s.ratio >= kP0001) qtf[j] = sum;
                }
                int singular = 0;
                __cminpack_func__(r1updt)(n, n, r, lr, wa1, wa2, wa3, &singular);
                s.sing = singular ? 1 : 0;
                if (s.sing) {
                    divideByRowScales(n, f, rowScale);
                    stage = StageNewJacobian;
                    break;
                }
                __cminpack_func__(r1mpyq)(n, n, fjac, ldfjac, wa2, wa3);
                __cminpack_func__(r1mpyq)(1, n, qtf, 1, wa2, wa3);
            }
            s.jeval = 0;
            stage = StageStep;
            break;
        }

        case StageEnd:
            if (trace && *info != 1) {
                s.endInfo = *info;
                stage = StageLineSearch;
            } else {
                if (!s.unscaledEnd) divideByRowScales(n, f, rowScale);
                req = nlDone;
                stage = StageReturn;
            }
            break;

        case StageLineSearch: {
            for (int j = 0; j < n; ++j) wa1[j] *= 0.001;
            printLine("Line search: dx-norm scaled-residua-norm residual (unscaled)");
            const char* direction = "Search direction";
            int count = n > 0 ? n : 0;
            printMessageLineVector(direction, wa1, &count, 16);
            printLine("Use in Quorva: Amat=<copy following lines>; "
                      "plotArray(Amat[:,1],Amat[:,2],-1);");
            printLine("If the graph has discontinuities and/or knees this explains the problem.");
            printLine("{");
            *nfev = 0;
            stage = StageSendProbe;
            break;
        }

        case StageSendProbe:
            for (int j = 0; j < n; ++j) {
                wa3[j] = x[j];
                x[j] = x[j] + wa1[j];
                wa4[j] = f[j];
            }
            req = nlEvalLineSearchPoint;
            stage = StageReturn;
            break;

        case StageProbe: {
            // f holds the residual at the probe; wa4 the residual (scaled) at x.
            for (int i = 0; i < n; ++i) {
                wa2[i] = wa4[i];
                wa4[i] = f[i] * rowScale[i];
            }
            ++*nfev;
            s.fnorm1 = guardedNorm2(n, wa4);
            double d = guardedNorm2(n, wa1);
            bool more = (s.fnorm1 < 1.1 * s.fnorm || *nfev < kLineSearchMinProbes) &&
                        *nfev < kLineSearchMaxProbes && d < giant;
            if (more)
                for (int j = 0; j < n; ++j) wa1[j] *= -1.1;
            char line[200];
            int pos = std::snprintf(line, sizeof line, "{ %.16g, %.16g",
                                    (*nfev % 2 == 1) ? -d : d, s.fnorm1);
            for (int i = 0; i < n; ++i) {
                if (pos < 0 || pos >= static_cast<int>(sizeof line)) pos = 0;
                int k = std::snprintf(line + pos, sizeof line - pos, ", %.16g", f[i]);
                pos += k > 0 ? k : 0;
                int component = i + 1;
                if (component >= 3 && (component - 3) % 5 == 0) {
                    printLine(line);
                    pos = 0;
                    line[0] = '\0';
                }
            }
            if (pos < 0 || pos >= static_cast<int>(sizeof line) - 3) pos = 0;
            std::snprintf(line + pos, sizeof line - pos, "%s", more ? "}," : "}}");
            printLine(line);
            for (int i = 0; i < n; ++i) {
                f[i] = wa2[i];
                wa2[i] = x[i];
                x[i] = wa3[i];
            }
            if (more) {
                stage = StageSendProbe;
            } else {
                if (!s.unscaledEnd) divideByRowScales(n, f, rowScale);
                *info = s.endInfo;
                req = nlDone;
                stage = StageReturn;
            }
            break;
        }

        case StageReturn:
            if (req > 0 && req != nlEvalLineSearchPoint) *info = 10;
            storeState(s, work, iwork);
            *request = req;
            return;
        }
    }
}

void nlDogleg(int n, const double* r, int /*lr*/, const double* diag, const double* qtb,
              double delta, double* x, double* wa1, double* wa2)
{
    // Gauss-Newton direction by back substitution (a zero diagonal element is
    // replaced by a small multiple of the largest element of its column).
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

void nlNumericJacobian(int* state, int n, double* x, double* f, double* fjac, int ldfjac, int ml,
                       int mu, const double* nominal, double* wa1, double* wa2,
                       double* savedDoubles, int* savedInts, int central, int trace)
{
    const long ld = ldfjac;
    double& savedX = savedDoubles[0];
    double& h = savedDoubles[1];
    double& eps = savedDoubles[2];
    int& position = savedInts[0];  // column (dense) or group (banded), from 1
    int& phase = savedInts[1];     // 0 forward, 1 backward
    const int msum = ml + mu + 1;

    if (*state != 1) {
        savedX = 0.0;
        h = 0.0;
        eps = central ? 1e-6 : std::sqrt(epsmch);
        phase = 0;
        for (int i = 0; i < n; ++i) wa1[i] = f[i];
        position = 1;
        if (n <= 0) {
            *state = 0;
            return;
        }
    } else if (msum >= n) {
        int j = position - 1;
        x[j] = savedX;
        double* column = fjac + j * ld;
        if (phase == 0) {
            for (int i = 0; i < n; ++i) column[i] = (f[i] - wa1[i]) / h;
            if (central) {
                phase = 1;
                goto perturbDense;
            }
        } else {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += std::fabs(column[i]);
            for (int i = 0; i < n; ++i) {
                double b = -(f[i] - wa1[i]) / h;
                if (trace && std::fabs(b - column[i]) > 0.001 * sum) {
                    char line[200];
                    std::snprintf(line, sizeof line, "Jacobian element(%d,%d)= is %g or %g [sum=%g]",
                                  j + 1, i + 1, column[i], b, sum);
                    printLine(line);
                }
                column[i] = 0.5 * b + 0.5 * column[i];
            }
            phase = 0;
        }
        ++position;
        if (position > n) {
            for (int i = 0; i < n; ++i) f[i] = wa1[i];
            *state = 0;
            return;
        }
    } else {
        // Banded: restore the group and form its columns.
        for (int j = position; j <= n; j += msum) {
            double xj = wa2[j - 1];
            x[j - 1] = xj;
            double step = eps * std::fabs(xj);
            if (step == 0.0) step = eps;
            double* column = fjac + (j - 1) * ld;
            for (int i = 1; i <= n; ++i) {
                column[i - 1] = 0.0;
                if (i >= j - mu && i <= j + ml) column[i - 1] = (f[i - 1] - wa1[i - 1]) / step;
            }
        }
        ++position;
        if (position > msum) {
            for (int i = 0; i < n; ++i) f[i] = wa1[i];
            *state = 0;
            return;
        }
    }

    if (msum < n) {
        for (int j = position; j <= n; j += msum) {
            double xj = x[j - 1];
            wa2[j - 1] = xj;
            double step = eps * std::fabs(xj);
            if (step == 0.0) step = eps;
            x[j - 1] = xj + step;
        }
        *state = 1;
        return;
    }

perturbDense: {
    int j = position - 1;
    savedX = x[j];
    double a = std::fabs(x[j]);
    double base = nominal ? (a > nominal[j] ? a : nominal[j]) : (a > 1.0 ? a : 1.0);
    h = eps * base;
    if (h == 0.0) h = eps;
    x[j] = phase == 1 ? x[j] - h : x[j] + h;
    *state = 1;
}
}
