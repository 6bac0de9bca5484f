// The command line of plovix-sim: GNU-style long options, every argument
// checked, numbers parsed strictly.
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Limits of the command line.
// Entries of the parameter and input vectors that --parameter and --input may
// name.
constexpr long kMaxIndex = 1000000;
// Digits of a count at most: any such count fits a long without overflow.
constexpr std::size_t kMaxCountDigits = 9;
// The largest --max-steps.
constexpr long kMaxStepsLimit = 1000000000L;
// The fixed step of euler and rk4 when --step-size is not given.
constexpr double kDefaultFixedStep = 0.001;
// An output interval within this relative distance of a multiple of the
// fixed step is that multiple.
constexpr double kMultipleTolerance = 1e-9;
// Rows of cvode's default grid: (stop - start) / kDefaultOutputIntervals.
constexpr double kDefaultOutputIntervals = 500;

// "--name=value" or "--name value"; returns the value or null when `arg` is
// not this option. A missing value is reported through `missing`.
const char* optionValue(const char* arg, const char* name, int argc, const char* const* argv,
                        int& k, bool& missing)
{
    // The name must be followed by '=' or by the end of the argument, so a name that only begins
    // another one does not match: for "--input-step=0=1@2" and the name "--input", arg[n] is '-'
    // and the result is null. The order in which the caller tries the names therefore does not
    // matter.
    std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return nullptr;
    // The value can be an empty string here, as in "--stop-time=", which is not a missing value;
    // the caller's own check has to refuse it.
    if (arg[n] == '=') return arg + n + 1;
    if (arg[n] != '\0') return nullptr;
    if (k + 1 >= argc) {
        missing = true;
        return nullptr;
    }
    // Stepping the caller's loop index keeps the value from being read again as the library. The
    // value is taken whatever it starts with, so "--start-time -5" works.
    return argv[++k];
}

// "I=V" with a strict index and value.
bool parseIndexedValue(const char* text, IndexedValue& out)
{
    // The split is at the first '=', after optionValue has removed the one behind the option name:
    // "--parameter=1=2.5" arrives as "1=2.5" and gives index 1 and value 2.5. A second '=' would
    // land in the value, where parseReal refuses it.
    const char* eq = std::strchr(text, '=');
    if (!eq) return false;
    std::string index(text, eq);
    long i = 0;
    if (!parseIndex(index.c_str(), kMaxIndex, i)) return false;
    // The cast cannot lose anything, since parseIndex has limited i to 0 through kMaxIndex.
    out.index = static_cast<int>(i);
    // When the value is bad, out.index is already set, so the result may be used only after a
    // return of true.
    return parseReal(eq + 1, out.value);
}

// "I=V@T".
bool parseInputStep(const char* text, InputStep& out)
{
    // "0=1@2" splits into the head "0=1" and the time "2", hence input 0 becomes 1 at time 2. A
    // second '@' stays in the time text and makes parseReal fail.
    const char* at = std::strchr(text, '@');
    if (!at) return false;
    std::string head(text, at);
    IndexedValue iv{};
    if (!parseIndexedValue(head.c_str(), iv)) return false;
    out.index = iv.index;
    out.value = iv.value;
    return parseReal(at + 1, out.time);
}

}  // namespace

// Strict decimal parse: a character filter, then strtod, which must consume the whole text. The
// target is written only on success, so a refused argument leaves the previous setting in place.
bool parseReal(const char* text, double& value)
{
    if (!text || !*text) return false;
    // Only the characters of a decimal number: no blanks, no hexadecimal, no
    // "inf" or "nan".
    for (const char* c = text; *c; ++c) {
        // The loop stops before the terminating null, which strchr would otherwise find in the set
        // and accept.
        if (!std::strchr("0123456789+-.eE", *c)) return false;
    }
    char* end = nullptr;
    // strtod sets errno on an error but does not clear it on success, so an old value would be
    // mistaken for a failure of this call.
    errno = 0;
    double v = std::strtod(text, &end);
    // The filter still lets through texts such as "1e" or "+-". For "1e" strtod stops at the 'e',
    // and for "+-" it converts nothing; both are refused here.
    if (end == text || *end != '\0') return false;
    // strtod reports ERANGE for an overflow (an infinite result, refused) and
    // also for a number below the normal range, which it rounds correctly to
    // a subnormal or to zero as any other decimal is rounded: that is kept.
    if (!std::isfinite(v) || (errno != 0 && errno != ERANGE)) return false;
    value = v;
    return true;
}

// Accepts plain digits only, so the result is never negative and callers need to check no lower
// bound but their own. The target keeps its value on failure.
bool parseIndex(const char* text, long limit, long& value)
{
    // The length is checked before any arithmetic, so the sum below cannot overflow. Leading zeros
    // count as digits too: "0000000001" has ten and is refused.
    if (!text || !*text || std::strlen(text) > kMaxCountDigits) return false;
    long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        // For "27", v goes from 0 to 2 and then to 2 * 10 + 7 = 27.
        v = v * 10 + (*c - '0');
    }
    if (v > limit) return false;
    value = v;
    return true;
}

void printHelp(std::FILE* stream)
{
    // The text is a printf format whose one conversion takes kMinStepSize; a literal percent sign
    // added to it has to be doubled.
    std::fprintf(
        stream,
        "Usage: plovix-sim [OPTION]... LIBRARY\n"
        "Simulate the block in the S-function library LIBRARY (a Plovix.mexa64 file) and\n"
        "write time, states and outputs as CSV, or as a MAT level-4 file.\n"
        "\n"
        "Simulation:\n"
        "  --start-time=T          start of the simulation (default 0)\n"
        "  --stop-time=T           end of the simulation (default 10)\n"
        "  --output-interval=D     results at start + n*D and at the stop time\n"
        "                          (default: the step size with euler and rk4,\n"
        "                          (stop - start)/500 with cvode)\n"
        "  --solver=NAME           cvode (variable step, BDF; default), euler or rk4\n"
        "  --step-size=H           fixed step of euler and rk4 (default 0.001);\n"
        "                          largest step of cvode (default unlimited);\n"
        "                          at least %.15g\n"
        "  --rtol=R                relative tolerance of cvode (default 1e-6)\n"
        "  --atol=A                absolute tolerance of cvode (default 1e-8)\n"
        "  --max-steps=N           stop with an error after N major steps\n"
        "                          (default 1000000)\n"
        "\n"
        "Block:\n"
        "  --parameter=I=V         set entry I (from 0) of the parameter vector to V;\n"
        "                          the other entries keep the block's defaults\n"
        "  --input=I=V             start value V of input I (from 0; default 0)\n"
        "  --input-step=I=V@T      input I becomes V at time T (a major step at T)\n"
        "\n"
        "Wired pair:\n"
        "  --controller=CTRL       wire the block LIBRARY (a plant) to the controller\n"
        "                          block in the library CTRL; parameters and\n"
        "                          inputs are numbered as the whole model's, and the\n"
        "                          results row holds both blocks' states, then the\n"
        "                          whole model's 27 outputs\n"
        "\n"
        "Results:\n"
        "  --output-file=FILE      write the CSV to FILE (default or '-': standard output);\n"
        "                          a FILE ending in .mat gets a MAT level-4 file instead:\n"
        "                          \"names\" (the column names) and \"data\" (one row per\n"
        "                          output time, written as it comes, so the file is\n"
        "                          readable up to its last row also after a failure),\n"
        "                          both stored transposed, as the class matrix \"Aclass\"\n"
        "                          says\n"
        "  --log-calls[=FILE]      trace every method call and every solver event to\n"
        "                          FILE (default: standard error)\n"
        "  --help                  show this text and exit\n"
        "\n"
        "Options and values may also be separated by a blank (--stop-time 5). An event\n"
        "gives two rows at its time, before and after: an input step, and with cvode\n"
        "also a located zero crossing, a time event or a step that changed the block's\n"
        "discrete state. The block's console text goes to standard error. Exit status:\n"
        "0 on success, 1 when the simulation failed (the results up to the failure are\n"
        "written), 2 for a bad command line or library, 128 + the signal's number when\n"
        "SIGINT, SIGTERM or SIGHUP stopped the run (130, 143, 129).\n"
        "\n"
        "Example:\n"
        "  plovix-sim --stop-time=5 --output-interval=0.1 --parameter=1=2.5 \\\n"
        "      --input-step=0=1@2 --output-file=run.csv build/demo/Plovix.mexa64\n",
        kMinStepSize);
}

// Works in two passes: the loop reads and checks each argument alone, then the checks after it
// compare settings with one another, which must wait because options may come in any order.
// Arguments are handled from left to right, so "--help" ends the parse at once and hides errors
// behind it, but not those before it. After a failure the options may be partly filled and only
// the error text is meant for use.
ParseResult parseCommandLine(int argc, const char* const* argv, Options& o, std::string& error)
{
    bool stepGiven = false;
    bool onlyOperands = false;
    for (int k = 1; k < argc; ++k) {
        const char* a = argv[k];
        // A lone "-" counts as an operand, as does an empty argument; the latter leaves the
        // library empty and is reported after the loop.
        if (onlyOperands || a[0] != '-' || a[1] == '\0') {
            if (!o.library.empty()) {
                error = std::string("more than one library given: ") + a;
                return ParseResult::Failed;
            }
            o.library = a;
            continue;
        }
        if (!std::strcmp(a, "--")) {
            onlyOperands = true;
            continue;
        }
        if (!std::strcmp(a, "--help")) {
            printHelp(stdout);
            return ParseResult::HelpShown;
        }
        // This option is matched outside the chain below because its value is optional and must be
        // attached with '='. In "--log-calls trace.txt" the second word is read as the library.
        if (!std::strcmp(a, "--log-calls")) {
            o.logCalls = true;
            continue;
        }
        if (!std::strncmp(a, "--log-calls=", 12)) {
            o.logCalls = true;
            o.logFile = a + 12;
            if (o.logFile.empty()) {
                error = "option --log-calls= needs a file name";
                return ParseResult::Failed;
            }
            continue;
        }

        bool missing = false;
        const char* v = nullptr;
        // Valid only after is() has returned true: v is then not null, and it points at the
        // rejected text.
        auto bad = [&](const char* what) {
            error = std::string("invalid ") + what + " '" + v + "' in " + a;
            return ParseResult::Failed;
        };
        // Each test in the chain below calls this until one name matches and sets v. Once a value
        // is found missing, the later calls return false at once, so the chain falls through to
        // its last branch with the error text intact.
        auto is = [&](const char* name) {
            if (missing) return false;
            v = optionValue(a, name, argc, argv, k, missing);
            if (missing) error = std::string("option ") + name + " needs a value";
            return v != nullptr;
        };
        double r = 0.0;
        if (is("--start-time")) {
            if (!parseReal(v, o.startTime)) return bad("number");
        } else if (is("--stop-time")) {
            if (!parseReal(v, o.stopTime)) return bad("number");
        } else if (is("--output-interval")) {
            // The form !(r > 0) also refuses a positive number so small that parseReal rounded it
            // to zero, such as 1e-400.
            if (!parseReal(v, r) || !(r > 0)) return bad("positive number");
            o.outputInterval = r;
        } else if (is("--solver")) {
            if (!std::strcmp(v, "cvode")) o.solver = SolverKind::Cvode;
            else if (!std::strcmp(v, "euler")) o.solver = SolverKind::Euler;
            else if (!std::strcmp(v, "rk4")) o.solver = SolverKind::Rk4;
            else return bad("solver (cvode, euler or rk4)");
        } else if (is("--step-size")) {
            if (!parseReal(v, r) || !(r > 0)) return bad("positive number");
            if (r < kMinStepSize) {
                char least[32];
                std::snprintf(least, sizeof least, "%.15g", kMinStepSize);
                error = std::string("invalid step size '") + v + "' in " + a +
                        ": the least step size is " + least + " (its reciprocal must be finite)";
                return ParseResult::Failed;
            }
            o.stepSize = r;
            stepGiven = true;
        } else if (is("--rtol")) {
            if (!parseReal(v, r) || !(r > 0)) return bad("positive number");
            o.relativeTolerance = r;
        } else if (is("--atol")) {
            if (!parseReal(v, r) || !(r > 0)) return bad("positive number");
            o.absoluteTolerance = r;
        } else if (is("--max-steps")) {
            long n = 0;
            // parseIndex accepts 0, so a count of at least one needs its own check.
            if (!parseIndex(v, kMaxStepsLimit, n) || n < 1) return bad("count");
            o.maxSteps = n;
        } else if (is("--parameter")) {
            IndexedValue iv{};
            if (!parseIndexedValue(v, iv)) return bad("setting (I=V)");
            // Repeated settings are kept in order, and main applies them in that order, so the
            // last one for an index wins. Whether the index exists is checked there too, once the
            // block has declared its sizes.
            o.parameterOverrides.push_back(iv);
        } else if (is("--input")) {
            IndexedValue iv{};
            if (!parseIndexedValue(v, iv)) return bad("setting (I=V)");
            o.initialInputs.push_back(iv);
        } else if (is("--input-step")) {
            InputStep s{};
            if (!parseInputStep(v, s)) return bad("step (I=V@T)");
            o.inputSteps.push_back(s);
        } else if (is("--controller")) {
            o.controllerLibrary = v;
            // An empty name must not pass, because main takes an empty controllerLibrary to mean a
            // run with a single block.
            if (o.controllerLibrary.empty()) {
                error = "option --controller needs a library";
                return ParseResult::Failed;
            }
        } else if (is("--output-file")) {
            o.outputFile = v;
            if (o.outputFile.empty()) {
                error = "option --output-file needs a file name";
                return ParseResult::Failed;
            }
        } else {
            // With a missing value the error has already been set by is() and must not be
            // overwritten as an unknown option.
            if (!missing) error = std::string("unknown option '") + a + "' (see --help)";
            return ParseResult::Failed;
        }
    }

    if (o.library.empty()) {
        error = "no block library given (see --help)";
        return ParseResult::Failed;
    }
    if (!(o.stopTime > o.startTime)) {
        error = "the stop time must lie after the start time";
        return ParseResult::Failed;
    }
    // Both ends are finite, yet their difference can overflow: from -1e308 to 1e308 it is
    // infinite.
    if (!std::isfinite(o.stopTime - o.startTime)) {
        error = "the time from start to stop is too long to compute with";
        return ParseResult::Failed;
    }
    const double span = o.stopTime - o.startTime;
    if (o.solver == SolverKind::Cvode) {
        // The default grid's interval, kept above zero for a span so short
        // that its share would round to zero.
        if (!(o.outputInterval > 0))
            o.outputInterval = std::max(span / kDefaultOutputIntervals,
                                        std::numeric_limits<double>::denorm_min());
        // With the defaults, a span of 10 gives an interval of 0.02 and a quotient of 500. A
        // quotient that overflows to infinity fails the comparison and is refused as well.
        if (!(span / o.outputInterval < static_cast<double>(kMaxOutputTimes))) {
            error = "too many output times: choose a larger output interval";
            return ParseResult::Failed;
        }
    } else {
        // Only euler and rk4 get this default; cvode keeps o.stepSize as it was, since there it is
        // an upper limit on the step. A span of 10 then takes about 10000 steps.
        if (!stepGiven) o.stepSize = kDefaultFixedStep;
        if (!(span / o.stepSize < static_cast<double>(kMaxFixedSteps))) {
            error = "too many steps: choose a larger step size";
            return ParseResult::Failed;
        }
    }
    if (o.solver != SolverKind::Cvode && o.outputInterval > 0) {
        // Rows come at every m-th fixed step.
        double ratio = o.outputInterval / o.stepSize;
        // An interval of 0.0015 with a step of 0.001 gives a ratio of 1.5 and m = 2, which is off
        // by 0.5 and refused. The test m < 1 catches a ratio that underflowed to zero, where the
        // difference is zero too. An infinite ratio passes, as its difference is NaN; runFixedStep
        // then writes rows at the start, the stop and input steps only.
        double m = std::round(ratio);
        if (m < 1 || std::fabs(m - ratio) > kMultipleTolerance * ratio) {
            error = "the output interval must be a multiple of the step size";
            return ParseResult::Failed;
        }
    }
    // A step exactly at the start time is accepted, and one after the stop time is not refused
    // here.
    for (const InputStep& s : o.inputSteps) {
        if (s.time < o.startTime) {
            error = "an input step lies before the start time";
            return ParseResult::Failed;
        }
    }
    return ParseResult::Run;
}
