// Shared helpers of the delay tests: an armed error handler with the text the
// trap printed, empty registries around every test, and the samples a ring
// holds.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "core/block_state.h"
#include "tables/call_order_delays.h"
#include "tables/delay_ring.h"
#include "tables/table_lifecycle.h"
#include "trap_harness.h"

// What errorTrap printed for body ("(no trap)" when it returned): the whole
// command-window text, time line included.
template <class F>
std::string trapText(F&& body)
{
    std::string text;
    return trappedText(body, &text) ? text : "(no trap)";
}

// The command-window text of errorTrap for message at time 0.
inline std::string trapReport(const std::string& message)
{
    return kTrapTimeLine + message + "\n";
}

// Both registries and the call-order state as at load, before and after
// every test.
class DelayTest : public ::testing::Test {
protected:
    void SetUp() override { clearRegistries(); }
    void TearDown() override { clearRegistries(); }
    static void clearRegistries()
    {
        errorHandlerArmed = 0;
        eventPassCounter = 0;  // outside any call of the event driver
        initialCall = 0;
        delayFreeAll();
        delayFreeByOrder();
    }
};

// The samples in use, from the tail forward to the head.
inline std::vector<std::pair<double, double>> liveSamples(const DelayBuffer& b)
{
    std::vector<std::pair<double, double>> s;
    for (int k = b.tail, n = 0; n < b.size; k = nextSlot(b, k), ++n) {
        s.emplace_back(b.times[k], b.values[k]);
        if (k == b.head) break;
    }
    return s;
}

// True when every index of the ring lies inside its slots and lookup among
// the samples in use.
inline bool ringConsistent(const DelayBuffer& b)
{
    auto inside = [&](int k) { return k >= 0 && k < b.size; };
    if (!b.times || b.values != b.times + b.size || !inside(b.tail) || !inside(b.head) ||
        !inside(b.lookup))
        return false;
    return b.lookup != b.tail && slotOffset(b, b.lookup) <= slotOffset(b, b.head);
}
