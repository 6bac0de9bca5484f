// The plant block in-process: its interface, the initial call, the network
// against an independent nodal solution, demand gating, the start-value
// history, the failure paths and the accuracy of each solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/block_state.h"
#include "solvers/nonlinear_solver.h"
#include "plant_test_support.h"
#include "solve_tolerance.h"
#include "trap_harness.h"

namespace {

using namespace plant;

// One row of the reference table. runReference feeds parameters and inputs to the block, and
// MatchesAnIndependentNodalSolution compares outputs, auxiliaries and derivatives with what the
// block computed. The array lengths come from the model's own counts, so a change of interface
// changes the layout of each row too.
struct PlantReferenceCase {
    const char* name;
    double parameters[NumParameters];
    double inputs[NumInputs];
    double states[NumStates];
    double outputs[NumOutputs];
    double auxiliaries[NumAuxiliaries];
    double derivatives[NumStates];
};

#include "plant_network_reference.inc"

// The whole model's parameters 3 to 80, as its interface table gives them.
constexpr double kWholeModelParameters3To80[78] = {
    1.03,   0.0,  0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.0,  0.1,  0.0, 0.1,
    0.0,    0.1,  0.0, 0.1, 3.0, 1.0, 0.0, 0.8948, 0.84, 0.3, 7.0, 0.5, 3.0,  1.0,  0.0,
    0.8948, 0.84, 0.3, 7.0, 0.5, 0.0, 0.5, 2.0, 0.1, 0.02, 60.0, 0.1, 0.0, 0.5, 2.0, 1.0,
    0.4,    60.0, 0.1, 0.0, 0.5, 2.0, 1.3, 0.4, 60.0, 0.1, 0.0, 0.1, 0.02, 0.0, 0.1, 0.02,
    0.0,    0.1,  0.02, 0.0, 0.2, 0.0, 0.2, 0.0, 0.2, 0.0, 0.8, 0.0, 1.6, 0.0, 0.8,
};

TEST(PlantInterface, SizesAndHostDeclarations)
{
    // The sizes come back through nine separate pointers, so the position in c is the only thing
    // that ties a count to its meaning. The driver's struct below reports the same nine and one
    // more reserved field.
    int c[9];
    getModelSizes(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
    const int expected[9] = {3, 18, 14, 86, 77, 78, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], expected[i]) << "count " << i;
    // Value-initialised, so a field the call leaves alone would read as zero. That hides nothing
    // for the six counts expected to be nonzero.
    DriverSizes d{};
    getModelSizesForDriver(&d);
    const int expectedDriver[10] = {3, 18, 14, 86, 77, 78, 0, 0, 0, 0};
    const int gotDriver[10] = {d.numStates,     d.numUnknowns,          d.numInputs,
                               d.numOutputs,    d.numAuxiliaries,       d.numParameters,
                               d.numCrossingRelations, d.numRelations, d.reserved1,
                               d.reserved2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gotDriver[i], expectedDriver[i]) << "count " << i;

    PlantHost b;
    b.start(plantDefaults());
    // The host's record is a third report of the sizes, filled while the block starts. Direct
    // feedthrough must be 1 because the outputs depend on the inputs of the same call.
    const HostBlockSizes& s = b.host.record.sizes;
    EXPECT_EQ(s.numContinuousStates, 3);
    EXPECT_EQ(s.numDiscreteStates, 0);
    EXPECT_EQ(s.numInputs, 14);
    EXPECT_EQ(s.numOutputs, 86);
    EXPECT_EQ(s.directFeedthrough, 1);
    EXPECT_EQ(s.numBlockParameters, 2);
    EXPECT_EQ(s.numRealWork, 187);
    EXPECT_EQ(s.numIntegerWork, 0);
    EXPECT_EQ(s.numPointerWork, 0);
    EXPECT_EQ(s.numNonsampledZeroCrossings, 1);
}

TEST(PlantInterface, ZeroCrossingIsTheTimeEventAloneWithoutAModelCall)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.major(0.0);
    b.major(2.5);
    // The residual counter rises with the network's evaluations, so an unchanged count after the
    // zero-crossing call shows that the network was not solved. The count and the outputs are
    // taken after the call at 2.5, the time the query uses.
    const int evaluations = network.residualCounts[0];
    const std::vector<double> outputs = b.host.outputs;
    b.host.at(2.5, 1);
    b.host.call(HostZeroCrossings);
    // 2.5 is far below the spacing of doubles near 1e37, so the expected difference rounds to 1e37
    // itself.
    EXPECT_EQ(b.host.zeroCrossings[0], 1e37 - 2.5);
    EXPECT_EQ(network.residualCounts[0], evaluations);
    EXPECT_EQ(b.host.outputs, outputs);
    EXPECT_EQ(b.status(), nullptr);
}

TEST(PlantInterface, DefaultsAreTheWholeModelsParameters3To80)
{
    // Both vectors start at -7, a value that is neither a default parameter nor a zero state, so
    // an element the call fails to write shows up in the comparison.
    std::vector<double> p(NumParameters, -7.0), x(NumStates, -7.0);
    fillModelDefaults(x.data(), p.data(), nullptr);
    // A byte comparison is stricter than comparing values: it would also tell 0.0 from -0.0. It
    // covers all 78 doubles of the table at once.
    EXPECT_EQ(std::memcmp(p.data(), kWholeModelParameters3To80, sizeof kWholeModelParameters3To80),
              0);
    for (double v : x) EXPECT_EQ(v, 0.0);
    // The exported entry writes the same.
    std::vector<double> q(NumParameters, -7.0), y(NumStates, -7.0);
    getModelDefaults(y.data(), q.data(), nullptr);
    EXPECT_EQ(q, p);
    EXPECT_EQ(y, x);
}

// ---- The initial call -----------------------------------------------------

TEST(PlantInitialCall, StatesConstantsParameterSectionAndRatios)
{
    ConsoleCapture console;
    PlantHost b;
    // The changed parameters differ from one another and from their defaults, so a value copied
    // into the wrong transformer's, load's or generator's slot cannot pass.
    std::vector<double> p = plantDefaults();
    p[P::Load1_xp0] = 0.01;
    p[P::Load2_xp0] = -0.02;
    p[P::Load3_xp0] = 0.03;
    p[P::Vsrc] = 1.05;
    p[P::Asrc] = 0.1;
    p[P::T1_Imp_R] = 0.001;
    p[P::T2_Imp_X] = 0.12;
    p[P::T3_Imp_R] = 0.003;
    p[P::G2_Pm0] = 0.45;
    p[P::G3_Pm0] = 0.55;
    b.start(p);
    // The sevens match neither the xp0 parameters nor zero. Finding 0.01, -0.02 and 0.03 in the
    // states after the major call therefore proves that the initial call wrote them from the
    // parameters.
    b.host.initialStates = {7.0, 7.0, 7.0};
    b.host.bind();
    b.host.call(HostInitializeConditions);
    plainInputs(b.inputs());
    b.inputs()[U::TapPos(1)] = 0.0;
    b.inputs()[U::TapPos(2)] = -3.0;
    b.inputs()[U::TapPos(3)] = 4.0;
    b.major(0.0);
    ASSERT_EQ(b.status(), nullptr) << console.take();

    EXPECT_EQ(b.host.states, (std::vector<double>{0.01, -0.02, 0.03}));
    const double* W = b.auxiliaries();
    const double* Y = b.outputs();
    for (int slot : W::BusRecordZeros) EXPECT_EQ(W[slot], 0.0) << slot;
    EXPECT_EQ(W[W::T1_one], 1.0);
    EXPECT_EQ(W[W::T2_one], 1.0);
    EXPECT_EQ(W[W::T3_one], 1.0);
    EXPECT_EQ(W[W::two1], 2.0);
    EXPECT_EQ(W[W::two2], 2.0);
    EXPECT_EQ(W[W::two3], 2.0);

    // The real part of a bus voltage is kept as its deviation from 1. For a magnitude of 1.05 at
    // angle 0.1 that gives about 0.0448 for va and 0.1048 for vb, and the magnitude of (1 + va,
    // vb) is 1.05 again. The comparison is exact, so regrouping the model's arithmetic can fail
    // it.
    EXPECT_EQ(W[W::B11va], std::cos(0.1) * 1.05 - 1);
    EXPECT_EQ(W[W::B11vb], std::sin(0.1) * 1.05);
    EXPECT_EQ(Y[Y::B11va], W[W::B11va]);
    EXPECT_EQ(Y[Y::B11vb], W[W::B11vb]);
    EXPECT_NEAR(W[W::B11_V], 1.05, 1e-15);
    EXPECT_NEAR(W[W::B11_angle], 0.1, 1e-15);
    EXPECT_EQ(W[W::T1_Imp_R], 0.001);
    EXPECT_EQ(W[W::T1_Imp_X], 0.1);
    EXPECT_EQ(W[W::T2_Imp_X], 0.12);
    EXPECT_EQ(W[W::T3_Imp_R], 0.003);
    // These outputs are copies of the Pm0 parameters made in the parameter section. A later Pm0
    // change without that phase leaves them as they are, as
    // ParametersCopiedByTheParameterSectionWaitForIt checks.
    EXPECT_EQ(Y[Y::G2Pg], 0.45);
    EXPECT_EQ(Y[Y::G3Pg], 0.55);

    EXPECT_EQ(W[W::T1_Tr_n], 1.0);  // tap position 0 gives exactly 1
    // The ratio is 1 plus 0.02 per tap position: -3 gives 0.94 here and 4 gives 1.08 on the next
    // line. Both are compared exactly, in the model's order of operations.
    EXPECT_EQ(W[W::T2_Tr_n], 0.02 * -3.0 + 1);
    EXPECT_EQ(W[W::T3_Tr_n], 0.02 * 4.0 + 1);
    EXPECT_EQ(console.take(), "");
}

// ---- The network against an independent nodal solution ------------------

void runReference(PlantHost& b, const PlantReferenceCase& c)
{
    // The inputs go in after start and before the major call, which solves the network at time 0.
    // The derivative call comes last because the derivatives are computed from that solution.
    b.start(std::vector<double>(c.parameters, c.parameters + NumParameters));
    std::memcpy(b.inputs(), c.inputs, sizeof c.inputs);
    b.major(0.0);
    b.derivatives(0.0);
}

TEST(PlantNetwork, MatchesAnIndependentNodalSolution)
{
    for (const PlantReferenceCase& c : kPlantReferenceCases) {
        SCOPED_TRACE(c.name);
        // Capture and host are created afresh for each case, so neither console text nor block
        // state carries over and the final check for an empty console applies to this case alone.
        ConsoleCapture console;
        PlantHost b;
        runReference(b, c);
        ASSERT_EQ(b.status(), nullptr) << console.take();
        // The solve is iterative and the reference comes from another method, so the values agree
        // to 1e-8 rather than exactly. The copied line current further down must be equal, since
        // it is taken from the solved value itself.
        for (int i = 0; i < NumOutputs; ++i)
            EXPECT_NEAR(b.outputs()[i], c.outputs[i], 1e-8) << "output " << i;
        for (int i = 0; i < NumAuxiliaries; ++i)
            EXPECT_NEAR(b.auxiliaries()[i], c.auxiliaries[i], 1e-8) << "auxiliary " << i;
        for (int i = 0; i < NumStates; ++i)
            EXPECT_NEAR(b.host.derivatives[i], c.derivatives[i], 1e-8) << "derivative " << i;
        EXPECT_EQ(b.outputs()[Y::L11ia_copy], b.outputs()[Y::L11ia]);
        EXPECT_EQ(console.take(), "");
    }
}

TEST(PlantNetwork, AnOpenTieCarriesExactlyNoCurrent)
{
    // The rows follow the order of the faulted inputs: input 1 belongs to Tie12, 2 to Tie23 and 3
    // to Tie13. Reordering them would check the currents of a tie that is still closed.
    const int tieCurrents[3][2] = {{Y::Tie12ia, Y::Tie12ib}, {Y::Tie23ia, Y::Tie23ib},
                                   {Y::Tie13ia, Y::Tie13ib}};
    for (int tie = 0; tie < 3; ++tie) {
        SCOPED_TRACE(tie);
        ConsoleCapture console;
        PlantHost b;
        b.start(plantDefaults());
        plainInputs(b.inputs());
        // A value of 2 opens the whole tie. EverySolveHoldsTheSolversTolerance also uses 1, for
        // one circuit out, and a fraction.
        b.inputs()[U::faulted(tie + 1)] = 2.0;
        b.major(0.0);
        ASSERT_EQ(b.status(), nullptr) << console.take();
        // Its rows are those of the identity: the solve drives the currents to
        // zero up to the solver's rounding.
        EXPECT_LT(std::fabs(b.outputs()[tieCurrents[tie][0]]), 1e-20);
        EXPECT_LT(std::fabs(b.outputs()[tieCurrents[tie][1]]), 1e-20);
        EXPECT_EQ(console.take(), "");
    }
}

TEST(PlantNetwork, SheddingRemovesTheLoadButNotItsRecoveryDerivative)
{
    ConsoleCapture console;
    PlantHost b;
    std::vector<double> p = plantDefaults();
    // A nonzero start for the recovery state gives its decay term something to show: 0.2 / 60 is
    // about 0.0033. With the state at zero, the test could not tell whether shedding also switches
    // that term off.
    p[P::Load2_xp0] = 0.2;
    b.start(p);
    plainInputs(b.inputs());
    b.inputs()[U::LoadStep(2)] = 10.0;  // 1 - 10 * 0.1 = 0
    b.major(0.0);
    b.derivatives(0.0);
    ASSERT_EQ(b.status(), nullptr) << console.take();
    const double* Y = b.outputs();
    EXPECT_EQ(Y[Y::Load2Pl], 0.0);
    EXPECT_EQ(Y[Y::Load2Ql], 0.0);
    EXPECT_EQ(Y[Y::Load2ia], 0.0);
    EXPECT_EQ(Y[Y::Load2ib], 0.0);
    const double v = b.auxiliaries()[W::Load2_V];
    // The derivative is P0 (V^0.5 - V^2) - xp / Tp, here with P0 = 1 and Tp = 60, and the shedding
    // factor does not enter it. At V = 1 the first part would vanish and leave only -0.0033.
    EXPECT_NEAR(b.host.derivatives[X::Load2_xp],
                1.0 * (std::pow(v, 0.5) - std::pow(v, 2.0)) - 0.2 / 60.0, 1e-15);
}

TEST(PlantNetwork, RecoveredLoadsDrawTheirSteadyStatePower)
{
    // Integrated to rest, each load's recovery state makes its power P0 V^as
    // (the transient term P0 V^2 plus xp / Tp): a property of the load model,
    // reached through the solves, the derivatives and the host's states.
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.inputs()[U::LoadStep(3)] = -2.0;
    b.major(0.0);
    // Explicit Euler steps of 2 against a recovery time of 60 are small enough to settle. The
    // 10000 steps reach t = 20000, over 300 such times. Accuracy along the way is irrelevant,
    // since only the resting point is checked.
    const double h = 2.0;
    double t = 0.0;
    for (int n = 0; n < 10000; ++n) {  // well beyond the slowest recovery
        b.derivatives(t);
        // The states move first and the major call then solves the network for them, so the next
        // derivative call sees voltages that belong to the new states. The assertion in the loop
        // stops at the first failed step.
        for (int k = 0; k < NumStates; ++k) b.host.states[k] += h * b.host.derivatives[k];
        t += h;
        b.major(t);
        ASSERT_EQ(b.status(), nullptr) << console.take();
    }
    b.derivatives(t);
    const double p0[3] = {0.1, 1.0, 1.3};
    // The power factor is 1 - 0.1 * LoadStep, so the step of -2 on load 3 raises its power to 1.2
    // times the base instead of shedding any.
    const double shed[3] = {1.0, 1.0, 1.2};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LT(std::fabs(b.host.derivatives[k]), 1e-9);
        const double v = b.outputs()[Y::Vload(k + 1)];
        // At rest xp / Tp equals P0 (V^0.5 - V^2), which cancels the transient P0 V^2 and leaves
        // P0 sqrt(V). The index relies on the loads' Pl outputs lying two slots apart, with other
        // outputs between them.
        EXPECT_NEAR(b.outputs()[Y::Load1Pl + 2 * k], p0[k] * std::sqrt(v) * shed[k], 1e-8);
    }
    EXPECT_EQ(console.take(), "");
}

// ---- Levels and demands ----------------------------------------------------

TEST(PlantLevels, OutputCallsLeaveDerivativesAndLevelThreeAlone)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.major(0.0);
    b.derivatives(0.0);

    // Writing a marker into a slot shows whether a level ran: the marker survives when the level
    // is skipped and is overwritten when it runs.
    const double sentinel = -123.0;
    double* W = b.auxiliaries();
    W[W::B14_angle] = sentinel;
    W[W::TotalLoadP] = sentinel;
    b.host.realWork[0] = sentinel;  // the derivative area of the work vector
    const double vgen = b.outputs()[Y::Vgen(1)];
    // Changing the field voltage makes a fresh solve visible in Vgen. Without it, a repeated solve
    // and a skipped one could give the same value.
    b.inputs()[U::Efd(1)] = 1.6;
    b.minorOutputs(1.0);
    ASSERT_EQ(b.status(), nullptr) << console.take();
    EXPECT_NE(b.outputs()[Y::Vgen(1)], vgen);  // level 1 ran
    EXPECT_EQ(W[W::B14_angle], sentinel);
    EXPECT_EQ(W[W::TotalLoadP], sentinel);
    EXPECT_EQ(b.host.realWork[0], sentinel);

    // Read before the next change of Efd, so the inequality below shows that the derivative call
    // picked up the new input and solved again.
    const double before = b.host.derivatives[0];
    b.inputs()[U::Efd(1)] = 1.62;
    b.derivatives(1.0);
    EXPECT_NE(b.host.derivatives[0], before);  // level 2 ran
    EXPECT_EQ(W[W::B14_angle], sentinel);
    EXPECT_EQ(W[W::TotalLoadP], sentinel);

    b.major(1.0);  // the event call runs every level
    EXPECT_NE(W[W::B14_angle], sentinel);
    EXPECT_NEAR(W[W::TotalLoadP],
                b.outputs()[Y::Load1Pl] + b.outputs()[Y::Load2Pl] + b.outputs()[Y::Load3Pl], 1e-15);
}

TEST(PlantLevels, ParametersCopiedByTheParameterSectionWaitForIt)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.major(0.0);
    // The reference solution for the exact comparison below. Even the last digit must match, so
    // none of the parameters changed next may influence the solve before a parameter phase.
    const std::vector<double> outputs = b.host.outputs;

    // Vsrc, a transformer impedance and Pm0's copy follow only a parameter phase.
    b.host.parameters[P::Vsrc] = 1.1;
    b.host.parameters[P::T1_Imp_X] = 0.3;
    b.host.parameters[P::G2_reserved1] = 99.0;
    b.host.parameters[P::G3_reserved5] = -99.0;
    b.host.bind();
    b.major(1.0);
    ASSERT_EQ(b.status(), nullptr) << console.take();
    for (int i = 0; i < NumOutputs; ++i) EXPECT_EQ(b.outputs()[i], outputs[i]) << i;

    // Pm0 reaches the network at once, its output copy does not.
    b.host.parameters[P::G2_Pm0] = 0.6;
    b.host.bind();
    b.major(2.0);
    ASSERT_EQ(b.status(), nullptr) << console.take();
    // The output still holds the 0.5 copied at the start, while the network already works with
    // 0.6. The two differ until the next parameter phase.
    EXPECT_EQ(b.outputs()[Y::G2Pg], 0.5);
    EXPECT_NE(b.outputs()[Y::Vgen(1)], outputs[Y::Vgen(1)]);
    // The generator's power rebuilt from bus voltage and current. The real voltage part is 1 + va
    // because va is a deviation, and the minus sign turns the stored current direction into
    // delivered power.
    const double p2 = -((1 + b.outputs()[Y::B21va]) * b.outputs()[Y::G2ia] +
                        b.outputs()[Y::B21vb] * b.outputs()[Y::G2ib]);
    EXPECT_NEAR(p2, 0.6, 1e-9);
}

// ---- Start-value history -----------------------------------------------------

TEST(PlantHistory, StoresAtTheInitialCallAndAtEventsOnly)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.major(0.0);
    // After the initial call only one solution exists, so the older entry keeps the far-past time
    // -1e33.
    EXPECT_EQ(history.histT0, -1e33);
    EXPECT_EQ(history.histT1, 0.0);
    // Copied, because the history is global and the next event overwrites histX1 after shifting
    // it.
    std::vector<double> x0(history.histX1, history.histX1 + NumUnknowns);
    // The unknowns have no storage of their own: some live among the outputs, others among the
    // auxiliaries. The history gathers them by unknown index, so one of each kind is checked.
    EXPECT_EQ(x0[N_L11ia], b.outputs()[Y::L11ia]);
    EXPECT_EQ(x0[N_T1va], b.auxiliaries()[W::T1_Tr_T1_va]);

    b.inputs()[U::Efd(2)] = 1.7;
    b.minorOutputs(0.5);  // no event: nothing stored
    EXPECT_EQ(history.histT1, 0.0);
    b.major(1.0);  // shifts, then stores the new solution
    EXPECT_EQ(history.histT0, 0.0);
    EXPECT_EQ(history.histT1, 1.0);
    for (int k = 0; k < NumUnknowns; ++k) EXPECT_EQ(history.histX0[k], x0[k]) << k;
    EXPECT_NE(history.histX1[N_L31ia], x0[N_L31ia]);

    // A second event at the same time must not shift. Both entries would then carry time 1, and
    // the extrapolation would divide by histT1 - histT0 = 0.
    b.inputs()[U::Efd(2)] = 1.72;
    b.major(1.0);  // same time: only the newer entry changes
    EXPECT_EQ(history.histT0, 0.0);
    EXPECT_EQ(history.histT1, 1.0);
    for (int k = 0; k < NumUnknowns; ++k) EXPECT_EQ(history.histX0[k], x0[k]) << k;
    EXPECT_EQ(history.histX1[N_L31ia], b.outputs()[Y::L31ia]);
    EXPECT_EQ(console.take(), "");
}

// ---- Failures ------------------------------------------------------------------

std::string failureReport()
{
    std::string r =
        "SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 0\n"
        "   Nonlinear system of equations number = 1\n"
        "   Infinity-norm of residue = 0\n"
        "   Iteration is not making good progress.\n"
        "   Accumulated number of residue calculations: 1\n"
        "   Last values of solution vector:\n";
    // The names come from the model's own table, so this block follows the table's order. The
    // residual rows below are spelled out for 18 unknowns and need a change by hand if that number
    // changes.
    for (const UnknownSlot& u : NetworkUnknowns) r += std::string(u.name) + " = 0\n";
    r += "   Last values of residual vector:\n"
         "{ 0, 0, 0, 0, 0,\n"
         "  0, 0, 0, 0, 0,\n"
         "  0, 0, 0, 0, 0,\n"
         "  0, 0, 0 }\n"
         " \n";
    return r;
}

TEST(PlantFailure, ZeroBasePowerOfLoad1PrintsTheSequenceOnceAndFails)
{
    // The report prints the residual array as the last evaluation left it; in a
    // freshly loaded library that is all zeros.
    for (double& v : network.f) v = 0.0;
    ConsoleCapture console;
    PlantHost b;
    std::vector<double> p = plantDefaults();
    // The network divides by Load1.P0, so a zero makes the very first residual evaluation raise a
    // model error. That is why the report counts one residue calculation.
    p[P::Load1_P0] = 0.0;
    b.start(p);
    plainInputs(b.inputs());
    b.major(0.0);

    const std::string modelError =
        "\nModel error - division by zero: (1) / (Load1.P0) = (1) / (0)\n"
        "The following error was detected at time: 0\n"
        "Model error - division by zero\n";
    // The model error text appears twice, before and after the first-evaluation message, followed
    // by the solver's report. Comparing the whole capture also fixes the order and rules out
    // further lines.
    const std::string expected = modelError +
                                 "First evaluation failed for non-linear solver.\n\n" +
                                 modelError +
                                 "Non-linear solver will attempt to handle this problem.\n\n" +
                                 failureReport();
    EXPECT_EQ(console.take(), expected);
    ASSERT_NE(b.status(), nullptr);
    EXPECT_STREQ(b.status(), "Error encountered in S-function MEX file. See Message in Matlab window.");
    // A failed first evaluation suspends extrapolation.
    EXPECT_EQ(history.histT1, -1e40);
    // Nothing after the failed solve ran.
    for (int i : {Y::Vload(1), Y::Vhigh(1), Y::Srcia, Y::L11ia_copy, Y::Psrc})
        EXPECT_EQ(b.outputs()[i], 0.0);
}

TEST(PlantFailure, QuietLogSuppressesEveryLineAndStillFails)
{
    // At model level, with LogQuiet set by hand around the model's entry.
    ConsoleCapture console;
    PlantHost b;
    std::vector<double> p = plantDefaults();
    p[P::Load1_P0] = 0.0;
    b.start(p);
    plainInputs(b.inputs());
    // This failing call through the block leaves the solver and the model set up for the direct
    // call below. Its console text is discarded so that the final check sees only what the quiet
    // call prints.
    b.major(0.0);
    (void)console.take();

    std::vector<double> y(NumOutputs, 0.0), w(NumAuxiliaries, 0.0), dx(NumStates, 0.0);
    std::vector<double> x(NumStates, 0.0), u(b.host.inputs);
    int demand = DemandOutputs, levelDone = 0, errorCode = 0;
    double t = 1.0;
    // The model reads its time and phases from these globals. No block method sets them here, so
    // each is assigned before the call: no initial, parameter or event phase.
    currentTime = t;
    initialCall = 0;
    parameterPhase = 0;
    eventPhase = 0;
    // A global flag, so it is cleared right after the call. Left set, it would silence the console
    // text that other tests compare.
    logFlags = LogQuiet;
    EXPECT_FALSE(trapped([&] {
        evaluateModel(&demand, &levelDone, &t, x.data(), nullptr, u.data(), p.data(), nullptr,
                      nullptr, dx.data(), y.data(), w.data(), nullptr, nullptr, nullptr, nullptr,
                      &errorCode);
    })) << "the model error reached the caller's handler";
    logFlags = 0;
    // The failure is reported through the errorCode argument only: runtimeErrorCode stays 0 and no
    // error jumps to the caller's handler. Level 1 counts as done although its solve failed.
    EXPECT_EQ(errorCode, 1);
    EXPECT_EQ(levelDone, 1);
    EXPECT_EQ(runtimeErrorCode, 0);
    EXPECT_EQ(console.take(), "");
}

TEST(PlantFailure, NoSolutionEndsTheCallWithTheSolversReport)
{
    ConsoleCapture console;
    PlantHost b;
    std::vector<double> p = plantDefaults();
    // The default is 1.3. With 30 the equations can still be evaluated but have no solution, so
    // this takes the solver's own failure path, without the division error of the tests above.
    p[P::Load3_P0] = 30.0;  // far beyond what the network can carry
    b.start(p);
    plainInputs(b.inputs());
    b.major(0.0);
    const std::string text = console.take();
    ASSERT_NE(b.status(), nullptr);
    // rfind with position 0 only matches at the beginning, so nothing may precede the report. The
    // search from position 1 then shows that it is printed once.
    EXPECT_EQ(text.rfind("SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 0\n", 0), 0u)
        << text;
    EXPECT_EQ(text.find("SOLUTION TO", 1), std::string::npos);
    EXPECT_EQ(b.outputs()[Y::Vload(1)], 0.0);
    EXPECT_EQ(b.host.derivatives[0], 0.0);
}

TEST(PlantFailure, AFailedCallLeavesTheLastSolutionsOutputs)
{
    ConsoleCapture console;
    PlantHost b;
    b.start(plantDefaults());
    plainInputs(b.inputs());
    b.major(0.0);
    b.derivatives(0.0);
    ASSERT_EQ(b.status(), nullptr);
    const std::vector<double> outputs = b.host.outputs;
    const std::vector<double> derivatives = b.host.derivatives;
    const std::vector<double> histX1(history.histX1, history.histX1 + NumUnknowns);

    // A zero Tp raises a division error after a good solution already exists, unlike the failures
    // at time 0, where the outputs were still zero.
    b.host.parameters[P::Load1_Tp] = 0.0;
    b.host.bind();
    b.major(1.0);
    EXPECT_NE(b.status(), nullptr);
    const std::string text = console.take();
    EXPECT_NE(text.find("(1) / (Load1.Tp) = (1) / (0)"), std::string::npos) << text;
    // These outputs are computed after the solve and so keep the values of the call at time 0. The
    // unknowns' own slots are left out, because a failing solve leaves its start values there.
    for (int i : {Y::Vload(1), Y::Vload(2), Y::Vload(3), Y::Vhigh(1), Y::Vhigh(2), Y::Vhigh(3),
                  Y::Srcia, Y::Srcib, Y::L11ia_copy, Y::Psrc, Y::Qsrc})
        EXPECT_EQ(b.outputs()[i], outputs[i]) << i;
    EXPECT_EQ(b.host.derivatives, derivatives);
    EXPECT_EQ(history.histT1, -1e40);  // the failed first evaluation
    // Only the time is invalidated; the last stored solution itself stays in the history.
    for (int k = 0; k < NumUnknowns; ++k) EXPECT_EQ(history.histX1[k], histX1[k]);
}

}  // namespace

// ---- The model entry called directly ----------------------------------------

namespace direct {

// One model call outside the block methods, with the driver's flags set by
// hand and a handler armed for a model error that escapes the model.
struct ModelCall {
    std::vector<double> x, u, p, y, w, dx;
    // Kept from one run to the next, as a block call would. A caller that wants the network solved
    // again must set it back to 0 first, unless the demand forces every level.
    int levelDone = 0;
    int errorCode = 0;

    ModelCall() : x(NumStates), u(NumInputs), p(plantDefaults()), y(NumOutputs), w(NumAuxiliaries), dx(NumStates)
    {
        plainInputs(u.data());
    }

    // Returns false when a model error reached the caller's handler.
    bool run(int demand, double t, int initial, int parameter, int event)
    {
        // Every global the model and solver depend on is set on each run, so a test does not
        // inherit tolerances, phases or an error code from an earlier one. The demand, time and
        // error code travel as arguments.
        nlSolverInitConstants();
        nonlinearTolerance = 1e-5;
        eventEpsilon = 1e-10;
        extrapolateStartValues = 1;
        reevaluateRequest = 0;
        runtimeErrorCode = 0;
        currentTime = t;
        initialCall = initial;
        parameterPhase = parameter;
        eventPhase = event;
        return !trapped([&] {
            evaluateModel(&demand, &levelDone, &t, x.data(), nullptr, u.data(), p.data(), nullptr,
                          nullptr, dx.data(), y.data(), w.data(), nullptr, nullptr, nullptr,
                          nullptr, &errorCode);
        });
    }
    void initial()
    {
        // Network and history are global, so they are cleared before the first call with all three
        // phases on. The assertions leave only this helper, not the calling test.
        resetModelMemory();
        levelDone = 0;
        ASSERT_TRUE(run(DemandInitial, 0.0, 1, 1, 1));
        ASSERT_EQ(errorCode, 0);
    }
};

TEST(PlantModelEntry, CrossingDemandsRunEveryLevelAndAClosedFirstGateStillRunsTheOthers)
{
    ConsoleCapture console;
    ModelCall m;
    m.initial();

    // All levels done, a crossing call: all three run again.
    m.levelDone = 3;
    m.u[U::Efd(1)] = 1.6;
    // Markers in one level 3 auxiliary and one derivative, next to the changed Efd for level 1:
    // each of the three levels thus has its own evidence of having run.
    m.w[W::B14_angle] = -5.0;
    m.dx[0] = -5.0;
    const double vgen = m.y[Y::Vgen(1)];
    ASSERT_TRUE(m.run(DemandCrossings, 1.0, 0, 0, 0));
    EXPECT_EQ(m.levelDone, 3);
    EXPECT_NE(m.y[Y::Vgen(1)], vgen);
    EXPECT_NE(m.w[W::B14_angle], -5.0);
    EXPECT_NE(m.dx[0], -5.0);

    // Level 1 done in this block call: levels 2 and 3 use what it left.
    m.levelDone = 1;
    m.u[U::Efd(1)] = 1.7;  // not seen: the network does not run
    const std::vector<double> outputs = m.y;
    m.dx[0] = m.w[W::TotalLoadP] = -5.0;
    ASSERT_TRUE(m.run(DemandAuxiliaries, 1.0, 0, 0, 0));
    EXPECT_EQ(m.y, outputs);
    EXPECT_EQ(m.levelDone, 3);
    EXPECT_NE(m.dx[0], -5.0);
    // Grouped as the model adds them, because floating-point addition is not associative and the
    // comparison is exact.
    EXPECT_EQ(m.w[W::TotalLoadP], (m.y[Y::Load1Pl] + m.y[Y::Load2Pl]) + m.y[Y::Load3Pl]);

    // Everything done and no phase: no gate opens.
    m.dx[0] = m.w[W::TotalLoadP] = -5.0;
    ASSERT_TRUE(m.run(DemandOutputs, 1.0, 0, 0, 0));
    EXPECT_EQ(m.dx[0], -5.0);
    EXPECT_EQ(m.w[W::TotalLoadP], -5.0);
    EXPECT_EQ(console.take(), "");
}

TEST(PlantModelEntry, AnEntryWithAnErrorCodeComputesNothing)
{
    ConsoleCapture console;
    ModelCall m;
    m.initial();
    const std::vector<double> outputs = m.y;
    m.u[U::Efd(1)] = 1.7;
    m.levelDone = 0;
    m.errorCode = 1;
    // An event at a new time would normally store a solution, and levelDone = 0 would open the
    // gates. The error code set on entry has to stop both.
    const double histT1 = history.histT1;
    ASSERT_TRUE(m.run(DemandEvent, 2.0, 0, 0, 1));
    EXPECT_EQ(m.errorCode, 1);
    EXPECT_EQ(m.y, outputs);
    EXPECT_EQ(history.histT1, histT1);  // no history store
}

TEST(PlantModelEntry, StartValuesAreExtrapolatedWithTheFactorCappedAtFour)
{
    // A solve that fails at once leaves its start values in the unknowns' slots.
    struct Case {
        double t;
        double factor;
    };
    // The factor is (t - histT0) / (histT1 - histT0) with the times 1 and 2 set below. So 1.5
    // gives 0.5, 3 gives 2, 50 would give 49 but is cut to 4, and -1 gives -2, which is not cut.
    for (Case c : {Case{1.5, 0.5}, Case{3.0, 2.0}, Case{50.0, 4.0}, Case{-1.0, -2.0}}) {
        SCOPED_TRACE(c.t);
        ConsoleCapture console;
        ModelCall m;
        m.initial();
        history.histT0 = 1.0;
        history.histT1 = 2.0;
        for (int k = 0; k < NumUnknowns; ++k) {
            // The difference between the entries grows with k, so a mixed-up slot shows. For k =
            // 17 and factor 0.5 the start value is 0.17 + 0.018 * 0.5 = 0.179.
            history.histX0[k] = 0.01 * k;
            history.histX1[k] = 0.01 * k + 0.001 * (k + 1);
        }
        m.p[P::Load1_P0] = 0.0;
        logFlags = LogQuiet;
        m.levelDone = 0;
        ASSERT_TRUE(m.run(DemandOutputs, c.t, 0, 0, 0));
        logFlags = 0;
        EXPECT_EQ(m.errorCode, 1);
        const PlantCall call{.states = m.x.data(), .inputs = m.u.data(), .parameters = m.p.data(),
                             .outputs = m.y.data(), .auxiliaries = m.w.data()};
        for (int k = 0; k < NumUnknowns; ++k)
            EXPECT_DOUBLE_EQ(*unknownSlot(call, k),
                             history.histX0[k] + (history.histX1[k] - history.histX0[k]) * c.factor)
                << k;
        EXPECT_EQ(history.histT1, -1e40);
    }
}

// The one solve of the last model call converged, and the residuals at the
// point it returned, evaluated again from the slots, are within what the
// solver's tolerance promises.
void expectSolveWithinTolerance(const ModelCall& m)
{
    ASSERT_EQ(m.errorCode, 0);
    // The solver's state is global and describes the latest solve, so this helper must run
    // directly after the model call it judges.
    ASSERT_EQ(network.request, nlDone);
    ASSERT_EQ(network.info, nlInfoConverged);
    // The evaluation rewrites the forward quantities.
    std::vector<double> x = m.x, u = m.u, p = m.p, y = m.y, w = m.w;
    const PlantCall call{.states = x.data(), .inputs = u.data(), .parameters = p.data(),
                         .outputs = y.data(), .auxiliaries = w.data()};
    double f[NumUnknowns], jacobian[NumUnknowns * NumUnknowns], unknowns[NumUnknowns];
    // Fills the 18 residuals and the 18 by 18 Jacobian at the returned point. The Jacobian is
    // needed to scale the residuals before they are compared with the bound.
    evaluateNetwork(call, f, jacobian);
    for (int k = 0; k < NumUnknowns; ++k) unknowns[k] = *unknownSlot(call, k);
    EXPECT_LE(solvetolerance::scaledResidualNorm(f, jacobian, unknowns),
              solvetolerance::convergedResidualBound());
}

// One solve per call (the block's initial call iterates, and its later passes
// start from the first one's end, which would hide a loose first solve).
TEST(PlantModelEntry, EverySolveHoldsTheSolversTolerance)
{
    struct Case {
        const char* name;
        double faulted[3];
        double loadStep3;
        double tap[3];
        double efd[2];
    };
    const Case cases[] = {
        {"all ties closed", {0, 0, 0}, 0, {0, 0, 0}, {1.5578, 1.6254}},
        // What the plant first sees when wired to the controller.
        {"the controller's start values", {0, 0, 0}, 0, {-1, 3, 3}, {1.55, 1.55}},
        {"Tie12 open", {2, 0, 0}, 0, {1, -2, 3}, {1.5578, 1.6254}},
        {"Tie23 open", {0, 2, 0}, -3, {0, 0, 0}, {1.5578, 1.6254}},
        {"Tie13 open", {0, 0, 2}, 0, {-1, 3, 3}, {1.5578, 1.6254}},
        {"one circuit out, a fraction out", {1, 0.5, 0}, 0, {0, 0, 0}, {1.5578, 1.6254}},
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        for (bool resistive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (resistive ? ", with resistances" : ""));
            ModelCall m;
            // Replaced before initial(), because the impedances are copied only in the parameter
            // phase of that call.
            if (resistive) m.p = plantWithResistances();
            plainInputs(m.u.data(), c.efd[0], c.efd[1]);
            for (int k = 0; k < 3; ++k) {
                m.u[U::faulted(k + 1)] = c.faulted[k];
                m.u[U::TapPos(k + 1)] = c.tap[k];
            }
            m.u[U::LoadStep(3)] = c.loadStep3;
            m.initial();
            expectSolveWithinTolerance(m);
            // Later calls solve from the stored initial solution while the
            // field voltages and the loads' recovery move and a tap steps.
            for (int step = 1; step <= 4; ++step) {
                SCOPED_TRACE(step);
                m.u[U::Efd(1)] += 0.02;
                m.u[U::Efd(2)] -= 0.015;
                // Counted from the case's own tap, so it does not accumulate: a start of -2 runs
                // through -1, 0, 1 and 2. The field voltages above do accumulate, and Efd(1) ends
                // 0.08 higher.
                m.u[U::TapPos(2)] = c.tap[1] + step;
                // Load 1 moves down, load 2 stays at 0 and load 3 moves up; at step 4 the states
                // are -0.06, 0 and 0.06.
                for (int k = 0; k < NumStates; ++k) m.x[k] = 0.015 * step * (k - 1);
                // Without this reset the gate of level 1 would stay closed and the check would
                // judge the previous solve again.
                m.levelDone = 0;
                ASSERT_TRUE(m.run(DemandOutputs, step, 0, 0, 0));
                expectSolveWithinTolerance(m);
            }
        }
    }
    EXPECT_EQ(console.take(), "");
}

}  // namespace direct
