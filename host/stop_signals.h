// Stopping a run on request: SIGINT (Ctrl-C), SIGTERM and SIGHUP.
//
// The handler only notes the signal; the integration loops look at it
// between major steps, where every row of the results is whole, and end the
// run there as they end it on a failure (terminate called, results closed).
// A second signal while the run stops ends the process at once, with the
// signal's default action: the results file is then as a kill leaves it.
// A signal that was ignored when plovix-sim started (nohup, a background
// job of a script) stays ignored.
#pragma once

// Installs the handler for the three signals; the loops ask for the stop
// through stopRequested (simulation.h).
void installStopHandlers();

// The signal's name ("SIGINT"), for the line that reports the stop.
const char* stopSignalName(int signal);
