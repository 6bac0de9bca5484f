#include "capture.h"

#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "block/block_methods.h"
#include "host_console.h"


ConsoleCapture::ConsoleCapture()
{
    hostConsoleSetEcho(nullptr);
    hostConsoleCapture(1);
}

ConsoleCapture::~ConsoleCapture() { hostConsoleCapture(0); }

std::string ConsoleCapture::take()
{
    // A text cut at the capture's capacity would pass for the whole text.
    EXPECT_FALSE(hostConsoleOverflowed()) << "the console text overflowed the capture buffer";
    std::string text(hostConsoleText(), hostConsoleLength());
    hostConsoleClear();
    return text;
}

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    file = std::tmpfile();
    savedFd = dup(1);
    dup2(fileno(file), 1);
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish()
{
    if (savedFd < 0) return {};
    std::fflush(stdout);
    dup2(savedFd, 1);
    close(savedFd);
    savedFd = -1;
    std::string text;
    std::rewind(file);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    file = nullptr;
    return text;
}

void TestHost::bind()
{
    parameterMatrix = {parameters.size(), 1, parameters.data()};
    initialStateMatrix = {initialStates.size(), 1, initialStates.data()};
    held[0] = &parameterMatrix;
    held[1] = &initialStateMatrix;
    record.heldParameters = held;
    record.numHeldParameters = 2;
}

void TestHost::initializeSizes(int numParameters, int numInitialStates)
{
    record = HostBlock{};
    record.blockName = "Plovix";
    record.variableStepSolver = 1;
    record.solverName = "ode15s";
    mdlInitializeSizes(&record);
    const HostBlockSizes& s = record.sizes;
    realWork.assign(static_cast<std::size_t>(s.numRealWork), 0.0);
    states.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    derivatives.assign(static_cast<std::size_t>(s.numContinuousStates), 0.0);
    inputs.assign(static_cast<std::size_t>(s.numInputs), 0.0);
    outputs.assign(static_cast<std::size_t>(s.numOutputs), 0.0);
    zeroCrossings.assign(static_cast<std::size_t>(s.numNonsampledZeroCrossings), 0.0);
    record.realWork = realWork.data();
    record.continuousStates = states.data();
    record.derivatives = derivatives.data();
    record.inputs = inputs.data();
    record.outputs = outputs.data();
    record.nonsampledZeroCrossings = zeroCrossings.data();
    parameters.assign(static_cast<std::size_t>(numParameters), 0.0);
    initialStates.assign(static_cast<std::size_t>(numInitialStates), 0.0);
    bind();
}

void TestHost::call(int method)
{
    switch (method) {
    case HostInitializeSizes: mdlInitializeSizes(&record); break;
    case HostInitializeSampleTimes: mdlInitializeSampleTimes(&record); break;
    case HostInitializeConditions: mdlInitializeConditions(record.continuousStates, &record); break;
    case HostOutputs: mdlOutputs(record.outputs, record.continuousStates, record.inputs, &record, 0); break;
    case HostUpdate: mdlUpdate(record.continuousStates, record.inputs, &record, 0); break;
    case HostDerivatives:
        mdlDerivatives(record.derivatives, record.continuousStates, record.inputs, &record, 0);
        break;
    case HostZeroCrossings: mdlZeroCrossings(&record); break;
    case HostTerminate: mdlTerminate(&record); break;
    }
}
