// Helpers of the table tests: a call run with an error handler armed as the
// event driver arms it, and the text that errorTrap reported.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <string>

#include "capture.h"
#include "core/block_state.h"

struct Trapped {
    bool trapped = false;
    std::string message;  // the reported text, without errorTrap's time line
    std::string console;  // everything printed during the call
};

// Runs f() with a handler armed in errorJumpBuffer. The jump from errorTrap
// lands here, so f must keep to plain data between its start and a trap:
// no object with a destructor may live in its frame.
template <typename F>
Trapped runTrapped(F&& f)
{
    Trapped result;
    ConsoleCapture capture;
    logFlags = 0;
    if (setjmp(errorJumpBuffer) == 0) {
        errorHandlerArmed = 1;
        f();
        errorHandlerArmed = 0;
    } else {
        errorHandlerArmed = 0;
        result.trapped = true;
    }
    result.console = capture.take();
    if (result.trapped) {
        const std::string head = "The following error was detected at time: ";
        std::string text = result.console;
        const std::size_t start = text.rfind(head);
        if (start != std::string::npos) {
            const std::size_t line = text.find('\n', start);
            text = text.substr(line + 1);
            if (!text.empty() && text.back() == '\n') text.pop_back();
        }
        result.message = text;
    }
    return result;
}

// Expects f() to end in errorTrap with exactly this text.
#define EXPECT_TRAP(text, ...)                                            \
    do {                                                                  \
        const Trapped trapped_ = runTrapped([&] { __VA_ARGS__; });        \
        EXPECT_TRUE(trapped_.trapped) << "no trap, expected: " << (text); \
        EXPECT_EQ(std::string(text), trapped_.message);                   \
    } while (0)

// Relative difference, with an absolute floor for values near zero.
inline double relativeError(double actual, double expected)
{
    const double scale = std::fabs(expected) > 1.0 ? std::fabs(expected) : 1.0;
    return std::fabs(actual - expected) / scale;
}
