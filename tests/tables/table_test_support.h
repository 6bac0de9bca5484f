// Helpers of the table tests: the expectation that a call ends in errorTrap
// with a given text (through runTrapped of trap_harness.h), and a relative
// error.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "trap_harness.h"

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
