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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "simulation.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr long kMaxGridPoints = 100000000L;
// Major steps allowed at one instant (events that follow each other without
// time advancing) before the run is declared stuck.
constexpr int kMaxStepsAtOneInstant = 100;
// A time event farther away than this is no time event (the block reports
// 1e37 - t when none is pending).
constexpr double kNoTimeEvent = 1e36;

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
        std::fabs(est - event.time) <= 8 * std::fabs(est) * std::numeric_limits<double>::epsilon())
        return;
    event = {est, exact};
}

bool blockStatesDiffer(const std::vector<double>& a, const std::vector<double>& b, int n)
{
    return n > 0 && std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(n)) != 0;
}

}  // namespace

bool runVariableStep(SimulatedSystem& system, const Options& o, const InputSchedule& schedule,
                     ResultsWriter& out, RunFailure& failure)
{
    const SolverIndicators indicators{1, 0, "cvode"};
    TimeGrid grid;
    double interval = o.outputInterval > 0 ? o.outputInterval : (o.stopTime - o.startTime) / 500;
    if (!makeTimeGrid(o.startTime, interval, o.stopTime, kMaxGridPoints, grid)) {
        failure = {"too many output times: choose a larger output interval", o.startTime};
        return false;
    }

    Integration run;
    run.system = &system;
    auto fromBlock = [&](double at) {
        failure.message = system.errorStatus() ? system.errorStatus() : "the block failed";
        failure.time = at;
        return false;
    };
    auto fromSolver = [&](const char* what, double at) {
        failure.message = std::string("integrator failed: ") +
                          (run.solverMessage.empty() ? what : run.solverMessage.c_str());
        failure.time = at;
        return false;
    };

    double t = o.startTime;
    if (!system.start(t, indicators)) return fromBlock(t);
    system.setInputs(inputsAt(schedule, t));

    run.blockStates = system.numStates();
    const int n = std::max(run.blockStates, 1);
    const int nz = system.numCrossings();
    std::vector<double> x(static_cast<std::size_t>(n), 0.0), entered, before, z(static_cast<std::size_t>(nz));
    std::vector<double> z2(z);
    std::vector<int> found(static_cast<std::size_t>(nz), 0);
    bool reset = false;
    if (!system.majorStep(t, x.data(), true, reset)) return fromBlock(t);
    writeRow(out, t, system);
    long nextRow = 1;

    Cvode cv;
    if (SUNContext_Create(nullptr, &cv.context) != 0) return fromSolver("no context", t);
    cv.y = N_VNew_Serial(n, cv.context);
    cv.interpolated = N_VNew_Serial(n, cv.context);
    cv.matrix = SUNDenseMatrix(n, n, cv.context);
    cv.memory = CVodeCreate(CV_BDF, cv.context);
    if (!cv.y || !cv.interpolated || !cv.matrix || !cv.memory) return fromSolver("out of memory", t);
    cv.linearSolver = SUNLinSol_Dense(cv.y, cv.matrix, cv.context);
    if (!cv.linearSolver) return fromSolver("out of memory", t);
    double* y = N_VGetArrayPointer(cv.y);
    std::copy(x.begin(), x.end(), y);
    void* mem = cv.memory;
    CVodeSetErrHandlerFn(mem, solverError, &run);
    if (CVodeInit(mem, derivatives, t, cv.y) != CV_SUCCESS ||
        CVodeSStolerances(mem, o.relativeTolerance, o.absoluteTolerance) != CV_SUCCESS ||
        CVodeSetLinearSolver(mem, cv.linearSolver, cv.matrix) != CV_SUCCESS ||
        CVodeSetUserData(mem, &run) != CV_SUCCESS ||
        (nz > 0 && CVodeRootInit(mem, nz, crossings) != CV_SUCCESS) ||
        CVodeSetMaxNumSteps(mem, 100000) != CV_SUCCESS ||
        CVodeSetMaxHnilWarns(mem, -1) != CV_SUCCESS ||
        (o.stepSize > 0 && CVodeSetMaxStep(mem, o.stepSize) != CV_SUCCESS))
        return fromSolver("cannot set up CVODE", t);
    if (nz > 0) CVodeSetNoInactiveRootWarn(mem);

    TimeEvent timeEvent;
    updateTimeEvent(system, t, timeEvent);
    bool fresh = true;  // CVODE has just been (re)initialised at t
    double lastTime = t;
    int stepsAtInstant = 0;
    long made = 0;
    char text[200];

    auto reinitialise = [&](double at) {
        std::copy(x.begin(), x.end(), y);
        if (CVodeReInit(mem, at, cv.y) != CV_SUCCESS) return false;
        std::snprintf(text, sizeof text, "reinit t=%.17g", at);
        system.trace(text);
        fresh = true;
        return true;
    };

    while (t < o.stopTime) {
        if (++made > o.maxSteps) {
            failure = {"more major steps than --max-steps allows", t};
            return false;
        }
        // The next instant the integration must stop at.
        const double tInput = nextInputTime(schedule, t);
        double tStop = std::min(o.stopTime, tInput);
        if (timeEvent.time > t && timeEvent.time < tStop) {
            // An event time recovered inexactly is approached through a
            // midpoint, from where its distance is exact.
            tStop = timeEvent.exact ? timeEvent.time : t + (timeEvent.time - t) / 2;
        }
        double tCurrent = t;
        CVodeGetCurrentTime(mem, &tCurrent);
        if (!fresh && tStop < tCurrent && !reinitialise(t)) return fromSolver("re-initialisation", t);
        if (CVodeSetStopTime(mem, tStop) != CV_SUCCESS) return fromSolver("stop time", t);

        double tReturned = t;
        // On its first step CVODE checks the stop time through the product
        // of two distances from t; near t = 0 that product underflows and
        // the check fails. Such a stop is too close to step to as well.
        const double gap = tStop - t;
        int flag = fresh && !(gap * gap > 0) ? CV_TOO_CLOSE
                                             : CVode(mem, tStop, cv.y, &tReturned, CV_ONE_STEP);
        bool jumped = false;
        if (flag == CV_TOO_CLOSE) {
            // The stop lies closer than CVODE can step: reach it unchanged.
            run.solverMessage.clear();
            std::copy(x.begin(), x.end(), y);
            tReturned = tStop;
            flag = CV_TSTOP_RETURN;
            jumped = true;
        }
        if (flag < 0) {
            if (run.blockFailed) return fromBlock(run.failTime);
            return fromSolver("CVODE failed", t);
        }
        fresh = false;
        const bool root = flag == CV_ROOT_RETURN;
        const bool atTimeEvent = tReturned == timeEvent.time;
        const bool inputEvent = tReturned == tInput;
        const bool event = root || atTimeEvent || inputEvent;

        // A step that turns out to change the block's discrete state gets a
        // row before it when the last minor call (CVODE's crossing check at
        // the step's end) still describes it.
        bool haveBefore = false;
        if (!event && !system.rowBefore(tReturned, y, false, before, haveBefore))
            return fromBlock(tReturned);

        t = tReturned;
        std::copy(y, y + n, x.begin());
        bool nudged = false;
        if (root) {
            CVodeGetRootInfo(mem, found.data());
            // The crossing must have changed sign strictly; a zero on the
            // bracket's end is pushed to the right, within the step taken.
            if (!system.minorCrossings(t, x.data(), z.data())) return fromBlock(t);
            auto strict = [&]() {
                for (int i = 0; i < nz; ++i)
                    if (found[static_cast<std::size_t>(i)] && z[static_cast<std::size_t>(i)] == 0.0)
                        return false;
                return true;
            };
            CVodeGetCurrentTime(mem, &tCurrent);
            for (int k = 0; k < 30 && !strict(); ++k) {
                double t2 = t + std::ldexp(std::max(1.0, std::fabs(t)), k - 52);
                if (!(t2 <= tCurrent)) break;
                if (CVodeGetDky(mem, t2, 0, cv.interpolated) != CV_SUCCESS) break;
                const double* x2 = N_VGetArrayPointer(cv.interpolated);
                if (!system.minorCrossings(t2, x2, z2.data())) return fromBlock(t2);
                bool zeroLeft = false;
                for (int i = 0; i < nz; ++i)
                    if (found[static_cast<std::size_t>(i)] && z2[static_cast<std::size_t>(i)] == 0.0)
                        zeroLeft = true;
                if (!zeroLeft) {
                    std::snprintf(text, sizeof text, "push t=%.17g to t=%.17g", t, t2);
                    system.trace(text);
                    t = t2;
                    std::copy(x2, x2 + n, x.begin());
                    z = z2;
                    nudged = true;
                }
            }
        }

        // Output times passed in this step, from CVODE's interpolant.
        while (nextRow <= grid.count && gridTime(grid, nextRow) < t) {
            double tg = gridTime(grid, nextRow);
            // A stop reached without a step keeps the states; CVODE has no
            // interpolant then.
            const double* xg = x.data();
            if (!jumped) {
                if (CVodeGetDky(mem, tg, 0, cv.interpolated) != CV_SUCCESS)
                    return fromSolver("interpolation", tg);
                xg = N_VGetArrayPointer(cv.interpolated);
            }
            if (!system.minorOutputs(tg, xg)) return fromBlock(tg);
            writeRow(out, tg, system);
            ++nextRow;
        }

        if (root) {
            for (int i = 0; i < nz; ++i) {
                if (!found[static_cast<std::size_t>(i)]) continue;
                std::snprintf(text, sizeof text, "event t=%.17g crossing=%d direction=%+d value=%.17g",
                              t, i, found[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)]);
                system.trace(text);
            }
        }
        if (atTimeEvent) {
            std::snprintf(text, sizeof text, "event t=%.17g time", t);
            system.trace(text);
        }
        if (inputEvent) {
            std::snprintf(text, sizeof text, "event t=%.17g input", t);
            system.trace(text);
        }

        // The row before an event: the outputs of a minor step at its time.
        if (event) {
            if (!system.rowBefore(t, x.data(), true, before, haveBefore)) return fromBlock(t);
            writeValues(out, t, before);
        }
        if (inputEvent) system.setInputs(inputsAt(schedule, t));

        entered = x;
        if (!system.majorStep(t, x.data(), true, reset)) return fromBlock(t);
        const bool statesChanged = blockStatesDiffer(entered, x, run.blockStates);
        if (reset) {
            std::snprintf(text, sizeof text, "reset t=%.17g", t);
            system.trace(text);
        }
        if (event || reset) {
            if (!event && haveBefore) writeValues(out, t, before);
            writeRow(out, t, system);
            if (nextRow <= grid.count && gridTime(grid, nextRow) == t) ++nextRow;
        } else if (nextRow <= grid.count && gridTime(grid, nextRow) == t) {
            writeRow(out, t, system);
            ++nextRow;
        }

        if ((reset || statesChanged || nudged || jumped || inputEvent) && !reinitialise(t))
            return fromSolver("re-initialisation", t);
        updateTimeEvent(system, t, timeEvent);

        if (t == lastTime) {
            if (++stepsAtInstant > kMaxStepsAtOneInstant) {
                failure = {"the simulation cannot advance: too many events at one instant", t};
                return false;
            }
        } else {
            lastTime = t;
            stepsAtInstant = 0;
        }
    }
    return true;
}
