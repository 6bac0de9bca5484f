// A block library loaded with dlopen, with a host record whose vectors are
// sized from what the block declares.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "host_block.h"

// Opens a block library and drives it through its single gateway function, with every call passing
// the same record. Call load first, and go on only if it returned true; then start once, then
// major for each output time. The record points into this object's own vectors and matrices, so
// the object must stay in place after start.
struct LoadedBlock {
    void* library = nullptr;
    HostGatewayFunction* gateway = nullptr;
    HostBlock record{};
    HostMatrix parameterMatrix{}, initialStateMatrix{};
    const HostMatrix* held[2] = {};
    std::vector<double> parameters, initialStates;
    std::vector<double> realWork, states, inputs, outputs, derivatives, zeroCrossings;

    bool load(const std::string& path)
    {
        // RTLD_NOW makes an unresolved symbol fail here, not in a later call; RTLD_LOCAL keeps the
        // block's symbols from resolving those of libraries loaded afterwards.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        gateway = reinterpret_cast<HostGatewayFunction*>(dlsym(library, "mexFunction"));
        return gateway != nullptr;
    }
    ~LoadedBlock()
    {
        // Still null if dlopen failed; a library without the gateway symbol is closed here too.
        if (library) dlclose(library);
    }
    void call(int method) { gateway(method, &record); }
    // Sizes, vectors, the given parameter vector, sample times and conditions.
    void start(std::vector<double> p)
    {
        record.blockName = "Plovix";
        record.variableStepSolver = 1;
        // Must come first: the block fills in the sizes that the vectors below are allocated from.
        call(HostInitializeSizes);
        const HostBlockSizes& s = record.sizes;
        realWork.assign(static_cast<std::size_t>(s.numRealWork), 0.0);
        states.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
        derivatives = states;
        inputs.assign(static_cast<std::size_t>(s.numInputs), 0.0);
        outputs.assign(static_cast<std::size_t>(s.numOutputs), 0.0);
        zeroCrossings.assign(static_cast<std::size_t>(s.numNonsampledZeroCrossings), 0.0);
        // Pointers are taken only after each assign, which may reallocate.
        record.realWork = realWork.data();
        record.continuousStates = states.data();
        record.derivatives = derivatives.data();
        record.inputs = inputs.data();
        record.outputs = outputs.data();
        record.nonsampledZeroCrossings = zeroCrossings.data();
        parameters = std::move(p);
        initialStates.assign(states.size(), 0.0);
        // Built after the move, so that it points at the final storage; start({0.0}) gives 1, 1
        // and one zero.
        parameterMatrix = {parameters.size(), 1, parameters.data()};
        initialStateMatrix = {initialStates.size(), 1, initialStates.data()};
        held[0] = &parameterMatrix;
        held[1] = &initialStateMatrix;
        record.heldParameters = held;
        record.numHeldParameters = 2;
        call(HostInitializeSampleTimes);
        call(HostInitializeConditions);
    }
    void major(double t)
    {
        record.time = t;
        record.majorTimeStep = 1;
        call(HostOutputs);
    }
};
