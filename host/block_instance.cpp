// Loading a block library and calling its gateway.
#include "block_instance.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

const char* methodName(int method)
{
    switch (method) {
    case HostInitializeSizes: return "InitializeSizes";
    case HostInitializeSampleTimes: return "InitializeSampleTimes";
    case HostInitializeConditions: return "InitializeConditions";
    case HostOutputs: return "Outputs";
    case HostUpdate: return "Update";
    case HostDerivatives: return "Derivatives";
    case HostZeroCrossings: return "ZeroCrossings";
    case HostTerminate: return "Terminate";
    default: return "Unknown";
    }
}

bool loadBlockLibrary(BlockInstance& block, const std::string& path, std::string& error)
{
    // A name without a slash is a file here, not one for dlopen to look up
    // on the library search path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Clears any older message, so that the one read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves all functions at once, so a missing one fails here and not in the middle
    // of a run. RTLD_LOCAL keeps the symbols private, so several libraries can each export a
    // mexFunction.
    block.library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!block.library) {
        const char* reason = dlerror();
        error = "cannot load block library '" + path + "': " + (reason ? reason : "unknown error");
        return false;
    }
    block.gateway = reinterpret_cast<HostGatewayFunction*>(dlsym(block.library, "mexFunction"));
    if (!block.gateway) {
        error = "'" + path + "' is not a block library: it has no gateway mexFunction";
        // On failure the handle is closed and cleared, so the caller has nothing to release.
        dlclose(block.library);
        block.library = nullptr;
        return false;
    }
    // Optional: a library without it still loads with a null pointer here, and readDefaults
    // reports the lack when the defaults are needed.
    block.getModelDefaults = reinterpret_cast<void (*)(double*, double*, void*)>(
        dlsym(block.library, "getModelDefaults"));
    return true;
}

void traceLine(const BlockInstance& block, const char* format, ...)
{
    if (!block.trace) return;
    // Longer lines are cut to 511 characters; vsnprintf still terminates them.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (block.label.empty()) std::fprintf(block.trace, "%s\n", text);
    else std::fprintf(block.trace, "[%s] %s\n", block.label.c_str(), text);
}

// Runs one method through the gateway and keeps track of whether block.outputs still belongs to a
// known time and state, which outputsDescribe later relies on. Calling the gateway directly would
// leave that record stale.
void callBlock(BlockInstance& block, int method)
{
    HostBlock& r = block.record;
    // Set anew on each call, since the string's buffer can move when the name or the whole
    // instance changes.
    r.blockName = block.name.c_str();
    const char* statusBefore = r.errorStatus;
    int resetBefore = r.solverResetRequest;
    block.gateway(method, &r);
    if (method == HostOutputs) {
        // The status is not cleared before the call, so an error left from an earlier method also
        // marks these outputs as not current.
        block.outputsCurrent = !r.errorStatus;
        block.lastOutputsMajor = r.majorTimeStep;
        block.lastOutputsTime = r.time;
        // A copy, because the states are advanced in place and the comparison needs the values the
        // outputs were computed from.
        block.lastOutputsStates = block.states;
    } else if (method != HostZeroCrossings && method != HostDerivatives) {
        // Update, terminate and (re)initialisation may change what the
        // outputs would be.
        block.outputsCurrent = false;
    }
    if (block.trace) {
        char status[256] = "";
        // Compares pointers, so a status that was already set before the call is not printed again
        // with each later line.
        if (r.errorStatus && r.errorStatus != statusBefore)
            std::snprintf(status, sizeof status, " status=\"%s\"", r.errorStatus);
        // 17 significant digits let a traced time be read back as exactly the same double. The
        // reset mark appears on the call that raised the request, not while it stays pending.
        traceLine(block, "call %s t=%.17g major=%d%s%s", methodName(method), r.time,
                  r.majorTimeStep, r.solverResetRequest && !resetBefore ? " reset" : "", status);
    }
}

// True if the last Outputs call succeeded, was a minor one, and was made at exactly this time and
// these states. States are compared by their bits, so 0.0 and -0.0 differ while an identical NaN
// matches. The empty case is split off because data() may then be null.
bool outputsDescribe(const BlockInstance& block, double t)
{
    return block.outputsCurrent && !block.lastOutputsMajor && block.lastOutputsTime == t &&
           block.lastOutputsStates.size() == block.states.size() &&
           (block.states.empty() ||
            std::memcmp(block.lastOutputsStates.data(), block.states.data(),
                        sizeof(double) * block.states.size()) == 0);
}

// The record gets pointers into the instance and its two vectors. It must be bound again after
// either vector is resized or the instance is copied or moved. Slot 0 holds the parameters, slot 1
// the initial states, each as a single column.
void bindParameters(BlockInstance& block)
{
    block.parameterMatrix = {block.parameters.size(), 1, block.parameters.data()};
    block.initialStateMatrix = {block.initialStates.size(), 1, block.initialStates.data()};
    block.heldParameters[0] = &block.parameterMatrix;
    block.heldParameters[1] = &block.initialStateMatrix;
    block.record.numHeldParameters = 2;
    block.record.heldParameters = block.heldParameters;
}

// Asks the block for its sizes, then allocates the vectors and points the record at them. The
// library must be loaded before; the initial conditions are not computed here.
bool initializeBlock(BlockInstance& block, std::string& error)
{
    callBlock(block, HostInitializeSizes);
    if (block.record.errorStatus) {
        error = block.record.errorStatus;
        return false;
    }
    const HostBlockSizes& s = block.record.sizes;
    // 2^24 doubles are 128 MiB per vector. Negative sizes are refused as well, since the casts
    // below would turn them into huge lengths.
    constexpr int kLimit = 1 << 24;
    if (s.numContinuousStates < 0 || s.numInputs < 0 || s.numOutputs < 0 || s.numRealWork < 0 ||
        s.numNonsampledZeroCrossings < 0 || s.numContinuousStates > kLimit ||
        s.numInputs > kLimit || s.numOutputs > kLimit || s.numRealWork > kLimit ||
        s.numNonsampledZeroCrossings > kLimit) {
        error = "the block declared sizes the host cannot hold";
        return false;
    }
    block.realWork.assign(static_cast<std::size_t>(s.numRealWork), 0.0);
    block.states.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    block.derivatives.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    // resize, unlike the assign used for the others, keeps input values that were set before
    // initialisation.
    block.inputs.resize(static_cast<std::size_t>(s.numInputs), 0.0);
    block.outputs.assign(static_cast<std::size_t>(s.numOutputs), 0.0);
    block.zeroCrossings.assign(static_cast<std::size_t>(s.numNonsampledZeroCrossings), 0.0);
    // Taken after all sizing is done, because assign and resize may move the storage. Any later
    // change of length needs these pointers set again.
    block.record.realWork = block.realWork.data();
    block.record.continuousStates = block.states.data();
    block.record.derivatives = block.derivatives.data();
    block.record.inputs = block.inputs.data();
    block.record.outputs = block.outputs.data();
    block.record.nonsampledZeroCrossings = block.zeroCrossings.data();
    return true;
}

// The block does not declare the length of its parameter vector, so the
// defaults are written over a buffer of marked values and the vector ends
// after the last value written.
bool readDefaults(BlockInstance& b, std::string& error)
{
    if (!b.getModelDefaults) {
        error = "the library has no getModelDefaults: cannot form its parameter vector";
        return false;
    }
    constexpr std::size_t kMaxParameters = 1u << 16;
    const std::uint64_t markBits = 0x7ff4c0ffee5a17edULL;  // a NaN no model writes
    double mark;
    // Copies the bit pattern itself; converting the integer would give an ordinary number.
    std::memcpy(&mark, &markBits, sizeof mark);
    std::vector<double> buffer(kMaxParameters, mark);
    // Takes its length from b.states, so initializeBlock has to run first or the library would
    // write its initial states into an empty buffer.
    b.initialStates.assign(b.states.size(), 0.0);
    b.getModelDefaults(b.initialStates.data(), buffer.data(), nullptr);
    // Scans back from the end over slots that still hold the mark. If 12 values were written,
    // count falls from 65536 to 12. The comparison is by bits, since a NaN is unequal even to
    // itself.
    std::size_t count = kMaxParameters;
    while (count > 0 && std::memcmp(&buffer[count - 1], &markBits, sizeof mark) == 0) --count;
    // The last slot was written, so the vector fills the buffer completely and its true end cannot
    // be told.
    if (count == kMaxParameters) {
        error = "cannot read the default parameter vector of the block";
        return false;
    }
    b.parameters.assign(buffer.begin(), buffer.begin() + static_cast<long>(count));
    return true;
}
