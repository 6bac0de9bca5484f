// The command line of plovix-sim.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class SolverKind { Cvode, Euler, Rk4 };

// Entry `index` of a vector set to `value`.
struct IndexedValue {
    int index;
    double value;
};

// Input `index` becomes `value` at `time`.
struct InputStep {
    int index;
    double value;
    double time;
};

struct Options {
    std::string library;
    // With a controller library, `library` is the plant and the two blocks
    // are simulated wired to each other (parameters and inputs numbered as
    // the whole model's).
    std::string controllerLibrary;
    double startTime = 0.0;
    double stopTime = 10.0;
    // 0 on the command line: the default of the solver, which
    // parseCommandLine sets for cvode; euler and rk4 then give a row at
    // every step.
    double outputInterval = 0.0;
    SolverKind solver = SolverKind::Cvode;
    double stepSize = 0.0;  // 0: the default of the solver
    double relativeTolerance = 1e-6;
    double absoluteTolerance = 1e-8;
    long maxSteps = 1000000;
    std::vector<IndexedValue> parameterOverrides;
    std::vector<IndexedValue> initialInputs;
    std::vector<InputStep> inputSteps;
    std::string outputFile;  // empty or "-": standard output
    bool logCalls = false;
    std::string logFile;  // empty: standard error
};

// Limits of a run, checked on the command line before a block is loaded.
// Output times at most: (stop - start) / output interval stays below it.
constexpr long kMaxOutputTimes = 100000000L;
// Fixed steps from start to stop at most.
constexpr long kMaxFixedSteps = 100000000L;
// The least step size: the least double whose reciprocal is finite. CVODE
// works with the reciprocal of its largest step, and an infinite one keeps
// it inside one call for ever.
constexpr double kMinStepSize = 5.56268464626801e-309;

enum class ParseResult { Run, HelpShown, Failed };

// Parses argv into options; on failure `error` holds a one-line reason.
ParseResult parseCommandLine(int argc, const char* const* argv, Options& options,
                             std::string& error);

void printHelp(std::FILE* stream);

// Strict number parsing: the whole text is a decimal number whose value
// rounds to a finite double (subnormal numbers, and those that round to
// zero, included). No blanks, hexadecimal, "inf" or "nan".
bool parseReal(const char* text, double& value);
// The whole text is a decimal count from 0 to limit.
bool parseIndex(const char* text, long limit, long& value);
