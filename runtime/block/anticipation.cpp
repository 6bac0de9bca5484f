// Fixed-step event anticipation.
//
// The constants below are exact: 1.2 - 1.0 and 1.04 - 1.0 as the double
// arithmetic gives them, and the window bounds just short of one and two
// steps so that the next step's time falls inside the window.
#include "anticipation.h"

#include "core/time_event_registration.h"
#include "modellib/guarded_math.h"
#include "model_binding.h"

constinit double fixedStepSize = 0.0;
constinit double lastEventTime = 0.0;
constinit double anticipationWindowStart = 0.0;
constinit double anticipationWindowEnd = 0.0;
constinit double lastAnticipationTime = 0.0;
constinit double stepAnchorTime = 0.0;
constinit double previousStepTime = 0.0;
constinit double stepRatio = 0.0;
constinit double previousStepRatio = 0.0;
constinit double crossingFraction = 0.0;
constinit double catchUpScale = 0.0;

namespace {

// Marks of the reset at an initial call: no event call seen yet (later than
// every time, so that h is learned only after one), and no earlier call and
// no window (earlier than every time).
constexpr double kNoEventCallYet = 1e30;
constexpr double kNoCallYet = -1e30;

// A straight line through the last two samples is a candidate when it changes
// sign within 2 * kCandidateReach steps; the predicted zeros lead by
// 1.2 - 1.0 (straight line) and 1.04 - 1.0 (quadratic).
constexpr double kCandidateReach = 1.2;
constexpr double kLinearLead = 0.19999999999999996;
constexpr double kQuadraticLead = 0.040000000000000036;

// The catch-up window [t + kWindowOpens h, t + kWindowCloses h).
constexpr double kWindowOpens = 0.9999999999;
constexpr double kWindowCloses = 1.9999999999;

// The predicted fraction of a step until a crossing function changes sign: the
// straight line through the last two samples, refined by a quadratic through
// the last three when the crossing approached zero over the last step.
double crossingCandidate(double z, double p, double p2, double p3, double r1, double r2)
{
    double d = (z - p) / r1;
    double x = -z / d + kLinearLead;
    if (previousStepTime > kNoCallYet && (p > 0 ? p2 > p : p2 < p)) {
        double s = r1 + r2;
        double D = r1 * s * r2;
        double b = (s * s * (p - z) - r1 * r1 * (p2 - z)) / D;
        double a = (r1 * (p2 - z) - s * (p - z)) / D;
        double c = 4 * z * a;
        double f = (p > 0 ? p3 > p2 : p3 < p2) ? 0.4 : 0.7;
        double disc = c > 0 ? b * b - (1 + f) * c : b * b - (1 - f) * c;
        // A NaN discriminant (r2 = 0 after a step inside the catch-up window)
        // fails this test and leaves the straight-line value.
        if (disc >= 0) {
            double sigma = b > 0 ? 1.0 : -1.0;
            double y = 2 * z / (b + sigma * safeSqrt(disc)) + kQuadraticLead;
            if (-0.5 < y && y < 2.5) x = y;
        }
    }
    return x;
}

}  // namespace

void anticipateFixedStepEvents(double t, int initial, int eventPhase, const double* crossings,
                               int m, double* derivatives, int n)
{
    const ModelBinding& model = kxModelBinding;
    const int* marks = model.relationMark;
    double* current = model.currentCrossings;
    double* previous = model.previousCrossings;
    double* second = model.secondPreviousCrossings;
    double* third = model.thirdPreviousCrossings;
    // Never beyond the storage the model gave the histories.
    if (m > model.relationCapacity) m = model.relationCapacity;
    if (m < 0 || !current || !previous || !second || !third || !marks) m = 0;
    const int entries = 2 * m;

    if (initial) {
        fixedStepSize = 0.0;
        lastEventTime = kNoEventCallYet;
        anticipationWindowStart = anticipationWindowEnd = kNoCallYet;
        lastAnticipationTime = kNoCallYet;
        stepAnchorTime = t;
        previousStepTime = t;
        stepRatio = previousStepRatio = crossingFraction = catchUpScale = 1.0;
    }
    if (fixedStepSize == 0 && t > lastEventTime) fixedStepSize = t - lastEventTime;
    if (eventPhase) lastEventTime = t;
    const double h = fixedStepSize;

    if (t > lastAnticipationTime) {
        previousStepTime = lastAnticipationTime;
        previousStepRatio = stepRatio;
        if (h != 0) {
            bool inWindow = anticipationWindowStart <= t && t < anticipationWindowEnd;
            double s = inWindow ? anticipationWindowStart : t;
            stepRatio = (s - stepAnchorTime) / h;
        }
        for (int k = 0; k < entries; ++k) {
            third[k] = second[k];
            second[k] = previous[k];
            previous[k] = current[k];
        }
    }
    for (int k = 0; k < entries; ++k) current[k] = marks[k / 2 + 1] ? crossings[k] : 0.0;

    if (h != 0 && t >= anticipationWindowEnd) {
        crossingFraction = 0;
        double q = (nextTimeEvent - t) / h;
        if (0 < q && q < 2) crossingFraction = q;
        for (int k = 0; k < entries; ++k) {
            const int relation = k / 2 + 1;
            double z = crossings[k];
            double d = (z - previous[k]) / stepRatio;
            // A candidate: the straight line changes sign within 2.4 steps, the
            // relation was evaluated and both its crossing values lie on one side.
            if (!((z + 2 * kCandidateReach * d) * z < 0) || !marks[relation] ||
                !(crossings[2 * (relation - 1)] * crossings[2 * (relation - 1) + 1] > 0))
                continue;
            double x = crossingCandidate(z, previous[k], second[k], third[k], stepRatio,
                                         previousStepRatio);
            if (0 < x && x < 2 && x > crossingFraction) crossingFraction = x;
        }
        if (crossingFraction == 0 || crossingFraction >= 1) {
            catchUpScale = 1.0;
            anticipationWindowStart = anticipationWindowEnd = t;
        } else {
            catchUpScale = 2 - crossingFraction;
            anticipationWindowStart = t + kWindowOpens * h;
            anticipationWindowEnd = t + kWindowCloses * h;
        }
    }

    lastAnticipationTime = t;
    stepAnchorTime = t;
    if (t < anticipationWindowStart) {
        for (int i = 0; i < n; ++i) derivatives[i] *= crossingFraction;
    } else if (t < anticipationWindowEnd) {
        for (int i = 0; i < n; ++i) derivatives[i] *= catchUpScale;
        stepAnchorTime = anticipationWindowStart;
    }
}
