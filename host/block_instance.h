// A block library loaded by the host, with the record and vectors of one
// block instance.
#pragma once

#include <string>
#include <vector>

#include "host_block.h"

struct BlockInstance {
    void* library = nullptr;
    HostGatewayFunction* gateway = nullptr;
    void (*getModelDefaults)(double*, double*, void*) = nullptr;

    HostBlock record{};
    HostMatrix parameterMatrix{};
    HostMatrix initialStateMatrix{};
    const HostMatrix* heldParameters[2] = {};

    std::vector<double> parameters;
    std::vector<double> initialStates;
    std::vector<double> realWork, states, inputs, outputs, derivatives, zeroCrossings;

    std::string name = "Plovix";
    bool logCalls = false;
};

// Loads the library at path; on failure returns false with a one-line reason.
bool loadBlockLibrary(BlockInstance& block, const std::string& path, std::string& error);
void unloadBlockLibrary(BlockInstance& block);

// Calls one method; with logCalls set, prints a trace line to standard error.
void callBlock(BlockInstance& block, int method);

// Sizes, the default parameter vector and initial states, and the host's
// vectors sized from what the block declared. Returns false with the block's
// error status in error.
bool initializeBlock(BlockInstance& block, std::string& error);

// Points the record's parameter matrices at the current vectors.
void bindParameters(BlockInstance& block);

const char* methodName(int method);
