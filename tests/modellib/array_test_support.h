// Shared helpers of the array tests: an armed error handler, the numpy
// fixtures and array comparison.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "modellib/array_core.h"
#include "core/block_state.h"
#include "capture.h"
#include "modellib/real_array.h"
#include "modellib/temp_pools.h"
#include "trap_harness.h"

// The message errorTrap printed for body, or "(no trap)".
template <class F>
std::string trapMessage(F&& body)
{
    std::string text;
    if (!trappedText(body, &text)) return "(no trap)";
    if (text.rfind(kTrapTimeLine, 0) == 0) text = text.substr(std::strlen(kTrapTimeLine));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct FixtureArray {
    const char* name;
    int ndims;
    const int* dims;
    int count;
    const double* data;
};

#include "fixtures/real_array_cases.inc"

inline const FixtureArray* findFixture(const char* name)
{
    for (const FixtureArray& f : kFixtures)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

// A pool copy of the named fixture array.
inline RealArray fixture(const char* name)
{
    const FixtureArray* f = findFixture(name);
    EXPECT_NE(f, nullptr) << name;
    if (!f) return RealArray{0, nullptr, nullptr};
    RealArray r = realArrayCreateFromDims(f->ndims, f->dims);
    for (int i = 0; i < f->count; ++i) r.data[i] = f->data[i];
    return r;
}

// Shape and elements of `actual` against the named fixture: exact, or within
// a relative tolerance where the oracle sums in another order.
inline ::testing::AssertionResult matchesFixture(RealArray actual, const char* name,
                                                 double rtol = 0.0)
{
    const FixtureArray* f = findFixture(name);
    if (!f) return ::testing::AssertionFailure() << "no fixture " << name;
    if (actual.ndims != f->ndims)
        return ::testing::AssertionFailure() << name << ": ndims " << actual.ndims << " != " << f->ndims;
    for (int i = 0; i < f->ndims; ++i)
        if (actual.dims[i] != f->dims[i])
            return ::testing::AssertionFailure() << name << ": size " << i + 1 << " is "
                                                 << actual.dims[i] << ", expected " << f->dims[i];
    for (int i = 0; i < f->count; ++i) {
        double a = actual.data[i], e = f->data[i];
        bool ok = rtol == 0.0 ? a == e : std::abs(a - e) <= rtol * std::abs(e) + 1e-300;
        if (!ok)
            return ::testing::AssertionFailure()
                   << name << ": element " << i << " is " << a << ", expected " << e;
    }
    return ::testing::AssertionSuccess();
}

// Fresh pools and quiet, fixed driver state for every test.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tempPoolsReset();
        logFlags = 0;
        currentTime = 0.0;
        errorHandlerArmed = 0;
    }
    void TearDown() override { errorHandlerArmed = 0; }
};
