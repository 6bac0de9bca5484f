// plovix-sim: loads a block library and simulates it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "block_instance.h"

namespace {

struct Options {
    std::string library;
    double startTime = 0.0;
    double stopTime = 10.0;
    double stepSize = 0.01;
    std::string outputFile;
    std::vector<std::pair<int, double>> parameterOverrides;
    std::vector<std::pair<int, double>> inputValues;
    bool logCalls = false;
};

void printHelp()
{
    std::printf(
        "Usage: plovix-sim [OPTION]... LIBRARY\n"
        "Simulate the block in the S-function library LIBRARY (a Plovix.mexa64 file).\n"
        "\n"
        "  --start-time=T        start of the simulation (default 0)\n"
        "  --stop-time=T         end of the simulation (default 10)\n"
        "  --step-size=H         fixed integration step (default 0.01)\n"
        "  --parameter=I=V       set entry I (from 0) of the parameter vector to V\n"
        "  --input=I=V           set input I (from 0) to V\n"
        "  --output-file=FILE    write results as CSV to FILE (default: standard output)\n"
        "  --log-calls           trace every method call on standard error\n"
        "  --help                show this text\n"
        "\n"
        "Example:\n"
        "  plovix-sim --stop-time=5 --parameter=1=2.5 build/demo/Plovix.mexa64\n");
}

bool parseNumber(const char* text, double& value)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

bool parseIndexValue(const char* text, std::pair<int, double>& out)
{
    const char* eq = std::strchr(text, '=');
    if (!eq) return false;
    std::string index(text, eq);
    char* end = nullptr;
    errno = 0;
    long i = std::strtol(index.c_str(), &end, 10);
    if (index.empty() || errno || *end || i < 0 || i > 1000000) return false;
    out.first = static_cast<int>(i);
    return parseNumber(eq + 1, out.second);
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "plovix-sim: %s\n", message.c_str());
    return 2;
}

const char* optionValue(const char* arg, const char* name)
{
    std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') return arg + n + 1;
    return nullptr;
}

int parseOptions(int argc, char** argv, Options& o, bool& helpShown)
{
    helpShown = false;
    for (int k = 1; k < argc; ++k) {
        const char* a = argv[k];
        const char* v = nullptr;
        std::pair<int, double> iv;
        if (!std::strcmp(a, "--help")) {
            printHelp();
            helpShown = true;
            return 0;
        } else if (!std::strcmp(a, "--log-calls")) {
            o.logCalls = true;
        } else if ((v = optionValue(a, "--start-time"))) {
            if (!parseNumber(v, o.startTime)) return fail(std::string("invalid start time: ") + v);
        } else if ((v = optionValue(a, "--stop-time"))) {
            if (!parseNumber(v, o.stopTime)) return fail(std::string("invalid stop time: ") + v);
        } else if ((v = optionValue(a, "--step-size"))) {
            if (!parseNumber(v, o.stepSize) || !(o.stepSize > 0))
                return fail(std::string("invalid step size: ") + v);
        } else if ((v = optionValue(a, "--output-file"))) {
            o.outputFile = v;
        } else if ((v = optionValue(a, "--parameter"))) {
            if (!parseIndexValue(v, iv)) return fail(std::string("invalid parameter setting: ") + v);
            o.parameterOverrides.push_back(iv);
        } else if ((v = optionValue(a, "--input"))) {
            if (!parseIndexValue(v, iv)) return fail(std::string("invalid input setting: ") + v);
            o.inputValues.push_back(iv);
        } else if (a[0] == '-' && a[1] != '\0') {
            return fail(std::string("unknown option: ") + a + " (see --help)");
        } else if (o.library.empty()) {
            o.library = a;
        } else {
            return fail(std::string("more than one library given: ") + a);
        }
    }
    if (o.library.empty()) return fail("no block library given (see --help)");
    if (!(o.stopTime >= o.startTime)) return fail("the stop time lies before the start time");
    return 0;
}

void writeHeader(std::FILE* out, const BlockInstance& b)
{
    std::fprintf(out, "\"time\"");
    for (std::size_t i = 0; i < b.states.size(); ++i) std::fprintf(out, ",\"x%zu\"", i + 1);
    for (std::size_t i = 0; i < b.outputs.size(); ++i) std::fprintf(out, ",\"y%zu\"", i + 1);
    std::fprintf(out, "\n");
}

void writeRow(std::FILE* out, double t, const BlockInstance& b)
{
    std::fprintf(out, "%.16g", t);
    for (double v : b.states) std::fprintf(out, ",%.16g", v);
    for (double v : b.outputs) std::fprintf(out, ",%.16g", v);
    std::fprintf(out, "\n");
}

// Fixed-step explicit Euler: a major step at every t0 + n h.
// The default parameter vector and start values. The block does not declare
// the length of its parameter vector, so the defaults are written over a
// buffer of marked values and the vector ends after the last value written.
bool readDefaults(BlockInstance& b)
{
    constexpr std::size_t kMaxParameters = 1u << 16;
    const std::uint64_t markBits = 0x7ff4c0ffee5a17edULL;  // a NaN no model writes
    double mark;
    std::memcpy(&mark, &markBits, sizeof mark);
    std::vector<double> buffer(kMaxParameters, mark);
    b.initialStates.assign(b.states.size(), 0.0);
    b.getModelDefaults(b.initialStates.data(), buffer.data(), nullptr);
    std::size_t count = kMaxParameters;
    while (count > 0 && std::memcmp(&buffer[count - 1], &markBits, sizeof mark) == 0) --count;
    if (count == kMaxParameters) return false;
    b.parameters.assign(buffer.begin(), buffer.begin() + static_cast<long>(count));
    return true;
}

int simulateEuler(BlockInstance& b, const Options& o, std::FILE* out)
{
    HostBlock& r = b.record;
    r.variableStepSolver = 0;
    r.solverIndicator = 1;
    r.solverName = "ode1";
    long steps = static_cast<long>(std::ceil((o.stopTime - o.startTime) / o.stepSize - 1e-9));
    if (steps < 0 || steps > 100000000L) {
        std::fprintf(stderr, "plovix-sim: too many steps\n");
        return 2;
    }
    for (long n = 0; n <= steps; ++n) {
        double t = n == steps ? o.stopTime : o.startTime + static_cast<double>(n) * o.stepSize;
        r.time = t;
        r.majorTimeStep = 1;
        callBlock(b, HostOutputs);
        if (r.errorStatus) return 1;
        r.solverResetRequest = 0;
        callBlock(b, HostUpdate);
        if (r.errorStatus) return 1;
        writeRow(out, t, b);
        if (n == steps) break;
        callBlock(b, HostDerivatives);
        if (r.errorStatus) return 1;
        double tNext = n + 1 == steps ? o.stopTime : o.startTime + static_cast<double>(n + 1) * o.stepSize;
        for (std::size_t i = 0; i < b.states.size(); ++i) b.states[i] += (tNext - t) * b.derivatives[i];
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool helpShown = false;
    if (int rc = parseOptions(argc, argv, o, helpShown)) return rc;
    if (helpShown) return 0;

    BlockInstance b;
    b.logCalls = o.logCalls;
    std::string error;
    if (!loadBlockLibrary(b, o.library, error)) return fail(error);
    if (!initializeBlock(b, error)) return fail(error);
    const HostBlockSizes& s = b.record.sizes;

    if (!b.getModelDefaults) return fail("the library has no getModelDefaults: cannot form its parameter vector");
    if (!readDefaults(b)) return fail("cannot read the default parameter vector of the block");
    for (auto [index, value] : o.parameterOverrides) {
        if (index >= static_cast<int>(b.parameters.size()))
            return fail("parameter index " + std::to_string(index) + " out of range (the block has " +
                        std::to_string(b.parameters.size()) + " parameters)");
        b.parameters[static_cast<std::size_t>(index)] = value;
    }
    for (auto [index, value] : o.inputValues) {
        if (index >= s.numInputs)
            return fail("input index " + std::to_string(index) + " out of range (the block has " +
                        std::to_string(s.numInputs) + " inputs)");
        b.inputs[static_cast<std::size_t>(index)] = value;
    }
    bindParameters(b);

    std::FILE* out = stdout;
    if (!o.outputFile.empty()) {
        out = std::fopen(o.outputFile.c_str(), "w");
        if (!out) return fail("cannot write " + o.outputFile + ": " + std::strerror(errno));
    }

    int rc = 0;
    callBlock(b, HostInitializeSampleTimes);
    b.record.time = o.startTime;
    callBlock(b, HostInitializeConditions);
    if (!b.record.errorStatus) {
        writeHeader(out, b);
        rc = simulateEuler(b, o, out);
    } else {
        rc = 1;
    }
    const char* status = b.record.errorStatus;
    b.record.errorStatus = nullptr;
    callBlock(b, HostTerminate);
    if (out != stdout) std::fclose(out);
    else std::fflush(out);
    if (status) {
        std::fprintf(stderr, "plovix-sim: simulation stopped at t = %.16g: %s\n", b.record.time, status);
        rc = 1;
    }
    return rc;
}
