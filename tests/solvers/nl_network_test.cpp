// The 18-unknown network fixture driven exactly as the network models call
// the solver (type 1, tolerances 1e-5 and 5e-11, 317 doubles of work, the
// model's error code as the error flag); and no heap allocation in a solve.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/block_types.h"
#include "allocation_counter.h"
#include "capture.h"
#include "network_fixture.h"
#include "solvers/nl_hybrid_core.h"
#include "solvers/nonlinear_solver.h"


namespace {

// The model's side of a solve, with its static arrays. fail(x, code) says
// whether the evaluation for this request fails (a model error).
struct NetworkModel {
    // The solver asks for evaluations by returning to the caller, so x, f, J and both work arrays
    // have to persist unchanged between calls.
    double x[kNetworkUnknowns];
    double f[kNetworkUnknowns];
    double J[kNetworkUnknowns * kNetworkUnknowns];
    double work[kNetworkWork];
    int iwork[kNetworkIntState];
    int residualCounts[1];
    int jacobianCounts[1];
    int info;
    int errorCode;
    int evaluations;
    // Null means that no evaluation fails, which is also the state after a reset with
    // NetworkModel{}.
    bool (*fail)(const double* x, int code);
};

// Runs one solve from the model's start values; returns the final request.
int solveNetwork(NetworkModel& m, const double* start, int flags, double time)
{
    for (int i = 0; i < kNetworkUnknowns; ++i) m.x[i] = start[i];
    int request = nlStartWithJacobian;
    m.evaluations = 0;
    // If even the start cannot be evaluated, f and J stay unset, so the request changes to one
    // that does not announce them as ready.
    if (m.fail && m.fail(m.x, request)) {
        request = nlStartFresh;
    } else {
        networkEval(m.x, m.f, m.J);
        ++m.evaluations;
    }
    for (int guard = 0; guard < 100000; ++guard) {
        nlSolveSystem(&request, 1, kNetworkUnknowns, m.x, m.f, m.J, 1e-5, 5e-11, &m.info, m.work,
                      kNetworkWork, m.iwork, flags, 1, time, m.residualCounts, m.jacobianCounts, 1,
                      kNetworkNames, kNetworkNominal, &m.errorCode);
        // The error code is tested before the request because a failed solve also ends with
        // request 0.
        if (m.errorCode) break;
        if (request == 0) break;
        if (m.fail && m.fail(m.x, request)) {
            // Adding the offset keeps the original request recognisable while marking it as
            // failed. Nothing is evaluated, so f and J keep their old contents and m.evaluations
            // does not grow.
            request += nlEvalFailedOffset;
            continue;
        }
        // J is passed only when the request includes the Jacobian; a plain residual request must
        // leave the stored matrix alone.
        networkEval(m.x, m.f, request == nlEvalResidualJacobian ? m.J : nullptr);
        ++m.evaluations;
    }
    // Not counted in m.evaluations, so that count stays comparable with the solver's own. It is
    // skipped after an error, leaving in f what the solver put there.
    if (request == 0 && !m.errorCode) networkEval(m.x, m.f, nullptr);  // the model's last pass
    return request;
}

// Callback for cminpack: iflag 1 asks for the residual, iflag 2 for the Jacobian, and a negative
// return value would stop the iteration.
int hybrjNetwork(void*, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag)
{
    if (iflag == 1) {
        networkEval(x, fvec, nullptr);
    } else if (iflag == 2) {
        // The residual goes to a local array because hybrj requires fvec to stay untouched when it
        // asks for the Jacobian.
        double f[kNetworkUnknowns], J[kNetworkUnknowns * kNetworkUnknowns];
        networkEval(x, f, J);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) fjac[i + j * ldfjac] = J[i + j * n];
    }
    return 0;
}

// Gives an independent reference root from cminpack, with a tolerance of 1e-12, far tighter than
// the 1e-8 the results are compared with.
std::vector<double> hybrjRoot(const double* start)
{
    const int n = kNetworkUnknowns;
    // hybrj1 needs at least n(n+13)/2 doubles of work: 18 * 31 / 2 = 279 here.
    std::vector<double> x(start, start + n), f(n), fjac(n * n), wa(n * (n + 13) / 2);
    int info = __cminpack_func__(hybrj1)(hybrjNetwork, nullptr, n, x.data(), f.data(),
                                         fjac.data(), n, 1e-12, wa.data(),
                                         static_cast<int>(wa.size()));
    EXPECT_EQ(info, 1);
    return x;
}

TEST(NlNetwork, JacobianMatchesDifferences)
{
    const int n = kNetworkUnknowns;
    double x[n], f[n], fp[n], fm[n], J[n * n];
    networkFarStart(x);
    // Shifts each unknown by a different amount, from 0 to 0.17, so the check is not made at the
    // plain start point.
    for (int i = 0; i < n; ++i) x[i] += 0.01 * i;
    networkEval(x, f, J);
    for (int j = 0; j < n; ++j) {
        // Central differences fill column j. The saved value is put back exactly, since undoing
        // the step by arithmetic could leave rounding errors for later columns.
        double keep = x[j], h = 1e-6;
        x[j] = keep + h;
        networkEval(x, fp, nullptr);
        x[j] = keep - h;
        networkEval(x, fm, nullptr);
        x[j] = keep;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(J[i + j * n], (fp[i] - fm[i]) / (2 * h), 1e-5) << i << "," << j;
    }
}

TEST(NlNetwork, SolvesFromNearAndFarStarts)
{
    const int n = kNetworkUnknowns;
    double flat[n], far[n];
    networkFlatStart(flat);
    networkFarStart(far);
    std::vector<double> root = hybrjRoot(flat);
    std::vector<double> near(root);
    // Offsets repeat as -1e-3, 0, +1e-3 over the unknowns; root itself stays unchanged as the
    // reference.
    for (int i = 0; i < n; ++i) near[i] += 1e-3 * ((i % 3) - 1);
    struct Case {
        const char* what;
        const double* start;
    } cases[] = {{"near", near.data()}, {"flat", flat}, {"far", far}};
    for (const Case& k : cases) {
        ConsoleCapture console;
        static NetworkModel m;
        // The static object outlives each pass, so it is cleared to keep counters and work arrays
        // from leaking into the next case.
        m = NetworkModel{};
        int request = solveNetwork(m, k.start, 0, 1.0);
        EXPECT_EQ(request, 0) << k.what;
        EXPECT_EQ(m.info, 1) << k.what;
        EXPECT_EQ(m.errorCode, 0) << k.what;
        EXPECT_EQ(console.take(), "") << k.what;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(m.x[i], root[i], 1e-8) << k.what << " " << i;
        double worst = 0.0;
        for (int i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(m.f[i]));
        EXPECT_LE(worst, 1e-8) << k.what;
        // Holds because no evaluation fails here: a request that includes the Jacobian counts as
        // one residual evaluation on both sides.
        EXPECT_EQ(m.residualCounts[0], m.evaluations) << k.what;
        EXPECT_LE(m.jacobianCounts[0], 10) << k.what;
        std::printf("[ network %s ] evaluations %d, Jacobians %d, |f| %.3g\n", k.what,
                    m.residualCounts[0], m.jacobianCounts[0], worst);
    }
}

// Lets the start through and rejects each request with a positive code, whether for a residual or
// a Jacobian.
bool failAfterStart(const double*, int code) { return code > 0; }

// Six significant digits with a capital exponent, so 0.00001 gives "1E-05"; the expected report
// must match the printed text character by character.
std::string fmtG(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%G", v);
    return b;
}

TEST(NlNetwork, FailsWithTheReportWhenTheResidualCannotBeEvaluated)
{
    ConsoleCapture console;
    static NetworkModel m;
    m = NetworkModel{};
    m.fail = failAfterStart;
    double start[kNetworkUnknowns];
    networkFlatStart(start);
    int request = solveNetwork(m, start, 0, 2.5);
    EXPECT_EQ(request, 0);
    EXPECT_EQ(m.info, 4);
    EXPECT_EQ(m.errorCode, 1);
    // x stays at the start, the last accepted point; f its residual.
    double f0[kNetworkUnknowns];
    networkEval(start, f0, nullptr);
    double norm = 0.0;
    for (int i = 0; i < kNetworkUnknowns; ++i) {
        EXPECT_EQ(m.x[i], start[i]);
        EXPECT_NEAR(m.f[i], f0[i], 1e-15 * (1 + std::fabs(f0[i])));
        // The norm is taken from m.f rather than f0, so the expected text uses the very values the
        // solver left behind.
        norm = std::fmax(norm, std::fabs(m.f[i]));
    }
    std::string expected = "SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 2.5\n"
                           "   Nonlinear system of equations number = 1\n"
                           "   Infinity-norm of residue = " + fmtG(norm) + "\n"
                           "   Iteration is not making good progress.\n"
                           "   Accumulated number of residue       calc.: " +
                           std::to_string(m.residualCounts[0]) + "\n"
                           "   Accumulated number of symbolic Jacobian calc.: 1\n"
                           "   Last values of solution vector:\n";
    for (int i = 0; i < kNetworkUnknowns; ++i)
        expected += std::string(kNetworkNames[i]) + " = " + fmtG(m.x[i]) + "\n";
    expected += "   Last values of residual vector:\n{";
    // A comma precedes the line break, and breaks come before elements 5, 10 and 15, so the 18
    // values form rows of 5, 5, 5 and 3.
    for (int i = 0; i < kNetworkUnknowns; ++i) {
        if (i > 0) expected += ",";
        if (i > 0 && i % 5 == 0) expected += "\n ";
        expected += " " + fmtG(m.f[i]);
    }
    expected += " }\n \n";
    EXPECT_EQ(console.take(), expected);
    // Two rejected trials, the Jacobian that failed, the difference point that
    // failed; plus the start.
    EXPECT_EQ(m.residualCounts[0], 5);

    // With LogQuiet nothing is printed; the error code is set all the same.
    m = NetworkModel{};
    // The reset also cleared the failure hook, so it must be set again before the solve.
    m.fail = failAfterStart;
    solveNetwork(m, start, LogQuiet, 2.5);
    EXPECT_EQ(m.errorCode, 1);
    EXPECT_EQ(console.take(), "");
}

#if defined(PLOVIX_COUNT_ALLOCATIONS)
TEST(NlNetwork, NoHeapAllocationInASolve)
{
    static NetworkModel m;
    double start[kNetworkUnknowns];
    networkFarStart(start);
    ConsoleCapture console;
    // Probe: the counter sees an allocation.
    allocationCountingStart();
    void* volatile probe = std::malloc(16);  // volatile: the call is not optimised away
    long probed = allocationCountingStop();
    std::free(probe);
    // Stops the test if the counter misses the probe, because a count of zero would then prove
    // nothing.
    ASSERT_EQ(probed, 1);

    m = NetworkModel{};
    allocationCountingStart();
    // Both report flags are set so that the printing paths are counted along with the numerical
    // work.
    solveNetwork(m, start, LogSolverSummary | LogSolverIterates, 0.0);  // with every report
    long allocations = allocationCountingStop();
    EXPECT_EQ(m.info, 1);
    EXPECT_EQ(allocations, 0);

    m = NetworkModel{};
    m.fail = failAfterStart;
    allocationCountingStart();
    // The failing solve takes the error report path, which must not allocate either.
    solveNetwork(m, start, 0, 0.0);
    allocations = allocationCountingStop();
    EXPECT_EQ(m.errorCode, 1);
    EXPECT_EQ(allocations, 0);
    // Read only after counting has stopped, as building strings may allocate. It confirms that the
    // report was really printed during the counted solve.
    EXPECT_NE(console.take().find("NOT FOUND"), std::string::npos);
}
#endif

}  // namespace
