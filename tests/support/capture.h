// Test helpers: the console text a block printed, and a host record for
// driving the block methods in-process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host_block.h"

// Console capture for the scope of a test.
struct ConsoleCapture {
    ConsoleCapture();
    ~ConsoleCapture();
    std::string take();  // the text so far, then clears it
};

// Captures the process's standard output (file descriptor 1).
struct StdoutCapture {
    StdoutCapture();
    ~StdoutCapture();
    std::string finish();  // stops capturing and returns the text

private:
    int savedFd = -1;
    std::FILE* file = nullptr;
};

// A host record with vectors sized from what the block declares.
struct TestHost {
    HostBlock record{};
    HostMatrix parameterMatrix{};
    HostMatrix initialStateMatrix{};
    const HostMatrix* held[2] = {};
    std::vector<double> parameters, initialStates;
    std::vector<double> realWork, states, inputs, outputs, derivatives, zeroCrossings;

    // Sizes method, vectors sized from it, parameters bound (held counts 2).
    void initializeSizes(int numParameters, int numInitialStates);
    void bind();
    void call(int method);
    void at(double t, int major)
    {
        record.time = t;
        record.majorTimeStep = major;
    }
};
