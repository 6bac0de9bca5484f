// Variable-step integration with SUNDIALS CVODE: BDF, dense direct linear
// solver, root finding on the block's zero crossings.
//
// CVODE runs in one-step mode, so every accepted step is a major step of the
// block. Integrator stages and root-finding probes are minor steps. Known
// instants (input steps, the block's next time event, the stop time) are
// reached exactly through CVODE's stop time. A located crossing becomes a
// major step at the right-hand side of CVODE's final bracket, where the sign
// has already changed. After a solver-reset request, or when the block
// rewrote its states, CVODE is re-initialised at the current state.
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "simulation.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Limits of a run.
// Major steps allowed at one instant (events that follow each other without
// time advancing) before the run is declared stuck.
constexpr int kMaxStepsAtOneInstant = 100;
// CVODE's own bound on internal steps towards one output time; in one-step
// mode it is never reached, but its default (500) would be.
constexpr long kCvodeMaxStepsPerCall = 100000;
// A time event farther away than this is no time event (the block reports
// 1e37 - t when none is pending).
constexpr double kNoTimeEvent = 1e36;
// A recovered time event within this many rounding units of the one known
// exactly is the same event.
constexpr double kSameTimeEventUlps = 8;
// A zero found on the right-hand side of a root bracket is pushed to the
// right by max(1, |t|) * 2^k for k = kFirstPushExponent and up, at most
// kMaxPushes times, but never past the step CVODE has taken.
constexpr int kFirstPushExponent = -52;
constexpr int kMaxPushes = 30;
// One line of the call trace.
constexpr int kTraceLength = 200;

struct Integration {
    SimulatedSystem* system = nullptr;
    int blockStates = 0;
    bool blockFailed = false;
    double failTime = 0.0;
    std::string solverMessage;
};

int derivatives(sunrealtype t, N_Vector y, N_Vector ydot, void* data)
{
    auto* run = static_cast<Integration*>(data);
    double* dx = N_VGetArrayPointer(ydot);
    if (run->blockStates == 0) {
        dx[0] = 0.0;
        return 0;
    }
    if (!run->system->minorDerivatives(t, N_VGetArrayPointer(y), dx)) {
        run->blockFailed = true;
        run->failTime = t;
        return -1;
    }
    return 0;
}

int crossings(sunrealtype t, N_Vector y, sunrealtype* z, void* data)
{
    auto* run = static_cast<Integration*>(data);
    if (!run->system->minorCrossings(t, N_VGetArrayPointer(y), z)) {
        run->blockFailed = true;
        run->failTime = t;
        return -1;
    }
    return 0;
}

void solverError(int code, const char* module, const char* function, char* message, void* data)
{
    if (code > 0) return;  // warnings
    auto* run = static_cast<Integration*>(data);
    std::string text = std::string(module ? module : "CVODE") + " " + (function ? function : "") +
                       ": " + (message ? message : "");
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    run->solverMessage = text;
}

// True when est - at is exact in floating point, so that at + (est - at)
// gives est back (Sterbenz).
bool differenceIsExact(double at, double est)
{
    if (at == 0.0) return true;
    if ((at > 0) != (est > 0)) return false;
    double a = std::fabs(at), e = std::fabs(est);
    return e / 2 <= a && a <= 2 * e;
}

// CVODE's objects, released in every path.
struct Cvode {
    SUNContext context = nullptr;
    N_Vector y = nullptr;
    N_Vector interpolated = nullptr;
    SUNMatrix matrix = nullptr;
    SUNLinearSolver linearSolver = nullptr;
    void* memory = nullptr;

    ~Cvode()
    {
        if (memory) CVodeFree(&memory);
        if (linearSolver) SUNLinSolFree(linearSolver);
        if (matrix) SUNMatDestroy(matrix);
        if (interpolated) N_VDestroy(interpolated);
        if (y) N_VDestroy(y);
        if (context) SUNContext_Free(&context);
    }
};

// The block's next time event, as exactly as it can be recovered.
struct TimeEvent {
    double time = kInfinity;
    bool exact = true;
};

void updateTimeEvent(const SimulatedSystem& system, double t, TimeEvent& event)
{
    double distance = 0.0, at = 0.0;
    if (!system.pendingTimeEvent(distance, at) || !(distance > 0) || !(distance < kNoTimeEvent)) {
        event = {};
        return;
    }
    double est = at + distance;
    bool exact = differenceIsExact(at, est);
    // The same event seen again from a later step: keep the value known
    // exactly.
    if (!exact && event.exact && event.time > t && std::isfinite(event.time) &&
        std::fabs(est - event.time) <=
            kSameTimeEventUlps * std::fabs(est) * std::numeric_limits<double>::epsilon())
        return;
    event = {est, exact};
}

bool blockStatesDiffer(const std::vector<double>& a, const std::vector<double>& b, int n)
{
    return n > 0 && std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(n)) != 0;
}

// Everything one run keeps from step to step.
struct Run {
    SimulatedSystem& system;
    const Options& options;
    const InputSchedule& schedule;
    ResultsWriter& out;
    RunFailure& failure;

    Integration callbacks;  // what CVODE's callbacks see
    Cvode cv;
    void* mem = nullptr;    // cv.memory
    double* y = nullptr;    // CVODE's state vector
    TimeGrid grid{};
    int n = 1;              // CVODE's states: the block's, or one dummy
    int nz = 0;             // zero crossings
    double t = 0.0;         // the last major step
    std::vector<double> x;  // the states at t
    std::vector<double> entered, before, z, z2;
    std::vector<int> found;
    long nextRow = 1;       // index of the next grid row
    TimeEvent timeEvent;
    bool fresh = true;      // CVODE has just been (re)initialised at t
    double lastTime = 0.0;
    int stepsAtInstant = 0;

    Run(SimulatedSystem& s, const Options& o, const InputSchedule& u, ResultsWriter& w, RunFailure& f)
        : system(s), options(o), schedule(u), out(w), failure(f)
    {
    }
};

// What one call of CVODE gave.
struct Step {
    int flag = 0;
    double t = 0.0;
    bool jumped = false;  // the stop was reached without a step
};

bool blockFailure(Run& r, double at)
{
    r.failure.message = r.system.errorStatus() ? r.system.errorStatus() : "the block failed";
    r.failure.time = at;
    return false;
}

bool solverFailure(Run& r, const char* what, double at)
{
    const std::string& said = r.callbacks.solverMessage;
    r.failure.message = std::string("integrator failed: ") + (said.empty() ? what : said.c_str());
    r.failure.time = at;
    return false;
}

bool runFailure(Run& r, const char* message, double at)
{
    r.failure = {message, at};
    return false;
}

[[gnu::format(printf, 2, 3)]] void trace(const Run& r, const char* format, ...)
{
    char text[kTraceLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    r.system.trace(text);
}

// CVODE created and set up for the block's states and crossings.
bool createCvode(Run& r)
{
    const Options& o = r.options;
    Cvode& cv = r.cv;
    if (SUNContext_Create(nullptr, &cv.context) != 0) return solverFailure(r, "no context", r.t);
    cv.y = N_VNew_Serial(r.n, cv.context);
    cv.interpolated = N_VNew_Serial(r.n, cv.context);
    cv.matrix = SUNDenseMatrix(r.n, r.n, cv.context);
    cv.memory = CVodeCreate(CV_BDF, cv.context);
    if (!cv.y || !cv.interpolated || !cv.matrix || !cv.memory)
        return solverFailure(r, "out of memory", r.t);
    cv.linearSolver = SUNLinSol_Dense(cv.y, cv.matrix, cv.context);
    if (!cv.linearSolver) return solverFailure(r, "out of memory", r.t);
    r.y = N_VGetArrayPointer(cv.y);
    std::copy(r.x.begin(), r.x.end(), r.y);
    void* mem = r.mem = cv.memory;
    CVodeSetErrHandlerFn(mem, solverError, &r.callbacks);
    if (CVodeInit(mem, derivatives, r.t, cv.y) != CV_SUCCESS ||
        CVodeSStolerances(mem, o.relativeTolerance, o.absoluteTolerance) != CV_SUCCESS ||
        CVodeSetLinearSolver(mem, cv.linearSolver, cv.matrix) != CV_SUCCESS ||
        CVodeSetUserData(mem, &r.callbacks) != CV_SUCCESS ||
        (r.nz > 0 && CVodeRootInit(mem, r.nz, crossings) != CV_SUCCESS) ||
        CVodeSetMaxNumSteps(mem, kCvodeMaxStepsPerCall) != CV_SUCCESS ||
        CVodeSetMaxHnilWarns(mem, -1) != CV_SUCCESS ||
        (o.stepSize > 0 && CVodeSetMaxStep(mem, o.stepSize) != CV_SUCCESS))
        return solverFailure(r, "cannot set up CVODE", r.t);
    if (r.nz > 0) CVodeSetNoInactiveRootWarn(mem);
    return true;
}

// The output grid, the block started with its first major step and row,
// and CVODE ready at the start time.
bool setUp(Run& r)
{
    const Options& o = r.options;
    // The command line has set the interval and refused a grid too large.
    if (!makeTimeGrid(o.startTime, o.outputInterval, o.stopTime, kMaxOutputTimes, r.grid))
        return runFailure(r, "too many output times: choose a larger output interval", o.startTime);

    const SolverIndicators indicators{1, 0, "cvode"};
    r.callbacks.system = &r.system;
    r.t = o.startTime;
    if (!r.system.start(r.t, indicators)) return blockFailure(r, r.t);
    r.system.setInputs(inputsAt(r.schedule, r.t));

    r.callbacks.blockStates = r.system.numStates();
    r.n = std::max(r.callbacks.blockStates, 1);
    r.nz = r.system.numCrossings();
    r.x.assign(static_cast<std::size_t>(r.n), 0.0);
    r.z.assign(static_cast<std::size_t>(r.nz), 0.0);
    r.z2 = r.z;
    r.found.assign(static_cast<std::size_t>(r.nz), 0);
    bool reset = false;  // CVODE starts afresh in any case
    if (!r.system.majorStep(r.t, r.x.data(), true, reset)) return blockFailure(r, r.t);
    writeRow(r.out, r.t, r.system);

    if (!createCvode(r)) return false;
    updateTimeEvent(r.system, r.t, r.timeEvent);
    r.lastTime = r.t;
    return true;
}

bool reinitialise(Run& r, double at)
{
    std::copy(r.x.begin(), r.x.end(), r.y);
    if (CVodeReInit(r.mem, at, r.cv.y) != CV_SUCCESS) return false;
    trace(r, "reinit t=%.17g", at);
    r.fresh = true;
    return true;
}

// The next instant the integration must stop at: the stop time, the next
// input step or the block's next time event.
double nextStop(const Run& r, double tInput)
{
    double tStop = std::min(r.options.stopTime, tInput);
    const TimeEvent& event = r.timeEvent;
    if (event.time > r.t && event.time < tStop) {
        // An event time recovered inexactly is approached through a
        // midpoint, from where its distance is exact.
        tStop = event.exact ? event.time : r.t + (event.time - r.t) / 2;
    }
    return tStop;
}

// One step of CVODE towards tStop, or the stop reached unchanged when it is
// too close to step to.
bool advance(Run& r, double tStop, Step& step)
{
    double tCurrent = r.t;
    CVodeGetCurrentTime(r.mem, &tCurrent);
    if (!r.fresh && tStop < tCurrent && !reinitialise(r, r.t))
        return solverFailure(r, "re-initialisation", r.t);
    if (CVodeSetStopTime(r.mem, tStop) != CV_SUCCESS) return solverFailure(r, "stop time", r.t);

    step.t = r.t;
    step.jumped = false;
    // On its first step CVODE checks the stop time through the product of
    // two distances from t; near t = 0 that product underflows and the check
    // fails. Such a stop is too close to step to as well.
    const double gap = tStop - r.t;
    step.flag = r.fresh && !(gap * gap > 0) ? CV_TOO_CLOSE
                                            : CVode(r.mem, tStop, r.cv.y, &step.t, CV_ONE_STEP);
    if (step.flag == CV_TOO_CLOSE) {
        // The stop lies closer than CVODE can step: reach it unchanged.
        r.callbacks.solverMessage.clear();
        std::copy(r.x.begin(), r.x.end(), r.y);
        step.t = tStop;
        step.flag = CV_TSTOP_RETURN;
        step.jumped = true;
    }
    if (step.flag < 0) {
        if (r.callbacks.blockFailed) return blockFailure(r, r.callbacks.failTime);
        return solverFailure(r, "CVODE failed", r.t);
    }
    r.fresh = false;
    return true;
}

bool zeroOnFoundCrossing(const Run& r, const std::vector<double>& values)
{
    for (int i = 0; i < r.nz; ++i)
        if (r.found[static_cast<std::size_t>(i)] && values[static_cast<std::size_t>(i)] == 0.0)
            return true;
    return false;
}

// At a root the crossings found must have changed sign strictly; a zero on
// the bracket's right-hand side is pushed further right, within the step
// taken. Moves r.t and r.x, and tells whether it did.
bool pushRoot(Run& r, bool& pushed)
{
    pushed = false;
    CVodeGetRootInfo(r.mem, r.found.data());
    if (!r.system.minorCrossings(r.t, r.x.data(), r.z.data())) return blockFailure(r, r.t);
    double tCurrent = r.t;
    CVodeGetCurrentTime(r.mem, &tCurrent);
    for (int k = 0; k < kMaxPushes && zeroOnFoundCrossing(r, r.z); ++k) {
        const double t2 = r.t + std::ldexp(std::max(1.0, std::fabs(r.t)), k + kFirstPushExponent);
        if (!(t2 <= tCurrent)) break;
        if (CVodeGetDky(r.mem, t2, 0, r.cv.interpolated) != CV_SUCCESS) break;
        const double* x2 = N_VGetArrayPointer(r.cv.interpolated);
        if (!r.system.minorCrossings(t2, x2, r.z2.data())) return blockFailure(r, t2);
        if (!zeroOnFoundCrossing(r, r.z2)) {
            trace(r, "push t=%.17g to t=%.17g", r.t, t2);
            r.t = t2;
            std::copy(x2, x2 + r.n, r.x.begin());
            r.z = r.z2;
            pushed = true;
        }
    }
    return true;
}

// The rows of the output times passed in the step just taken, from CVODE's
// interpolant. One long step can pass millions of them, so a stop signal or a
// failed write ends the run after the row in hand, at its time, rather than
// after the step's last row.
bool writeGridRows(Run& r, bool jumped)
{
    while (r.nextRow <= r.grid.count && gridTime(r.grid, r.nextRow) < r.t) {
        const double tg = gridTime(r.grid, r.nextRow);
        // A stop reached without a step keeps the states; CVODE has no
        // interpolant then.
        const double* xg = r.x.data();
        if (!jumped) {
            if (CVodeGetDky(r.mem, tg, 0, r.cv.interpolated) != CV_SUCCESS)
                return solverFailure(r, "interpolation", tg);
            xg = N_VGetArrayPointer(r.cv.interpolated);
        }
        if (!r.system.minorOutputs(tg, xg)) return blockFailure(r, tg);
        writeRow(r.out, tg, r.system);
        ++r.nextRow;
        if (stopRequested(tg, r.out, r.failure)) return false;
    }
    return true;
}

void traceEvents(const Run& r, bool root, bool atTimeEvent, bool inputEvent)
{
    if (root) {
        for (int i = 0; i < r.nz; ++i) {
            const int direction = r.found[static_cast<std::size_t>(i)];
            if (!direction) continue;
            trace(r, "event t=%.17g crossing=%d direction=%+d value=%.17g", r.t, i, direction,
                  r.z[static_cast<std::size_t>(i)]);
        }
    }
    if (atTimeEvent) trace(r, "event t=%.17g time", r.t);
    if (inputEvent) trace(r, "event t=%.17g input", r.t);
}

bool gridRowDue(const Run& r) { return r.nextRow <= r.grid.count && gridTime(r.grid, r.nextRow) == r.t; }

// The major step at r.t with the rows it gives: at an event (or a step that
// turned out to change the block's discrete state) the row before and the
// row after; otherwise a row when the grid has one here.
bool majorStepWithRows(Run& r, bool event, bool inputEvent, bool haveBefore, bool& reset,
                       bool& statesChanged)
{
    // The row before an event: the outputs of a minor step at its time.
    if (event) {
        if (!r.system.rowBefore(r.t, r.x.data(), true, r.before, haveBefore))
            return blockFailure(r, r.t);
        writeValues(r.out, r.t, r.before);
    }
    if (inputEvent) r.system.setInputs(inputsAt(r.schedule, r.t));

    r.entered = r.x;
    if (!r.system.majorStep(r.t, r.x.data(), true, reset)) return blockFailure(r, r.t);
    statesChanged = blockStatesDiffer(r.entered, r.x, r.callbacks.blockStates);
    if (reset) trace(r, "reset t=%.17g", r.t);
    if (event || reset) {
        if (!event && haveBefore) writeValues(r.out, r.t, r.before);
        writeRow(r.out, r.t, r.system);
        if (gridRowDue(r)) ++r.nextRow;
    } else if (gridRowDue(r)) {
        writeRow(r.out, r.t, r.system);
        ++r.nextRow;
    }
    return true;
}

// False once too many major steps came at one instant.
bool timeAdvances(Run& r)
{
    if (r.t == r.lastTime) {
        if (++r.stepsAtInstant > kMaxStepsAtOneInstant)
            return runFailure(r, "the simulation cannot advance: too many events at one instant", r.t);
    } else {
        r.lastTime = r.t;
        r.stepsAtInstant = 0;
    }
    return true;
}

}  // namespace

bool runVariableStep(SimulatedSystem& system, const Options& o, const InputSchedule& schedule,
                     ResultsWriter& out, RunFailure& failure)
{
    Run r(system, o, schedule, out, failure);
    if (!setUp(r)) return false;

    long made = 0;
    while (r.t < o.stopTime) {
        if (stopRequested(r.t, r.out, failure)) return false;
        if (++made > o.maxSteps) return runFailure(r, "more major steps than --max-steps allows", r.t);
        const double tInput = nextInputTime(schedule, r.t);
        Step step;
        if (!advance(r, nextStop(r, tInput), step)) return false;
        const bool root = step.flag == CV_ROOT_RETURN;
        const bool atTimeEvent = step.t == r.timeEvent.time;
        const bool inputEvent = step.t == tInput;
        const bool event = root || atTimeEvent || inputEvent;

        // A step that turns out to change the block's discrete state gets a
        // row before it when the last minor call (CVODE's crossing check at
        // the step's end) still describes it.
        bool haveBefore = false;
        if (!event && !system.rowBefore(step.t, r.y, false, r.before, haveBefore))
            return blockFailure(r, step.t);

        r.t = step.t;
        std::copy(r.y, r.y + r.n, r.x.begin());
        bool pushed = false;
        if (root && !pushRoot(r, pushed)) return false;
        if (!writeGridRows(r, step.jumped)) return false;
        traceEvents(r, root, atTimeEvent, inputEvent);

        bool reset = false, statesChanged = false;
        if (!majorStepWithRows(r, event, inputEvent, haveBefore, reset, statesChanged)) return false;
        if ((reset || statesChanged || pushed || step.jumped || inputEvent) && !reinitialise(r, r.t))
            return solverFailure(r, "re-initialisation", r.t);
        updateTimeEvent(system, r.t, r.timeEvent);
        if (!timeAdvances(r)) return false;
    }
    return true;
}
