// Tap changers, relation sites and when-clauses with scripted load voltages.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "level1_standin.h"
#include "whole_relations.h"
#include "whole_test_support.h"

using namespace whole;
using wholetest::BlockHost;
using wholetest::DirectModel;
using wholetest::OutputChange;

namespace {

// Marks entries of z that no relation wrote. The tests compare it with exact equality, so it has
// to be a number the crossing formulas do not reach with the values used here.
constexpr double kSentinel = -12345.0;

// Puts the model through one initial evaluation and then wipes the traces the tests look at. A
// mark of 1 or a changed z entry seen later therefore comes from the crossing call under test.
struct TapChangerSites : ::testing::Test {
    DirectModel m;
    void SetUp() override
    {
        m.initialise();
        resetLevel1Script();
        // The phase flags are globals that have to be set before evaluate(), which passes only the
        // demand and the vectors.
        m.flags(1, 1, 1, 0.0);
        m.evaluate(DemandInitial);
        // Relations count from 1, so relationMark[0] is left out, whereas z counts from 0 and
        // holds two entries per relation.
        for (int i = 1; i <= NumRelations; ++i) relationMark[i] = 0;
        std::fill(m.z.begin(), m.z.end(), kSentinel);
    }
    // Sets what the when-clauses see as the values of the previous pass. The pre value of timer is
    // not among them, so a test that depends on it sets it separately.
    void setPre(int k, double idle, double wait, double action, double toohigh, double toolow)
    {
        preValues[Pre::idle(k)] = idle;
        preValues[Pre::wait(k)] = wait;
        preValues[Pre::action(k)] = action;
        preValues[Pre::toohigh(k)] = toohigh;
        preValues[Pre::toolow(k)] = toolow;
    }
    // One evaluation outside the initial and event phases, where stored relation results decide
    // the logic while the crossing values are computed afresh. levelDone goes back to 0 so that
    // levels finished by an earlier call are evaluated again at the new time.
    void crossingCall(double t)
    {
        m.flags(0, 0, 0, t);
        m.levelDone = 0;
        m.evaluate(DemandCrossings);
    }
};

TEST_F(TapChangerSites, EveryRelationWritesItsOwnCrossingPair)
{
    const double t = 50.0;
    // Each parameter scales with k, so a site that reads another tap changer's slot gives a
    // different number. For example, waitDelay comes to 38.5, 27 and 15.5 for k = 1, 2, 3.
    for (int k = 1; k <= 3; ++k) {
        setPre(k, 0, 1, 1, 0, 1);  // reaches R1, R2 (stored false), R3 and R4
        m.p[P::Delay(k)] = 10.0 * k;
        m.p[P::MechDelay(k)] = 0.25 * k;
        m.p[P::DB(k)] = 0.01 * k;
        // The pre value and the current value of timer differ on purpose: waitDelay has to use
        // pre(timer), the other three delay relations timer itself. For k = 1 that separates 50 -
        // 1.5 - 10 = 38.5 from 50 - 2.5 - 10 = 37.5.
        preValues[Pre::timer(k)] = 1.5 * k;
        m.w[W::timer(k)] = 2.5 * k;
        m.u[U::TapVref(k)] = 1.0 + 0.001 * k;
        level1Script.Vload[k - 1] = 0.9 + 0.03 * k;
    }
    crossingCall(t);

    // NaN equals nothing, itself included, so a relation compared without an expected value having
    // been filled in fails.
    std::vector<double> expected(NumRelations + 1, std::nan(""));
    for (int k = 1; k <= 3; ++k) {
        const double delay = 10.0 * k, mech = 0.25 * k;
        const double deviation = (0.9 + 0.03 * k) - (1.0 + 0.001 * k);
        // The brackets follow the crossing expressions of the model. The comparison below is
        // exact, and another grouping could round differently in the last bit.
        expected[Rel::waitDelay(k)] = (t - 1.5 * k) - delay;
        expected[Rel::actionDelay(k)] = (t - 2.5 * k) - delay;
        expected[Rel::actionMechDelay(k)] = (t - 2.5 * k) - (delay + mech);
        // Same value as actionMechDelay: for k = 1 both are 47.5 - 10.25 = 37.25. The two sites
        // differ in their relation number and in the condition that reaches them.
        expected[Rel::idleMechDelay(k)] = (t - 2.5 * k) - (delay + mech);
        expected[Rel::toohigh(k)] = deviation - 0.5 * (0.01 * k);
        expected[Rel::toolow(k)] = deviation - (-0.5) * (0.01 * k);
    }
    // The numbering of the sites.
    EXPECT_EQ(Rel::waitDelay(3), 1);
    // The order of the tap changers is not uniform: number 3 comes first in relations 1 to 9 and
    // 17 to 22, but number 1 comes first in 14 to 16.
    EXPECT_EQ(Rel::actionMechDelay(1), 9);
    EXPECT_EQ(Rel::idleMechDelay(1), 14);
    EXPECT_EQ(Rel::idleMechDelay(3), 16);
    EXPECT_EQ(Rel::toohigh(3), 17);
    EXPECT_EQ(Rel::toolow(1), 22);

    for (int i = 1; i <= NumRelations; ++i) {
        SCOPED_TRACE(i);
        if (i >= 10 && i <= 13) {  // the exciter-limit relations are not the tap changers'
            EXPECT_EQ(m.z[2 * i - 2], kSentinel);
            EXPECT_EQ(m.z[2 * i - 1], kSentinel);
            EXPECT_EQ(relationMark[i], 0);
            continue;
        }
        EXPECT_EQ(relationCrossing[i], expected[i]);
        // Relation i owns the zero-based pair 2i - 2 and 2i - 1, so relation 22 fills z[42] and
        // z[43]. Both entries carry the crossing value less the relation's offset, while
        // relationCrossing keeps it without the offset.
        EXPECT_EQ(m.z[2 * i - 2], expected[i] - relationOffset[i]);
        EXPECT_EQ(m.z[2 * i - 1], expected[i] - relationOffset[i]);
        EXPECT_EQ(relationMark[i], 1);
    }
}

TEST_F(TapChangerSites, RelationTextsAndKinds)
{
    EXPECT_STREQ(relationTexts[1].expression,
                 "time-pre(Controller.TapCon.timer[3]) < Controller.TapCon.Delay[3]");
    EXPECT_STREQ(relationTexts[18].crossing,
                 "(System.Vload[3]-TapVref[3])-((-0.5)*Controller.TapCon.DB[3])");
    EXPECT_STREQ(relationTexts[14].crossing,
                 "(time-Controller.TapCon.timer[1])-(Controller.TapCon.Delay[1]+Controller."
                 "TapCon.MechDelay[1])");
    EXPECT_STREQ(relationTexts[11].expression, "System.Vgen[2] > Controller.GenVref[2]");
    // The relations written with "<"; the rest use ">". The loop checks the flag and the operator
    // in the text together, so neither can change alone.
    const int lessThan[] = {1, 3, 4, 6, 7, 9, 18, 20, 22};
    for (int i = 1; i <= NumRelations; ++i) {
        bool less = false;
        for (int j : lessThan) less = less || j == i;
        EXPECT_EQ(relationTexts[i].lessThan, less ? 1 : 0) << i;
        const char* op = less ? " < " : " > ";
        EXPECT_NE(std::string(relationTexts[i].expression).find(op), std::string::npos) << i;
    }
}

TEST(TapChangerDeadBand, TooHighAndTooLowAgainstTheBand)
{
    struct Case {
        double db, deviation;
        double toohigh, toolow;
    };
    // The limits are plus and minus half the dead band and both comparisons are strict. With 0.03
    // the limit is 0.015, so 0.0151 is too high and 0.0149 is not. With a zero band a deviation of
    // exactly 0 sets neither flag. With -0.03 the limits change places, and 0 is both above -0.015
    // and below 0.015.
    const Case cases[] = {
        {0.03, 0.0151, 1, 0}, {0.03, 0.0149, 0, 0}, {0.03, -0.0149, 0, 0}, {0.03, -0.02, 0, 1},
        {0.0, 0.0, 0, 0},     {0.0, 1e-12, 1, 0},   {0.0, -1e-12, 0, 1},   {-0.03, 0.0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviation);
        SCOPED_TRACE(c.db);
        DirectModel m;
        m.initialise();
        resetLevel1Script();
        for (int k = 1; k <= 3; ++k) {
            m.p[P::DB(k)] = c.db;
            m.u[U::TapVref(k)] = 1.0;
            // With a set point of 1.0 the model gets the deviation back by subtraction. Even 1e-12
            // survives this, as doubles near 1 are about 2e-16 apart.
            level1Script.Vload[k - 1] = 1.0 + c.deviation;
        }
        m.flags(1, 1, 1, 0.0);
        m.evaluate(DemandInitial);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(m.w[W::toohigh(k)], c.toohigh);
            EXPECT_EQ(m.w[W::toolow(k)], c.toolow);
        }
    }
}

// A row gives the pre values and the stored result of R2, then which of R1 to R4 the crossing call
// should reach. R1 to R4 stand for waitDelay, actionDelay, actionMechDelay and idleMechDelay.
struct ShortCircuitCase {
    const char* name;
    double idle, wait, action, toohigh, toolow;
    int storedR2;
    bool r1, r2, r3, r4;  // reached
};

TEST_F(TapChangerSites, ShortCircuitLeavesSkippedRelationsAlone)
{
    // The rows follow from the order of the conditions: R1 needs wait and one of the band flags,
    // R2 needs wait, R4 needs action. R3 needs action too, but is skipped once wait and R2 have
    // already made the "or" true, as in the row "delay passed".
    const ShortCircuitCase cases[] = {
        {"all pre values 0", 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"waiting, in band", 0, 1, 0, 0, 0, 0, false, true, false, false},
        {"waiting, too high", 0, 1, 0, 1, 0, 0, true, true, false, false},
        {"idle, too high", 1, 0, 0, 1, 0, 0, false, false, false, false},
        {"waiting and acting, delay passed", 0, 1, 1, 0, 1, 1, true, true, false, true},
        {"waiting and acting, delay running", 0, 1, 1, 0, 1, 0, true, true, true, true},
        {"acting only", 0, 0, 1, 0, 0, 0, false, false, true, true},
    };
    const int k = 2;
    for (const ShortCircuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture object, so memory, marks and sentinels are renewed before
        // each row; otherwise a mark from the previous row would count as reached.
        SetUp();
        setPre(k, c.idle, c.wait, c.action, c.toohigh, c.toolow);
        // Stored after SetUp(), so that its initial evaluation cannot replace the value.
        relationResult[Rel::actionDelay(k)] = c.storedR2;
        // Read before the crossing call, because the expected action below depends on the result
        // that was stored when the call began.
        const bool storedR3 = relationResult[Rel::actionMechDelay(k)] != 0;
        crossingCall(40.0);
        const int rel[4] = {Rel::waitDelay(k), Rel::actionDelay(k), Rel::actionMechDelay(k),
                            Rel::idleMechDelay(k)};
        const bool reached[4] = {c.r1, c.r2, c.r3, c.r4};
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(rel[j]);
            EXPECT_EQ(relationMark[rel[j]], reached[j] ? 1 : 0);
            if (reached[j]) {
                EXPECT_NE(m.z[2 * rel[j] - 2], kSentinel);
            } else {
                EXPECT_EQ(m.z[2 * rel[j] - 2], kSentinel);
                EXPECT_EQ(m.z[2 * rel[j] - 1], kSentinel);
            }
        }
        // The dead-band relations are always evaluated.
        EXPECT_EQ(relationMark[Rel::toohigh(k)], 1);
        EXPECT_EQ(relationMark[Rel::toolow(k)], 1);
        // Outside the event phase the stored results decide.
        const bool action = (c.wait != 0 && c.storedR2) || (c.action != 0 && storedR3);
        EXPECT_EQ(m.w[W::action(k)], action ? 1.0 : 0.0);
    }
}

// A tap changer's setting and the scripted voltage of its load bus.
struct TapSetup {
    // vload - tapVref against half of db gives the direction: 1.0 - 1.03 = -0.03 lies below
    // -0.015, which is too low, and pos steps up by one.
    double delay, mechDelay, db, pos0, tapVref, vload;
};

struct ScenarioCase {
    const char* name;
    TapSetup tap[3];
    double stopTime;
    std::vector<OutputChange> expectedPositions;  // changes of Y pos[k], in time order
};

// Relies on the three pos outputs having consecutive numbers, and keeps the time order in which
// the host recorded the changes.
std::vector<OutputChange> positionChanges(const BlockHost& b)
{
    std::vector<OutputChange> out;
    for (const OutputChange& c : b.changes)
        if (c.output >= Y::pos(1) && c.output <= Y::pos(3)) out.push_back(c);
    return out;
}

// The script and the parameters must be complete before b.start(), which already performs the
// major step at time 0. The values of that first step are not recorded as changes.
void startScenario(BlockHost& b, const TapSetup (&tap)[3])
{
    resetLevel1Script();
    std::vector<double> p = wholetest::defaultParameters();
    std::vector<double> u = wholetest::baseInputs();
    for (int k = 1; k <= 3; ++k) {
        const TapSetup& s = tap[k - 1];
        p[P::Delay(k)] = s.delay;
        p[P::MechDelay(k)] = s.mechDelay;
        p[P::DB(k)] = s.db;
        p[P::pos0(k)] = s.pos0;
        u[U::TapVref(k)] = s.tapVref;
        level1Script.Vload[k - 1] = s.vload;
    }
    b.start(p, u);
}

// A move comes Delay + MechDelay after timer, which then restarts at the instant of the move. With
// 4.3 + 2.1 = 6.4, tap changer 2 of the first case moves at 6.4, 12.8 and so on, and goes from 3
// to 10 in seven moves, the last at 44.8. Tap changer 3 has a period of 11.7, so its sixth move,
// at 70.2, falls after the stop time.
TEST(TapChangerScenarios, MovesAtTimerPlusDelayPlusMechDelay)
{
    const int p1 = Y::pos(1), p2 = Y::pos(2), p3 = Y::pos(3);
    // With the negative dead band both flags are set and the upward step takes precedence. Only at
    // +10, where it is blocked, does the downward one apply, so tap changer 1 goes 9, 10, 9, 10.
    const std::vector<ScenarioCase> cases = {
        // Instants chosen so that no two tap changers' events coincide.
        {"too low, own delays, limit +10",
         {{30, 1, 0.03, 8, 1.03, 1.0}, {4.3, 2.1, 0.03, 3, 1.03, 1.0},
          {11.3, 0.4, 0.03, -10, 1.03, 1.0}},
         70.0,
         {{6.4, p2, 4},   {11.7, p3, -9}, {12.8, p2, 5},  {19.2, p2, 6},  {23.4, p3, -8},
          {25.6, p2, 7},  {31, p1, 9},    {32, p2, 8},    {35.1, p3, -7}, {38.4, p2, 9},
          {44.8, p2, 10}, {46.8, p3, -6}, {58.5, p3, -5}, {62, p1, 10}}},
        {"too high, simultaneous, limit -10",
         {{30, 1, 0.03, -9, 0.97, 1.0}, {30, 1, 0.03, 3, 0.97, 1.0}, {30, 1, 0.03, 3, 0.97, 1.0}},
         100.0,
         {{31, p1, -10}, {31, p2, 2}, {31, p3, 2}, {62, p2, 1}, {62, p3, 1}, {93, p2, 0},
          {93, p3, 0}}},
        {"negative dead band: too low wins, down from +10",
         {{30, 1, -0.03, 9, 1.0, 1.0}, {30, 1, -0.03, 3, 1.0, 1.0}, {30, 1, 0.03, 3, 1.0, 1.0}},
         100.0,
         {{31, p1, 10}, {31, p2, 4}, {62, p1, 9}, {62, p2, 5}, {93, p1, 10}, {93, p2, 6}}},
        {"in band: no move", {{30, 1, 0.03, -1, 1.0, 1.0}, {30, 1, 0.03, 3, 1.01, 1.0},
                              {30, 1, 0.03, 3, 0.99, 1.0}},
         100.0,
         {}},
    };
    for (const ScenarioCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlockHost b;
        startScenario(b, c.tap);
        // Host steps of 1 s do not land on instants such as 6.4, so these cases also need the
        // crossing values to change sign there for the bisection to find them.
        ASSERT_TRUE(b.runTo(c.stopTime, 1.0));
        const std::vector<OutputChange> got = positionChanges(b);
        // The equal count matters together with the search below, which by itself would not notice
        // an expected move that never happened.
        EXPECT_EQ(got.size(), c.expectedPositions.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            // Simultaneous moves may come in any order within their step.
            bool found = false;
            for (const OutputChange& e : c.expectedPositions)
                found = found || (std::fabs(e.time - got[i].time) < 1e-6 &&
                                  e.output == got[i].output && e.value == got[i].value);
            EXPECT_TRUE(found) << "output " << got[i].output << " -> " << got[i].value << " at "
                               << got[i].time;
        }
        // Moves at one instant land in the same major step.
        for (const OutputChange& a : got)
            for (const OutputChange& e : got)
                if (std::fabs(a.time - e.time) < 1e-6) {
                    // Exact equality is meant: a change carries the time of its major step, so two
                    // steps a tiny interval apart would differ here though they pass the 1e-6
                    // test.
                    EXPECT_EQ(a.time, e.time);
                }
    }
}

// Tap changer 2 is too low but already at 10. Its cycle of 5 + 2 = 7 s goes on, with timer
// restarting at 7, 14, 21 and 28 before the run ends at 30.
TEST(TapChangerScenarios, AtTheLimitTheCycleGoesOn)
{
    const TapSetup tap[3] = {{30, 1, 0.03, -1, 1.0, 1.0}, {5, 2, 0.03, 10, 1.03, 1.0},
                             {30, 1, 0.03, 3, 1.0, 1.0}};
    BlockHost b;
    startScenario(b, tap);
    ASSERT_TRUE(b.runTo(30.0, 1.0));
    // pos stays at 10, while timer restarts after every move.
    EXPECT_TRUE(b.changesOf(Y::pos(2)).empty());
    const std::vector<OutputChange> timers = b.changesOf(Y::timer(2));
    ASSERT_EQ(timers.size(), 4u);
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(timers[n].time, 7.0 * (n + 1), 1e-6);
    // timer takes the time of the event itself, so it matches the recorded step time exactly,
    // although that time is only near a multiple of 7.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(timers[n].value, timers[n].time);
    const std::vector<OutputChange> actions = b.changesOf(Y::action(2));
    // Four rises, at 5, 12, 19 and 26, and four falls, at 7, 14, 21 and 28; the next rise would be
    // at 33.
    ASSERT_EQ(actions.size(), 8u);  // rises at 5, falls at 7, ...
    EXPECT_NEAR(actions[0].time, 5.0, 1e-6);
    EXPECT_EQ(actions[0].value, 1.0);
    EXPECT_NEAR(actions[1].time, 7.0, 1e-6);
    EXPECT_EQ(actions[1].value, 0.0);
}

TEST(TapChangerScenarios, VoltageLeavingTheBandStartsTheDelay)
{
    const TapSetup tap[3] = {{30, 1, 0.03, -1, 1.0, 1.0}, {30, 1, 0.03, 3, 1.0, 1.0},
                             {30, 1, 0.03, 3, 1.0, 1.0}};
    BlockHost b;
    startScenario(b, tap);
    // Set after startScenario(), which resets the script. From 10 s on the first load voltage is
    // 0.95, a deviation of -0.05 against a limit of -0.015.
    level1Script.stepTime = 10.0;
    level1Script.VloadAfter[0] = 0.95;
    ASSERT_TRUE(b.runTo(80.0, 1.0));
    const std::vector<OutputChange> timers = b.changesOf(Y::timer(1));
    ASSERT_GE(timers.size(), 2u);
    EXPECT_NEAR(timers[0].time, 10.0, 1e-6);
    EXPECT_EQ(timers[0].value, timers[0].time);
    const std::vector<OutputChange> moves = b.changesOf(Y::pos(1));
    // The delay counts from the voltage step, not from the start: 10 + 30 + 1 = 41, then 41 + 31 =
    // 72. A third move would come at 103, after the end of the run.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[0].time, 41.0, 1e-6);
    EXPECT_EQ(moves[0].value, 0.0);
    EXPECT_NEAR(moves[1].time, 72.0, 1e-6);
    EXPECT_EQ(moves[1].value, 1.0);
    EXPECT_TRUE(b.changesOf(Y::pos(2)).empty());
    EXPECT_TRUE(b.changesOf(Y::pos(3)).empty());
    // Level 3 has copied the final values.
    const double* w = b.auxiliaries();
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(w[W::posCopy(k)], w[W::pos(k)]);
        EXPECT_EQ(w[W::posCopy2(k)], w[W::pos(k)]);
        EXPECT_EQ(w[W::timerCopy(k)], w[W::timer(k)]);
        EXPECT_EQ(w[W::idleCopy(k)], w[W::idle(k)]);
        EXPECT_EQ(w[W::waitCopy(k)], w[W::wait(k)]);
        EXPECT_EQ(w[W::actionCopy(k)], w[W::action(k)]);
        // Two percent per position: tap changer 1 ends at 1 and gives 1.02, tap changers 2 and 3
        // stay at 3 and give 1.06.
        EXPECT_EQ(w[W::Tr_n(k)], 1 + 0.02 * w[W::pos(k)]);
    }
}

// The model's own logic at an exact tie: a second event pass at exactly
// timer + Delay sees both "time - pre(timer) < Delay" and "time - timer >
// Delay" false (the marks were cleared, so no hysteresis offset applies), and
// idle, wait and action all end at 0 for good. Kept as the model defines it.
TEST(TapChangerScenarios, SecondPassAtExactlyTimerPlusDelayStopsTheTapChanger)
{
    // The two cases differ only in the time of the concurrent event, and stuck says whether tap
    // changers 1 and 2 are expected to stop for good.
    struct Case {
        const char* name;
        double eventTime;
        bool stuck;
    };
    const Case cases[] = {{"exactly at timer + Delay", 30.0, true},
                          {"just after", 30.0 + 1e-9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectModel m;
        m.initialise();
        resetLevel1Script();
        for (int k = 1; k <= 3; ++k) m.u[U::TapVref(k)] = 1.03;  // all too low: timer 0
        m.drive(DemandInitial, 0.0);
        m.drive(DemandEvent, 20.0);
        // Premise of the test: tap changer 1 has to be waiting when the concurrent event arrives,
        // or the tie would not be exercised.
        ASSERT_EQ(m.y[Y::wait(1)], 1.0);
        // A concurrent event: tap changer 3's set point returns into the band,
        // so the event needs a second pass.
        m.u[U::TapVref(3)] = 1.0;
        m.drive(DemandEvent, c.eventTime);
        ASSERT_EQ(m.errorCode, 0);
        // Two later events give a tap changer that still runs the chance to act and move; one that
        // is stuck stays as it is through both.
        m.drive(DemandEvent, 35.0);
        m.drive(DemandEvent, 100.0);
        // Tap changer 3 is left out, since its set point went back into the band; it is expected
        // to be idle in both cases.
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(k);
            const bool allZero = m.y[Y::idle(k)] == 0.0 && m.y[Y::wait(k)] == 0.0 &&
                                 m.y[Y::action(k)] == 0.0;
            EXPECT_EQ(allZero, c.stuck);
            // Stuck and moved exclude each other here: pos still equals its start value exactly
            // when the three state flags are all 0.
            EXPECT_EQ(m.y[Y::pos(k)] != m.p[P::pos0(k)], !c.stuck);
        }
        EXPECT_EQ(m.y[Y::idle(3)], 1.0);
    }
}

}  // namespace
