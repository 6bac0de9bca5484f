// Every delay routine called in random order with arbitrary times, values,
// ids, sizes and directions (NaN, infinities, huge and repeated numbers
// among them), with the block's lifecycle hooks in between. Each call either
// returns or fails through the trap; the rings keep their indices inside
// their storage. A hang would stop the test; the sanitizer build runs it too.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "delay_test_support.h"
#include "tables/delay_buffers.h"
#include "tables/derivative_memories.h"
#include "tables/window_buffers.h"

namespace {

struct Arbitrary {
    std::mt19937_64 rng;
    double lastTime = 0.0;

    explicit Arbitrary(unsigned seed) : rng(seed) {}
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    double special()
    {
        const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 1e300, -1e300, 1e22, -1e22, 0.0, -0.0, 5e-324,
                                 std::numeric_limits<double>::max()};
        return values[below(sizeof values / sizeof values[0])];
    }
    // Mostly a time near the last, as an integrator goes; sometimes anything.
    double time()
    {
        double r = unit();
        if (r < 0.02) return lastTime = special();
        if (r < 0.1) return lastTime;                                  // the same again
        if (r < 0.15) return lastTime += (unit() - 0.5) * 2e-11;       // within the tolerance
        if (r < 0.3) return lastTime -= unit() * (r < 0.2 ? 0.05 : 100.0);  // back
        if (!std::isfinite(lastTime)) lastTime = 0.0;
        return lastTime += unit() * 0.05;
    }
    double value() { return unit() < 0.03 ? special() : (unit() - 0.5) * 10.0; }
    double delayTime()
    {
        double r = unit();
        if (r < 0.03) return special();
        if (r < 0.1) return -unit() * 200.0;
        return unit() * 0.5;
    }
    double size()
    {
        double r = unit();
        if (r < 0.05) return special();
        if (r < 0.15) return (unit() - 0.5) * 10.0;  // below the minimum, negative
        return 2.0 + below(60);
    }
    double id(int live)
    {
        double r = unit();
        if (r < 0.03) return special();
        if (r < 0.1) return (unit() - 0.5) * 6000.0;
        return live > 0 ? below(live) + (unit() - 0.5) * 0.5 : 0.0;
    }
};

bool indicesInside(const DelayBuffer& b)
{
    auto inside = [&](int k) { return k >= 0 && k < b.size; };
    return b.times && b.values == b.times + b.size && inside(b.tail) && inside(b.head) &&
           inside(b.lookup);
}

// The first record whose indices left its storage, or "".
std::string registryFault()
{
    int live = delayCount >= 0 ? delayCount + 1 : delayCallCount;
    for (int k = 0; k < live; ++k) {
        // Identified delays and windows keep lookup among the samples in use.
        if (!indicesInside(delayTable[k]) || (delayCount >= 0 && !ringConsistent(delayTable[k])))
            return "delay record " + std::to_string(k);
    }
    for (int k = 0; k <= derivativeCount; ++k)
        if (!indicesInside(derivativeTable[k])) return "derivative record " + std::to_string(k);
    return "";
}

using DelayStress = DelayTest;

TEST_F(DelayStress, ArbitraryCallsEndInBoundedTimeWithTheRingsIntact)
{
    StdoutCapture out;  // the call-order warnings
    ConsoleCapture console;
    logFlags = LogQuiet;
    long calls = 0, traps = 0;
    std::string fault;
    for (unsigned seed = 1; seed <= 12 && fault.empty(); ++seed) {
        Arbitrary a(seed);
        clearRegistries();
        for (int step = 0; step < 40000; ++step) {
            int op = a.below(16);
            int delayLive = delayCount >= 0 ? delayCount + 1 : delayCallCount;
            double id = a.id(op == 5 ? derivativeCount + 1 : delayLive);
            double t = a.time(), u = a.value(), d = a.delayTime(), size = a.size();
            int windowId = static_cast<int>(a.unit() < 0.1 ? a.below(4000) - 2000 : (delayLive > 0 ? a.below(delayLive) : 0));
            int direction = a.below(3) - 1;
            double left = 0.0, right = 0.0;
            bool trappedOut = trapped([&] {
                switch (op) {
                case 0: delayInit(d, size, t, u); break;
                case 1: delayBlock(id, d, t, u); break;
                case 2: delayStore(&id, &t, &u); break;
                case 3: delayLookup(&id, &d, &t); break;
                case 4: derivativeInit(t, u); break;
                case 5: derivativeBlock(id, t, u); break;
                case 6: delayInitWindow(size, t, u); break;
                case 7: delayRead(u, -u, t, direction, windowId, &left, &right); break;
                case 8: delayWrite(u, -u, t, direction, windowId); break;
                case 9: delayReadWrite(u, -u, t, direction, windowId, &left, &right); break;
                case 10: delayByOrder(d, t, u, size); break;
                case 11: derivativeByOrder(t, u); break;
                case 12:
                    delayStoreByOrder(&id, &t, &u);
                    delayLookupByOrder(&id, &t);
                    break;
                case 13:
                    derivativeStoreByOrder(&id, &t, &u);
                    derivativeQuotientByOrder(&id, &t);
                    break;
                case 14: delayNewPass(); break;
                default:
                    // A (re)initialisation, now and then also the call-order release.
                    delayFreeAll();
                    if (a.unit() < 0.3) delayFreeByOrder();
                    break;
                }
            });
            ++calls;
            if (trappedOut) ++traps;
            fault = registryFault();
            if (!fault.empty()) {
                fault += " after op " + std::to_string(op) + ", seed " + std::to_string(seed) +
                         ", step " + std::to_string(step);
                break;
            }
            if (step % 1000 == 0) console.take();
        }
    }
    logFlags = 0;
    out.finish();
    EXPECT_EQ(fault, "");
    // Both outcomes were reached often.
    EXPECT_GT(traps, calls / 20);
    EXPECT_LT(traps, calls / 2);
}

}  // namespace
