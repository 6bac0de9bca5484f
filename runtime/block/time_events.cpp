// Time events and sample triggers.
#include "time_events.h"

#include <cmath>

#include "anticipation.h"
#include "core/block_state.h"
#include "core/console.h"
#include "model_binding.h"

namespace {

// A sample fires within this tolerance (relative to |t| + timeScale).
constexpr double kSampleTolerance = 1e-7;

// The model's sample counts from entry k to entry k + extra; a trigger index
// outside the model's storage is a model error.
double* sampleCountsFor(int k, int extra)
{
    const ModelBinding& model = kxModelBinding;
    if (!model.sampleCounts || k < 0 || k + extra >= model.sampleCapacity)
        errorTrap("Sample trigger index out of range.");
    return model.sampleCounts + k;
}

double sampleTolerance(double t) { return (std::fabs(t) + timeScale) * kSampleTolerance; }

// Places a trigger's count at the current time and widens the tolerances to
// the trigger's start.
void initialiseCount(double* count, double t, double start, double interval)
{
    double a = std::fabs(start);
    if (a > timeScale) timeScale = a;
    *count = intervalsUntil(t > start ? t : start, start, interval);
}

// The next sample of a count; a count that fell more than two fixed steps
// behind is first brought up to the current time.
double nextSample(double* count, double t, double tol, double start, double interval)
{
    double next = start + interval * *count;
    if (t - tol - 2.0 * fixedStepSize > next) {
        *count = intervalsUntil(t - tol, start, interval);
        next = start + interval * *count;
    }
    return next;
}

}  // namespace

double intervalsUntil(double a, double b, double c) { return std::ceil((a - b) / c); }

int sampleTrigger(double t, double start, double interval, int k, int initialising, int active)
{
    int fired = 0;
    double* count = sampleCountsFor(k, 0);
    if (initialising) initialiseCount(count, t, start, interval);
    if (active) {
        double tol = sampleTolerance(t);
        double next = nextSample(count, t, tol, start, interval);
        if (t + tol >= next) {
            *count += 1.0;
            next = start + interval * *count;
            fired = 1;
        }
        registerTimeEvent(next);
    }
    return fired;
}

int sampleTriggerWithPre(double t, double start, double interval, int k, int initialising,
                         int active)
{
    if (initialising == 2) return 0;
    int fired = 0;
    double* count = sampleCountsFor(k, 1);
    if (initialising) initialiseCount(count, t, start, interval);
    if (active) {
        double tol = sampleTolerance(t);
        double next = nextSample(count, t, tol, start, interval);
        count[1] = count[0];
        if (t + tol >= next) {
            count[1] += 1.0;
            next = start + interval * count[1];
            fired = 1;
        }
        registerTimeEvent(next);
    }
    return fired;
}
