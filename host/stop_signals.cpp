#include "stop_signals.h"

#include <signal.h>

#include "simulation.h"

namespace {

volatile sig_atomic_t requestedStop = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: sets the flag, or on a repeated request restores the
// default action, which ends the process when the handler returns (the
// signal is blocked until then).
extern "C" void onStopSignal(int signal)
{
    if (requestedStop == 0) {
        requestedStop = signal;
        return;
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

}  // namespace

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    // A call the signal interrupts (a write of the results to a pipe) is
    // resumed rather than failed.
    action.sa_flags = SA_RESTART;
    for (int signal : kStopSignals) {
        // A signal ignored from the start (nohup, a background job) stays
        // ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool stopRequested(double t, const ResultsWriter& out, RunFailure& failure)
{
    const int signal = requestedStop;
    if (signal != 0) {
        failure.message = "interrupted";
        failure.time = t;
        failure.stopSignal = signal;
        return true;
    }
    if (!resultsWriteFailed(out)) return false;
    failure.message = "the results cannot be written";
    failure.time = t;
    failure.resultsFailed = true;
    return true;
}

const char* stopSignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}
