// Time tables, driven as a run drives them: event calls at the time events
// the table registers (through the real registerTimeEvent), plain calls in
// between. The events must be the table's breakpoints, the values those of
// scipy's interpolants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "core/block_state.h"
#include "core/time_event_registration.h"
#include "table_data.h"
#include "table_test_support.h"
#include "matfile/message_buffer.h"
#include "tables/table_registry.h"
#include "tables/time_tables.h"

namespace {

constexpr double kNoEvent = 1e37;

struct TimeCase {
    const char* name;
    std::vector<double> x, y;
    int nipoType, extrapolation;
    double start, t0, tEnd;
    std::vector<double> events, times, values;
};
const TimeCase kTimeCases[] = {
#include "fixtures/time_table_cases.inc"
};

// The simple pair on spline tables: registered at a time, then evaluated
// with the flag set (times from the registration on) or 0 (times all round).
struct SimpleCase {
    const char* name;
    std::vector<double> x, y;
    double registered;
    std::vector<double> times, values, events;
    std::vector<double> heldTimes, heldValues;
};
const SimpleCase kSimpleCases[] = {
#include "fixtures/time_table_simple_cases.inc"
};

// The block's side of a run: the simulation's start time, the phase, and
// the pending time event cleared before every event call.
class TimeTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrvTableReset();
        at(0.0);
    }
    void TearDown() override
    {
        qrvTableReset();
        eventPhase = 0;
        startTime = 0.0;
    }

    // An initial call at t0.
    static void at(double t0)
    {
        startTime = t0;
        currentTime = t0;
        eventPhase = 1;
        nextTimeEvent = kNoEvent;
    }
    static double eventCall(int id, double t)
    {
        eventPhase = 1;
        nextTimeEvent = kNoEvent;
        currentTime = t;
        return qrvTableTimeValueEvent(id, 2, t);
    }
    static double plainCall(int id, double t)
    {
        eventPhase = 0;
        currentTime = t;
        return qrvTableTimeValueEvent(id, 2, t);
    }
    static int timeInit(double start, int nipoType, int extrapolation, const TableData& t)
    {
        int id = -1;
        const Trapped trapped = runTrapped([&] {
            id = qrvTableTimeInit(startTime, start, nipoType, extrapolation, nullptr, nullptr,
                                  t.numbers.data(), t.nrow, t.ncol, t.colWise);
        });
        EXPECT_FALSE(trapped.trapped) << trapped.message;
        return id;
    }
};

TEST_F(TimeTables, RunsSeeTheBreakpointsAndScipysValues)
{
    for (const TimeCase& c : kTimeCases) {
        qrvTableReset();
        const TableData table = lineTable(c.x, {c.y}, 1);
        at(c.t0);
        const int id = timeInit(c.start, c.nipoType, c.extrapolation, table);
        eventCall(id, c.t0);

        std::vector<double> events;
        auto eventsUpTo = [&](double t) {
            while (nextTimeEvent <= t && events.size() < 1000) {
                const double te = nextTimeEvent;
                events.push_back(te);
                eventCall(id, te);
            }
        };
        double scale = 1.0;
        for (double v : c.y) scale = std::max(scale, std::fabs(v));
        const double tolerance = (c.nipoType ? 1e-12 : 1e-13) * scale;
        for (std::size_t k = 0; k < c.times.size(); ++k) {
            eventsUpTo(c.times[k]);
            EXPECT_NEAR(c.values[k], plainCall(id, c.times[k]), tolerance)
                << c.name << " at " << c.times[k];
        }
        eventsUpTo(c.tEnd);
        ASSERT_EQ(c.events.size(), events.size()) << c.name;
        for (std::size_t k = 0; k < events.size(); ++k)
            EXPECT_NEAR(c.events[k], events[k], 1e-12 * (1 + std::fabs(events[k])))
                << c.name << " " << k;
    }
}

// Rows (0, 0), (1, 10), (2, 20).
const TableData kRamp = lineTable({0, 1, 2}, {{0, 10, 20}}, 0);

TEST_F(TimeTables, StartTimeLaterThanTheSimulation)
{
    const int id = timeInit(5.0, 0, 1, kRamp);
    EXPECT_EQ(1, qrvTables[id].eventState);
    EXPECT_EQ(5.0, nextTimeEvent);
    EXPECT_EQ(0.0, eventCall(id, 0.0));
    EXPECT_EQ(5.0, nextTimeEvent);
    EXPECT_EQ(0.0, plainCall(id, 3.0));
    EXPECT_EQ(0.0, eventCall(id, 5.0));
    EXPECT_EQ(6.0, nextTimeEvent);
    EXPECT_EQ(5.0, plainCall(id, 5.5));
}

TEST_F(TimeTables, ATableOfOneRowStartsAtItsStartTime)
{
    const TableData row = lineTable({3}, {{-4}}, 0);
    const int id = timeInit(2.0, 0, 1, row);
    EXPECT_EQ(2.0, nextTimeEvent);
    EXPECT_EQ(0.0, plainCall(id, 1.0));
    EXPECT_EQ(-4.0, eventCall(id, 2.0));
    EXPECT_EQ(kNoEvent, nextTimeEvent);
    EXPECT_EQ(-4.0, plainCall(id, 2.5));
}

TEST_F(TimeTables, HoldKeepsTheLastValue)
{
    const int id = timeInit(0.0, 0, 0, kRamp);
    EXPECT_EQ(1.0, nextTimeEvent);
    eventCall(id, 1.0);
    EXPECT_EQ(2.0, nextTimeEvent);
    EXPECT_EQ(15.0, plainCall(id, 1.5));
    EXPECT_EQ(20.0, eventCall(id, 2.0));
    EXPECT_EQ(3, qrvTables[id].eventState);
    EXPECT_EQ(kNoEvent, nextTimeEvent);
    EXPECT_EQ(20.0, plainCall(id, 2.5));
    EXPECT_EQ(20.0, eventCall(id, 3.0));
}

TEST_F(TimeTables, PeriodicWrapsAtTheEnd)
{
    const int id = timeInit(0.0, 0, 2, kRamp);
    eventCall(id, 1.0);
    EXPECT_EQ(2.0, nextTimeEvent);
    EXPECT_EQ(0.0, eventCall(id, 2.0));
    EXPECT_EQ(2.0, qrvTables[id].periodOffset);
    EXPECT_EQ(1, qrvTables[id].hint[0]);
    EXPECT_EQ(3.0, nextTimeEvent);
    EXPECT_EQ(5.0, plainCall(id, 2.5));
    eventCall(id, 3.0);
    EXPECT_EQ(4.0, nextTimeEvent);
}

TEST_F(TimeTables, AStepIsNoError)
{
    const TableData step = lineTable({0, 1, 1, 2}, {{0, 0, 1, 1}}, 0);
    const int id = timeInit(0.0, 0, 1, step);
    EXPECT_EQ(0.0, plainCall(id, 0.5));
    Trapped t = runTrapped([&] { EXPECT_EQ(1.0, eventCall(id, 1.0)); });
    EXPECT_FALSE(t.trapped) << t.message;
    EXPECT_EQ(1.0, plainCall(id, 1.5));
    EXPECT_EQ(2.0, nextTimeEvent);
}

TEST_F(TimeTables, SplineTablesSplitAtASteps)
{
    // (0, 0), (1, 1) | (1, 3), (2, 4): each side is a spline of two points,
    // a straight line; nothing divides by the zero-length interval.
    const TableData step = lineTable({0, 1, 1, 2}, {{0, 1, 3, 4}}, 0);
    const int id = timeInit(0.0, 1, 1, step);
    EXPECT_DOUBLE_EQ(0.5, plainCall(id, 0.5));
    EXPECT_DOUBLE_EQ(1.5, plainCall(id, 1.5));  // the first interval extended
    EXPECT_EQ(1.0, nextTimeEvent);
    EXPECT_DOUBLE_EQ(3.0, eventCall(id, 1.0));
    EXPECT_DOUBLE_EQ(3.5, plainCall(id, 1.5));
    EXPECT_DOUBLE_EQ(5.0, plainCall(id, 3.0));

    // A step inside a longer table: the spline on each side uses its own
    // side's points only.
    const TableData longer = lineTable({0, 1, 2, 2, 3, 4}, {{0, 1, 4, -4, -3, 0}}, 0);
    const int other = timeInit(0.0, 1, 1, longer);
    const TableData left = lineTable({0, 1, 2}, {{0, 1, 4}}, 0);
    const TableData right = lineTable({2, 3, 4}, {{-4, -3, 0}}, 0);
    const int a = timeInit(0.0, 1, 1, left), b = timeInit(0.0, 1, 1, right);
    for (double t : {0.25, 0.5, 1.0, 1.5, 1.99}) {
        while (nextTimeEvent <= t) {
            const double te = nextTimeEvent;
            eventCall(other, te);
            eventCall(a, te);
        }
        EXPECT_EQ(plainCall(a, t), plainCall(other, t)) << t;
    }
    eventCall(other, 2.0);
    for (double t : {2.0, 2.5, 3.0, 3.5}) {
        eventCall(b, 2.0);
        if (t >= 3.0) {
            eventCall(other, 3.0);
            eventCall(b, 3.0);
        }
        EXPECT_EQ(plainCall(b, t), plainCall(other, t)) << t;
        EXPECT_TRUE(std::isfinite(plainCall(other, t)));
    }
}

TEST_F(TimeTables, TheIntervalMovesOnlyInEventCalls)
{
    const int id = timeInit(0.0, 0, 1, kRamp);
    // Beyond the next time point without an event: the first interval goes on.
    EXPECT_EQ(15.0, plainCall(id, 1.5));
    EXPECT_EQ(1, qrvTables[id].hint[0]);
    // A point counts as reached within a relative tolerance of 1e-6.
    const TableData far = lineTable({0, 1000, 2000}, {{0, 10, 30}}, 0);
    const int other = timeInit(0.0, 0, 1, far);
    eventCall(other, 1000 - 0.5e-3);
    EXPECT_EQ(2, qrvTables[other].hint[0]);
    EXPECT_EQ(2000.0, nextTimeEvent);
    // A periodic table widens it by 1e-6 of its period.
    const TableData period = lineTable({0, 1000, 1001}, {{0, 10, 30}}, 0);
    const int periodic = timeInit(0.0, 0, 2, period);
    eventCall(periodic, 1000 - 1.5e-3);
    EXPECT_EQ(2, qrvTables[periodic].hint[0]);
    EXPECT_EQ(1001.0, nextTimeEvent);
}

// A table that ends at table time 0 has no tolerance at its end: reaching
// it there must still end the events (hold: the last value from then on),
// not register one at the current time.
TEST_F(TimeTables, ATableEndingAtTableTimeZeroEndsItsEventsThere)
{
    const TableData early = lineTable({-2, -1, 0}, {{1, 2, 4}}, 0);
    for (int mode : {0, 1}) {
        qrvTableReset();
        at(0.0);
        const int id = timeInit(3.0, 0, mode, early);
        EXPECT_EQ(3.0, nextTimeEvent);
        EXPECT_EQ(4.0, eventCall(id, 3.0)) << mode;
        EXPECT_EQ(kNoEvent, nextTimeEvent) << mode;
        // Held, or the last interval continued.
        EXPECT_EQ(mode == 0 ? 4.0 : 5.0, plainCall(id, 3.5)) << mode;
        EXPECT_EQ(mode == 0 ? 4.0 : 5.0, eventCall(id, 3.5)) << mode;
        EXPECT_EQ(kNoEvent, nextTimeEvent) << mode;

        // Registered right at its end.
        qrvTableReset();
        at(3.0);
        const int now = timeInit(3.0, 0, mode, early);
        EXPECT_EQ(kNoEvent, nextTimeEvent) << mode;
        EXPECT_EQ(mode == 0 ? TimeAfterLastHeld : TimeWithinPoints, qrvTables[now].eventState);
        EXPECT_EQ(mode == 0 ? 4.0 : 5.0, plainCall(now, 3.5)) << mode;
    }
}

TEST_F(TimeTables, APeriodWithoutLengthHoldsItsValue)
{
    const TableData flat = lineTable({1, 1, 1}, {{2, 5, 7}}, 0);
    const int id = timeInit(0.0, 0, 2, flat);
    EXPECT_EQ(kNoEvent, nextTimeEvent);
    for (double t : {0.0, 0.5, 1.0, 3.0, 10.0}) {
        EXPECT_EQ(7.0, eventCall(id, t)) << t;
        EXPECT_EQ(kNoEvent, nextTimeEvent) << t;
        EXPECT_EQ(7.0, plainCall(id, t + 0.25)) << t;
    }
    // Its start time is still an event.
    const int later = timeInit(4.0, 0, 2, flat);
    EXPECT_EQ(4.0, nextTimeEvent);
    EXPECT_EQ(0.0, plainCall(later, 2.0));
    EXPECT_EQ(7.0, eventCall(later, 4.0));
    EXPECT_EQ(kNoEvent, nextTimeEvent);
}

TEST_F(TimeTables, ChecksAndTexts)
{
    std::string message;
    Trapped t = runTrapped(
        [&] { qrvTableTimeInit(0.0, 0.0, 0, 3, nullptr, nullptr, kRamp.numbers.data(), 3, 2, 0); });
    EXPECT_EQ("Extrapolation argument for table \"NoName(3,2)\"\n"
              "is 3, which is wrong (should be 0, 1 or 2).\n",
              t.message);
    const double oneD = addTable(1, 0, kRamp);
    const int id = timeInit(0.0, 0, 1, kRamp);
    EXPECT_TRAP("Table \"NoName(3,2)\" is not defined for time-interpolation\n"
                "(table defined for 1D-interpolation).\n",
                qrvTableTimeValueEvent(static_cast<int>(oneD), 2, 0.5));
    EXPECT_TRAP("Table \"NoName(3,2)\" is used for time-interpolation\n"
                "in column 3, which is out of range.\n",
                qrvTableTimeValueEvent(id, 3, 0.5));
    EXPECT_TRAP("Table \"NoName(3,2)\" is used for time-interpolation\n"
                "in column 1, which is out of range.\n",
                qrvTableTimeValue(id, 1.4, 0.5, 0));
    EXPECT_TRAP("ID (= 7) of a table is not in the range 0 .. 2\n",
                qrvTableTimeValueEvent(7, 2, 0.5));
    EXPECT_TRAP("ID (= -1) of a table is not in the range 0 .. 2\n",
                qrvTableTimeValue(-0.6, 2, 0.5, 1));
}

TEST_F(TimeTables, AbscissaQueriesReportNothing)
{
    const TableData t = lineTable({-1, 0.5, 4}, {{0, 1, 2}}, 1);
    const int id = timeInit(0.0, 0, 1, t);
    EXPECT_EQ(-1.0, qrvTableFirstAbscissa(id));
    EXPECT_EQ(4.0, qrvTableLastAbscissa(id));
    ConsoleCapture capture;
    EXPECT_EQ(0.0, qrvTableFirstAbscissa(id + 1));
    EXPECT_STREQ("ID (= 1) of a table is not in the range 0 .. 0\n", messageBuffer);
    EXPECT_EQ(0.0, qrvTableLastAbscissa(-3));
    EXPECT_STREQ("ID (= -3) of a table is not in the range 0 .. 0\n", messageBuffer);
    EXPECT_EQ("", capture.take());
}

TEST_F(TimeTables, TheSimplePair)
{
    // Registered before, at and after the inner time point.
    struct Case {
        double time;
        int interval;
        double event;
    } cases[] = {{-1.0, 1, 1.0}, {0.5, 1, 1.0}, {1.0, 2, kNoEvent}, {7.0, 2, kNoEvent}};
    for (const Case& c : cases) {
        qrvTableReset();
        nextTimeEvent = kNoEvent;
        double id = -1;
        Trapped t = runTrapped([&] {
            id = qrvTableTimeInitEvent(c.time, 0, nullptr, nullptr, kRamp.numbers.data(), 3, 2, 0);
        });
        ASSERT_FALSE(t.trapped) << t.message;
        EXPECT_EQ(c.interval, qrvTables[static_cast<int>(id)].hint[0]) << c.time;
        EXPECT_EQ(c.event, nextTimeEvent) << c.time;
    }

    qrvTableReset();
    nextTimeEvent = kNoEvent;
    const double id =
        qrvTableTimeInitEvent(0.0, 0, nullptr, nullptr, kRamp.numbers.data(), 3, 2, 0);
    EXPECT_EQ(15.0, qrvTableTimeValue(id, 2, 1.5, 0));  // the flag 0 never moves the interval
    EXPECT_EQ(1, qrvTables[0].hint[0]);
    nextTimeEvent = kNoEvent;
    EXPECT_EQ(5.0, qrvTableTimeValue(id, 2, 0.5, 1));
    EXPECT_EQ(1.0, nextTimeEvent);
    nextTimeEvent = kNoEvent;
    EXPECT_EQ(10.0, qrvTableTimeValue(id, 2.2, 1.0, 1));
    EXPECT_EQ(2, qrvTables[0].hint[0]);
    EXPECT_EQ(kNoEvent, nextTimeEvent);
    EXPECT_EQ(25.0, qrvTableTimeValue(id, 2, 2.5, 1));

    // A zero-length last interval is reported once the interval reaches it.
    const TableData end = lineTable({0, 1, 1}, {{0, 1, 2}}, 0);
    const double stepped =
        qrvTableTimeInitEvent(0.0, 0, nullptr, nullptr, end.numbers.data(), 3, 2, 0);
    EXPECT_TRAP("The values of the first column of table \"NoName(3,2)\" are\n"
                "NOT STRICT monotonically increasing because\n"
                "   NoName(2,1) (=  1.000000000000000e+00) >=\n"
                "   NoName(3,1) (=  1.000000000000000e+00).\n",
                qrvTableTimeValue(stepped, 2, 1.0, 1));
}

// Splines through the simple pair against scipy's Akima pieces: with the
// flag the interval follows time forward from the one registered (never
// back, the first and last extended beyond the ends) and each call registers
// the next inner time point; with the flag 0 the registered interval is
// extended at any time.
TEST_F(TimeTables, TheSimplePairOnSplinesFollowsScipysPieces)
{
    for (const SimpleCase& c : kSimpleCases) {
        const TableData table = lineTable(c.x, {c.y}, 0);
        const std::size_t n = c.x.size();
        double scale = 1.0;
        for (double v : c.y) scale = std::max(scale, std::fabs(v));
        for (int flag : {1, 0}) {
            qrvTableReset();
            nextTimeEvent = kNoEvent;
            double id = -1;
            Trapped t = runTrapped([&] {
                id = qrvTableTimeInitEvent(c.registered, 1, nullptr, nullptr, table.numbers.data(),
                                           table.nrow, table.ncol, 0);
            });
            ASSERT_FALSE(t.trapped) << c.name << ": " << t.message;
            const int interval = qrvTables[static_cast<int>(id)].hint[0];
            EXPECT_EQ(interval < static_cast<int>(n) - 1 ? c.x[interval] : kNoEvent, nextTimeEvent)
                << c.name;
            const std::vector<double>& times = flag ? c.times : c.heldTimes;
            const std::vector<double>& values = flag ? c.values : c.heldValues;
            ASSERT_EQ(times.size(), values.size()) << c.name;
            for (std::size_t k = 0; k < times.size(); ++k) {
                nextTimeEvent = kNoEvent;
                double value = 0.0;
                t = runTrapped([&] { value = qrvTableTimeValue(id, 2, times[k], flag); });
                ASSERT_FALSE(t.trapped) << c.name << ": " << t.message;
                EXPECT_NEAR(values[k], value, 1e-12 * std::max(scale, std::fabs(values[k])))
                    << c.name << " flag " << flag << " at " << times[k];
                EXPECT_EQ(flag ? c.events[k] : kNoEvent, nextTimeEvent)
                    << c.name << " flag " << flag << " at " << times[k];
            }
            if (!flag) {
                EXPECT_EQ(interval, qrvTables[static_cast<int>(id)].hint[0]) << c.name;
            }
        }
    }
}

TEST_F(TimeTables, RegistrationStartsFromAClearState)
{
    // A held table past its end leaves its slot in state 3; the table
    // registered next in that slot must not inherit it.
    const int held = timeInit(0.0, 0, 0, kRamp);
    eventCall(held, 1.0);
    eventCall(held, 2.0);
    ASSERT_EQ(3, qrvTables[held].eventState);
    qrvTableReset();
    const double id =
        qrvTableTimeInitEvent(0.0, 0, nullptr, nullptr, kRamp.numbers.data(), 3, 2, 0);
    ASSERT_EQ(held, static_cast<int>(id));
    EXPECT_EQ(0, qrvTables[held].eventState);
    EXPECT_EQ(5.0, plainCall(held, 0.5));
}

}  // namespace
