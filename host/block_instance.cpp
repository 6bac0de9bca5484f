// Loading a block library and calling its gateway.
#include "block_instance.h"

#include <dlfcn.h>

#include <cstdio>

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
    block.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!block.library) {
        const char* reason = dlerror();
        error = "cannot load block library '" + path + "': " + (reason ? reason : "unknown error");
        return false;
    }
    block.gateway = reinterpret_cast<HostGatewayFunction*>(dlsym(block.library, "mexFunction"));
    if (!block.gateway) {
        error = "'" + path + "' is not a block library: it has no gateway mexFunction";
        dlclose(block.library);
        block.library = nullptr;
        return false;
    }
    block.getModelDefaults = reinterpret_cast<void (*)(double*, double*, void*)>(
        dlsym(block.library, "getModelDefaults"));
    return true;
}

void unloadBlockLibrary(BlockInstance& block)
{
    if (block.library) dlclose(block.library);
    block.library = nullptr;
    block.gateway = nullptr;
}

void callBlock(BlockInstance& block, int method)
{
    block.record.blockName = block.name.c_str();
    block.gateway(method, &block.record);
    if (block.logCalls) {
        std::fprintf(stderr, "call %-21s t=%.17g major=%d reset=%d status=%s\n",
                     methodName(method), block.record.time, block.record.majorTimeStep,
                     block.record.solverResetRequest,
                     block.record.errorStatus ? block.record.errorStatus : "-");
    }
}

void bindParameters(BlockInstance& block)
{
    block.parameterMatrix = {block.parameters.size(), 1, block.parameters.data()};
    block.initialStateMatrix = {block.initialStates.size(), 1, block.initialStates.data()};
    block.heldParameters[0] = &block.parameterMatrix;
    block.heldParameters[1] = &block.initialStateMatrix;
    block.record.numHeldParameters = 2;
    block.record.heldParameters = block.heldParameters;
}

bool initializeBlock(BlockInstance& block, std::string& error)
{
    callBlock(block, HostInitializeSizes);
    if (block.record.errorStatus) {
        error = block.record.errorStatus;
        return false;
    }
    const HostBlockSizes& s = block.record.sizes;
    if (s.numContinuousStates < 0 || s.numInputs < 0 || s.numOutputs < 0 || s.numRealWork < 0 ||
        s.numNonsampledZeroCrossings < 0) {
        error = "the block declared negative sizes";
        return false;
    }
    block.realWork.assign(static_cast<std::size_t>(s.numRealWork), 0.0);
    block.states.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    block.derivatives.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    block.inputs.resize(static_cast<std::size_t>(s.numInputs), 0.0);
    block.outputs.assign(static_cast<std::size_t>(s.numOutputs), 0.0);
    block.zeroCrossings.assign(static_cast<std::size_t>(s.numNonsampledZeroCrossings), 0.0);
    block.record.realWork = block.realWork.data();
    block.record.continuousStates = block.states.data();
    block.record.derivatives = block.derivatives.data();
    block.record.inputs = block.inputs.data();
    block.record.outputs = block.outputs.data();
    block.record.nonsampledZeroCrossings = block.zeroCrossings.data();
    return true;
}
