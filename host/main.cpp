// plovix-sim: loads a block library and simulates it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "block_instance.h"
#include "options.h"
#include "results.h"
#include "simulation.h"
#include "single_block_system.h"
#include "stop_signals.h"
#include "wired_pair.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A run stopped by a signal exits with 128 plus the signal's number, the
// status a shell reports for a process the signal ended.
constexpr int kExitSignalBase = 128;

int usageError(const std::string& message)
{
    std::fprintf(stderr, "plovix-sim: %s\n", message.c_str());
    return kExitUsage;
}

std::string outOfRange(const char* what, int index, std::size_t count)
{
    return std::string(what) + " index " + std::to_string(index) + " out of range (the block has " +
           std::to_string(count) + " " + what + (count == 1 ? "" : "s") + ")";
}

// The results: a MAT file for a name ending in ".mat", otherwise the CSV
// stream. On standard output the CSV keeps the original descriptor and
// descriptor 1 is pointed at standard error, so that nothing a block prints
// to standard output can mix with the results.
bool openResults(const std::string& path, ResultsWriter& out, std::string& error)
{
    if (isMatResultsFile(path)) return openMatResults(out, path, error);
    if (!path.empty() && path != "-") {
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            error = "cannot write '" + path + "': " + std::strerror(errno);
            return false;
        }
        attachCsvResults(out, f, true);
        return true;
    }
    std::fflush(stdout);
    int fd = dup(STDOUT_FILENO);
    std::FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        error = std::string("cannot write the results to standard output: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);
    attachCsvResults(out, f, false);
    return true;
}

// Integrates the system with the chosen solver, writes the results and
// ends the blocks; reports a failed or stopped run.
int simulate(SimulatedSystem& system, const Options& o, ResultsWriter& out)
{
    InputSchedule schedule = makeInputSchedule(system.numInputs(), o);
    writeHeader(out, system);
    RunFailure failure;
    bool ok = o.solver == SolverKind::Cvode ? runVariableStep(system, o, schedule, out, failure)
                                            : runFixedStep(system, o, schedule, out, failure);
    system.terminate();
    std::string writeError;
    const bool written = finishResults(out, writeError);
    if (!ok && failure.stopSignal != 0) {
        std::fprintf(stderr, "plovix-sim: interrupted by %s at t = %.16g\n", stopSignalName(failure.stopSignal),
                     failure.time);
        if (!written)
            std::fprintf(stderr, "plovix-sim: cannot write the results: %s\n", writeError.c_str());
        return kExitSignalBase + failure.stopSignal;
    }
    if (!ok && !failure.resultsFailed) {
        std::fprintf(stderr, "plovix-sim: simulation failed at t = %.16g: %s\n", failure.time,
                     failure.message.c_str());
        return kExitFailed;
    }
    if (!written) {
        std::fprintf(stderr, "plovix-sim: cannot write the results: %s\n", writeError.c_str());
        return kExitFailed;
    }
    return 0;
}

// The plant in o.library and the controller in o.controllerLibrary, wired.
int runWiredPair(const Options& o, std::FILE* trace)
{
    std::string error;
    BlockInstance plant, controller;
    plant.trace = controller.trace = trace;
    plant.label = "plant";
    controller.label = "controller";
    if (!loadBlockLibrary(plant, o.library, error) || !initializeBlock(plant, error) ||
        !readDefaults(plant, error))
        return usageError(error);
    if (!loadBlockLibrary(controller, o.controllerLibrary, error) ||
        !initializeBlock(controller, error) || !readDefaults(controller, error))
        return usageError(error);
    if (!checkPairBlocks(plant, controller, error)) return usageError(error);
    for (const IndexedValue& p : o.parameterOverrides)
        if (!setPairParameter(plant, controller, p.index, p.value))
            return usageError(outOfRange("parameter", p.index, PairParameters));
    for (const IndexedValue& u : o.initialInputs)
        if (u.index >= PairExternalInputs)
            return usageError(outOfRange("input", u.index, PairExternalInputs));
    for (const InputStep& s : o.inputSteps)
        if (s.index >= PairExternalInputs)
            return usageError(outOfRange("input", s.index, PairExternalInputs));
    bindParameters(plant);
    bindParameters(controller);

    ResultsWriter results;
    if (!openResults(o.outputFile, results, error)) return usageError(error);
    WiredPairSystem system(plant, controller);
    return simulate(system, o, results);
}

// True when both names lead to one existing file.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The files the run writes must not be a block library (writing would cut
// the library while it is mapped) nor each other.
bool checkWrittenFiles(const Options& o, std::string& error)
{
    const std::string results = o.outputFile == "-" ? std::string() : o.outputFile;
    for (const std::string* written : {&results, &o.logFile}) {
        for (const std::string* library : {&o.library, &o.controllerLibrary}) {
            if (sameFile(*written, *library)) {
                error = "'" + *written + "' is a block library: it cannot take the results or "
                        "the call trace";
                return false;
            }
        }
    }
    if (!results.empty() && (results == o.logFile || sameFile(results, o.logFile))) {
        error = "the results and the call trace cannot go to the same file";
        return false;
    }
    return true;
}

// Closes the --log-calls file; a trace that could not be written fails a
// run that succeeded otherwise.
int finishTrace(std::FILE* trace, int status)
{
    if (!trace) return status;
    if (trace == stderr) {
        std::fflush(trace);
        return status;
    }
    errno = 0;
    bool written = !std::ferror(trace);
    if (std::fclose(trace) != 0) written = false;
    const int writeError = errno;
    if (!written && status == 0) {
        std::fprintf(stderr, "plovix-sim: cannot write the call trace: %s\n",
                     writeError ? std::strerror(writeError) : "write error");
        return kExitFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string error;
    switch (parseCommandLine(argc, argv, o, error)) {
    case ParseResult::HelpShown: return 0;
    case ParseResult::Failed: return usageError(error);
    case ParseResult::Run: break;
    }
    if (!checkWrittenFiles(o, error)) return usageError(error);
    // From here on Ctrl-C, SIGTERM and SIGHUP stop the run at its next major
    // step, with its results whole.
    installStopHandlers();
    // Past a file size limit (ulimit -f) a write then fails with EFBIG and the
    // results are cut back to their whole rows, rather than SIGXFSZ ending the
    // process in the middle of a row.
    std::signal(SIGXFSZ, SIG_IGN);

    std::FILE* trace = nullptr;
    if (o.logCalls) {
        trace = stderr;
        if (!o.logFile.empty()) {
            trace = std::fopen(o.logFile.c_str(), "w");
            if (!trace) return usageError("cannot write '" + o.logFile + "': " + std::strerror(errno));
        }
    }
    if (!o.controllerLibrary.empty()) {
        return finishTrace(trace, runWiredPair(o, trace));
    }
    BlockInstance block;
    block.trace = trace;
    if (!loadBlockLibrary(block, o.library, error)) return usageError(error);
    if (!initializeBlock(block, error)) return usageError(error);
    if (!readDefaults(block, error)) return usageError(error);
    for (const IndexedValue& p : o.parameterOverrides) {
        if (static_cast<std::size_t>(p.index) >= block.parameters.size())
            return usageError(outOfRange("parameter", p.index, block.parameters.size()));
        block.parameters[static_cast<std::size_t>(p.index)] = p.value;
    }
    for (const IndexedValue& u : o.initialInputs)
        if (static_cast<std::size_t>(u.index) >= block.inputs.size())
            return usageError(outOfRange("input", u.index, block.inputs.size()));
    for (const InputStep& s : o.inputSteps)
        if (static_cast<std::size_t>(s.index) >= block.inputs.size())
            return usageError(outOfRange("input", s.index, block.inputs.size()));
    bindParameters(block);

    ResultsWriter results;
    if (!openResults(o.outputFile, results, error)) {
        if (trace && trace != stderr) std::fclose(trace);
        return usageError(error);
    }
    SingleBlockSystem system(block);
    return finishTrace(trace, simulate(system, o, results));
}
