// A block library loaded by the host, with the record and vectors of one
// block instance. Everything a run needs is held here, so several instances
// (for example a plant and a controller wired together) can live in one
// process side by side.
#pragma once

#include <cstdio>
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

    std::string name = "Plovix";  // the block name the gateway checks
    std::string label;            // names the instance in the trace when set
    std::FILE* trace = nullptr;   // --log-calls stream, or null

    // What the last output call saw, so that the host knows whether the
    // outputs vector still describes (time, states, inputs) without calling
    // again.
    bool outputsCurrent = false;
    int lastOutputsMajor = 0;
    double lastOutputsTime = 0.0;
    std::vector<double> lastOutputsStates;
};

// Loads the library at path; on failure returns false with a one-line reason.
bool loadBlockLibrary(BlockInstance& block, const std::string& path, std::string& error);

// Calls one method; with a trace stream, writes one line per call.
void callBlock(BlockInstance& block, int method);

// Sizes, then the host's vectors sized from what the block declared. Returns
// false with a one-line reason.
bool initializeBlock(BlockInstance& block, std::string& error);

// The block's default parameter vector and start values from
// getModelDefaults. Returns false with a reason when the library has none.
bool readDefaults(BlockInstance& block, std::string& error);

// Points the record's parameter matrices at the current vectors.
void bindParameters(BlockInstance& block);

// Writes a free-form line to the trace (when tracing).
void traceLine(const BlockInstance& block, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// True when the outputs vector holds what a minor output call at time t
// with the block's current states and inputs would give.
bool outputsDescribe(const BlockInstance& block, double t);

const char* methodName(int method);
