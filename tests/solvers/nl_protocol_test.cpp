// The caller's protocol of nlSolveSystem: codes, INFO, counters, the error
// flag and the reports, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/block_types.h"
#include "capture.h"
#include "nl_caller.h"
#include "solvers/nonlinear_solver.h"

namespace {

// f = A x - b with A = [[2, 1], [1, 3]], b = (3, 5): root (0.8, 1.4).
void linear2(int, const double* x, double* f, double* J)
{
    f[0] = 2.0 * x[0] + x[1] - 3.0;
    f[1] = x[0] + 3.0 * x[1] - 5.0;
    if (!J) return;
    // Column-major: J[0] and J[1] are the derivatives by x[0], J[2] and J[3] those by x[1].
    J[0] = 2.0;
    J[1] = 1.0;
    J[2] = 1.0;
    J[3] = 3.0;
}

// f = (x1^2 - 2, x2 - 1).
void quadratic2(int, const double* x, double* f, double* J)
{
    // The second equation is linear and independent of the first, so the root with positive x[0]
    // is (sqrt(2), 1).
    f[0] = x[0] * x[0] - 2.0;
    f[1] = x[1] - 1.0;
    if (!J) return;
    J[0] = 2.0 * x[0];
    J[1] = 0.0;
    J[2] = 0.0;
    J[3] = 1.0;
}

// Formats as the reports print numbers, with six significant digits, so expected texts can be
// built from computed values whose last bits are not known in advance.
std::string fmtG(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%G", v);
    return b;
}

const char* const kNames[2] = {"System.bus.va", "System.bus.vb"};

TEST(NlProtocol, LinearSystemFromSuppliedJacobian)
{
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    // Keeps the code of the first call too, so the whole sequence of requests can be compared.
    std::vector<int> codes{c.call()};
    for (int code : c.runToEnd()) codes.push_back(code);
    // One Newton step, accepted; a second, vanishing step ends the solve.
    EXPECT_EQ(codes, (std::vector<int>{4, 4, 0}));
    EXPECT_EQ(c.info, 1);
    EXPECT_EQ(c.ierr, 0);
    EXPECT_NEAR(c.x[0], 0.8, 1e-12);
    EXPECT_NEAR(c.x[1], 1.4, 1e-12);
    // Three residuals are the one supplied with the start code plus the two trial points. The
    // single Jacobian is the supplied one; a linear system needs no other.
    EXPECT_EQ(c.residualCounts[0], 3);
    EXPECT_EQ(c.jacobianCounts[0], 1);
    EXPECT_EQ(c.iwork[0], 3);  // nfev of the solve
    EXPECT_EQ(c.iwork[1], 1);  // njev
    // f is the unscaled residual at x.
    double f[2];
    linear2(2, c.x.data(), f, nullptr);
    // Compared exactly: f must equal a fresh evaluation at the returned x, not just lie near it.
    EXPECT_EQ(c.f[0], f[0]);
    EXPECT_EQ(c.f[1], f[1]);
    EXPECT_EQ(console.take(), "");
}

TEST(NlProtocol, ZeroResidualEndsAfterOneTrial)
{
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.x = {0.8, 1.4};
    c.startWithJacobian();
    // Overwrites the residual with exact zeros, since evaluating at 0.8 and 1.4 may leave rounding
    // errors. The step computed from it is then exactly 0.
    c.f = {0.0, 0.0};
    EXPECT_EQ(c.call(), nlEvalTrialPoint);
    EXPECT_EQ(c.x, (std::vector<double>{0.8, 1.4}));  // the step is 0
    // Answers the trial by hand. The solver asks for this evaluation even though the step did not
    // move x, hence the residual count of 2.
    c.f = {0.0, 0.0};
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 1);
    EXPECT_EQ(c.residualCounts[0], 2);
    EXPECT_EQ(c.jacobianCounts[0], 1);
    EXPECT_EQ(console.take(), "");
}

TEST(NlProtocol, FailedFirstEvaluationEndsWithReport)
{
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.names = kNames;
    c.time = 1.5;
    c.x = {0.5, -2.0};
    c.request = nlStartFresh;
    EXPECT_EQ(c.call(), nlEvalResidual);
    EXPECT_EQ(console.take(), "");
    // These are not the residuals at x. They must come back unchanged in c.f and in the report,
    // whose infinity norm is max(7, 8) = 8.
    c.f = {7.0, -8.0};  // whatever the failed evaluation left
    // Adding the offset to the pending request tells the solver that the evaluation failed. The
    // failed evaluation still counts, so the report shows 1 residue calculation.
    c.request += nlEvalFailedOffset;
    EXPECT_EQ(c.call(), nlDone);
    EXPECT_EQ(c.info, 4);
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.x, (std::vector<double>{0.5, -2.0}));
    EXPECT_EQ(c.f, (std::vector<double>{7.0, -8.0}));
    EXPECT_EQ(console.take(),
              "SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 1.5\n"
              "   Nonlinear system of equations number = 1\n"
              "   Infinity-norm of residue = 8\n"
              "   Iteration is not making good progress.\n"
              "   Accumulated number of residue calculations: 1\n"
              "   Last values of solution vector:\n"
              "System.bus.va = 0.5\n"
              "System.bus.vb = -2\n"
              "   Last values of residual vector:\n"
              "{ 7, -8 }\n"
              " \n");
    // The flag stays set into the next, successful solve.
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    c.call();
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    // The solver sets the flag but does not clear it, so a caller that wants a verdict for each
    // solve must reset it first and look at INFO.
    EXPECT_EQ(c.ierr, 1);
}

TEST(NlProtocol, SummaryPrintsStartLinesAndSuccessReport)
{
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.names = kNames;
    // The summary flag wins over LogQuiet here: the start lines and the success report are both
    // printed.
    c.flags = LogSolverSummary | LogQuiet;
    c.time = 0.25;
    c.x = {0.0, 0.0};
    c.startWithJacobian();
    c.call();
    c.runToEnd();
    ASSERT_EQ(c.info, 1);
    // The same norm the report prints, the largest absolute residual. It is rounding noise that
    // may differ between builds, so it is taken from c.f instead of being written as a literal.
    double norm = std::fmax(std::fabs(c.f[0]), std::fabs(c.f[1]));
    EXPECT_EQ(console.take(),
              " \n"
              "Solving nonlinear system of equations number = 1\n"
              "        iteratively at Time = 0.25\n"
              "  Solution: Infinity-norm of residue = " + fmtG(norm) + "\n"
              "            Acc. number of residue     calc.: 3\n"
              "            Acc. number of symbolic Jacobian calc.: 1\n"
              "System.bus.va = " + fmtG(c.x[0]) + "\n"
              "System.bus.vb = " + fmtG(c.x[1]) + "\n"
              "Residual:\n"
              "{ " + fmtG(c.f[0]) + ", " + fmtG(c.f[1]) + " }\n");
}

TEST(NlProtocol, WhatEachLogSettingPrints)
{
    // A failure is reported by default, and LogQuiet silences it unless LogSolverSummary is set as
    // well. A success prints nothing without the summary flag.
    struct Case {
        int flags;
        bool failure;
        bool printsSomething;
    } cases[] = {
        {0, false, false},
        {0, true, true},
        {LogQuiet, true, false},
        {LogSolverSummary | LogQuiet, true, true},
        {LogSolverSummary, false, true},
    };
    for (const Case& k : cases) {
        ConsoleCapture console;
        NlCaller c(2, linear2);
        c.flags = k.flags;
        c.request = nlStartFresh;
        c.call();
        if (k.failure) {
            // Fails the first evaluation, which is the shortest way to a failure report.
            c.request += nlEvalFailedOffset;
            c.call();
        } else {
            c.runToEnd();
        }
        EXPECT_EQ(c.request, 0);
        EXPECT_EQ(c.ierr, k.failure ? 1 : 0) << k.flags;
        std::string text = console.take();
        EXPECT_EQ(!text.empty(), k.printsSomething) << k.flags << text;
        if (k.failure && k.printsSomething) {
            // Guards the summary case, where the start lines alone would already make the text
            // nonempty.
            EXPECT_NE(text.find("   Iteration is not making good progress.\n"), std::string::npos);
        }
    }
}

TEST(NlProtocol, IterateTrace)
{
    ConsoleCapture console;
    NlCaller c(2, linear2);
    c.names = kNames;
    c.flags = LogSolverIterates;
    c.x = {0.0, 0.0};
    c.request = nlStartFresh;
    c.call();
    // No residual exists before the first evaluation, so the trace shows only x. take() also
    // empties the capture, so the next check sees new text alone.
    EXPECT_EQ(console.take(), "System.bus.va = 0\nSystem.bus.vb = 0\n \n");
    c.answer();
    c.f = {-3.0, -5.0};
    c.call();  // code 1 answered
    // Now that the request has been answered, the trace adds the residual under the same x.
    EXPECT_EQ(console.take(), "System.bus.va = 0\nSystem.bus.vb = 0\nResidual:\n{ -3, -5 }\n \n");
}

TEST(NlProtocol, CountersByCode)
{
    // Counting comes before the solver runs, so an unusable type (which ends
    // every call at once) shows the counting alone.
    struct Case {
        // Codes are sent in order and the counts add up. In the first row -11 counts one of each,
        // the two 4s a residual each and 2 one of each, giving 4 and 2. Codes -1, -9, -31 and 0
        // count nothing. A failed request such as 102 counts a residual but no Jacobian.
        std::vector<int> codes;
        int residuals, jacobians;
    } cases[] = {
        {{-11, 4, 4, 2}, 4, 2},
        {{-1}, 0, 0},
        {{-10}, 1, 0},
        {{-15}, 1, 1},
        {{-20}, 1, 0},
        {{-25, -30}, 2, 0},
        {{-31, -9, 0}, 0, 0},
        {{101, 102, 103, 104, 188}, 5, 0},
        {{1, 3, 5, 88, 12}, 5, 0},
        {{2, 2}, 2, 2},
    };
    for (const Case& k : cases) {
        NlCaller c(2, linear2);
        c.type = 4;
        c.flags = LogQuiet;
        for (int code : k.codes) {
            // Set anew before each call, because the call may overwrite the request.
            c.request = code;
            c.call();
        }
        EXPECT_EQ(c.residualCounts[0], k.residuals) << k.codes[0];
        EXPECT_EQ(c.jacobianCounts[0], k.jacobians) << k.codes[0];
        // System 1 uses slot 0, so the next slot must stay untouched.
        EXPECT_EQ(c.residualCounts[1], 0);
    }
}

TEST(NlProtocol, CountersOnlyForSystemsWithinCapacity)
{
    // With a capacity of 1 only system number 1 has a counter. Numbers 0 and -1 lie below the
    // range, 2 and 3 above it; counting them would write outside the slot the caller granted.
    for (int systemNumber : {0, -1, 2, 3}) {
        ConsoleCapture console;
        NlCaller c(2, linear2);
        c.systemNumber = systemNumber;
        c.capacity = 1;
        c.request = nlStartFresh;
        c.call();
        // Reports a failed evaluation so that a failure report is printed. It must leave out the
        // accumulated counts but still name the system.
        c.request = 101;
        c.call();
        EXPECT_EQ(c.residualCounts[0], 0);
        EXPECT_EQ(c.residualCounts[1], 0);
        std::string text = console.take();
        EXPECT_EQ(text.find("Accumulated"), std::string::npos) << text;
        EXPECT_NE(text.find("   Nonlinear system of equations number = " + std::to_string(systemNumber)),
                  std::string::npos);
    }
}

TEST(NlProtocol, ImproperInput)
{
    const double zeroNominal[2] = {1.0, 0.0};
    const double nanNominal[2] = {NAN, 1.0};
    // Each row breaks one argument and leaves the others valid, so a failure points to a single
    // check.
    struct Case {
        const char* what;
        int type;
        int n;
        const double* nominal;
        int lworkShort;
        double tol1;
        // An unusable type leaves the start code in place, while the other rows end with nlDone. A
        // caller that loops until the request is 0 must therefore test the error flag too.
        int expectedRequest;
    } cases[] = {
        {"type 4", 4, 2, nullptr, 0, 1e-5, nlStartWithJacobian},
        {"type 0", 0, 2, nullptr, 0, 1e-5, nlStartWithJacobian},
        {"zero nominal", 1, 2, zeroNominal, 0, 1e-5, nlDone},
        {"NaN nominal", 1, 2, nanNominal, 0, 1e-5, nlDone},
        {"short work", 1, 2, nullptr, 1, 1e-5, nlDone},
        {"n = 0", 1, 0, nullptr, 0, 1e-5, nlDone},
        // A tolerance of 0 or below is replaced; NaN is not.
        {"NaN tol1", 1, 2, nullptr, 0, NAN, nlDone},
    };
    for (const Case& k : cases) {
        ConsoleCapture console;
        NlCaller c(2, linear2);
        c.x = {0.0, 0.0};
        c.startWithJacobian();
        // The fill value shows whether the solver wrote to the array. The four spare elements keep
        // a write past the stated length inside the vector, where the check below can see it.
        std::vector<double> work(nlSolverWorkLength(2) + 4, -7.0);
        int iwork[19] = {};
        // Called directly because the table varies arguments such as the work length and the
        // nominal values.
        nlSolveSystem(&c.request, k.type, k.n, c.x.data(), c.f.data(), c.J.data(), k.tol1, 1e-5,
                      &c.info, work.data(), nlSolverWorkLength(2) - k.lworkShort, iwork, 0, 1,
                      2.0, c.residualCounts, c.jacobianCounts, 1, nullptr, k.nominal, &c.ierr);
        EXPECT_EQ(c.request, k.expectedRequest) << k.what;
        EXPECT_EQ(c.info, 0) << k.what;
        EXPECT_EQ(c.ierr, 1) << k.what;
        // The evaluation supplied with the start code is counted before the input is checked, so
        // even a rejected call raises both counters.
        EXPECT_EQ(c.residualCounts[0], 1) << k.what;
        EXPECT_EQ(c.jacobianCounts[0], 1) << k.what;
        // With a bad type or a short work array the solver must return before touching work; the
        // other rows make no claim about its contents.
        if (k.lworkShort || k.type != 1) {
            for (double w : work) EXPECT_EQ(w, -7.0) << k.what;
        }
        std::string text = console.take();
        EXPECT_NE(text.find("   Improper input parameters (wrong initialization)\n"), std::string::npos)
            << k.what;
    }
}

TEST(NlProtocol, UnusableTypeEndsASolveUnderWay)
{
    NlCaller c(2, linear2);
    c.flags = LogQuiet;
    // Continues with a trial point instead of a start code. In this case the bad type does end the
    // request with nlDone, unlike the start codes in the table above.
    c.request = nlEvalTrialPoint;
    c.type = 7;
    c.call();
    EXPECT_EQ(c.request, nlDone);
    EXPECT_EQ(c.info, 0);
    EXPECT_EQ(c.ierr, 1);
}

TEST(NlProtocol, NamedVectorPrinting)
{
    ConsoleCapture console;
    // Longer than the 70 characters a line keeps, so the name must be cut. The percent sign shows
    // that names are printed as plain text and not used as a format.
    std::string longName(80, 'n');
    longName.replace(0, 5, "Name%");
    // A null name prints as an empty one, and trailing blanks in a name are kept.
    const char* names[3] = {longName.c_str(), nullptr, "a   "};
    const double v[7] = {1, 2.5, -3, 4, 5, 6, 7};
    printNamedVector(3, v, names);
    // Without names the values form a list, five to a line; an empty vector prints as an empty
    // pair of braces.
    printNamedVector(7, v, nullptr);
    printNamedVector(0, v, nullptr);
    EXPECT_EQ(console.take(), longName.substr(0, 70) + " = 1\n"
                              " = 2.5\n"
                              "a    = -3\n"
                              "{ 1, 2.5, -3, 4, 5,\n"
                              "  6, 7 }\n"
                              "{ }\n");
}

TEST(NlProtocol, FailureReportTexts)
{
    const double x[2] = {1.0, 2.0};
    const double f[2] = {-0.5, 0.25};
    const int residuals[1] = {12};
    const int noJacobians[1] = {0};
    const int jacobians[1] = {3};
    // Shared by all the rows; the norm is max(0.5, 0.25) = 0.5.
    const std::string head = "SOLUTION TO SYSTEMS OF EQUATIONS NOT FOUND AT TIME = 3\n"
                             "   Nonlinear system of equations number = 1\n"
                             "   Infinity-norm of residue = 0.5\n";
    const std::string tail = "   Last values of solution vector:\n"
                             "{ 1, 2 }\n"
                             "   Last values of residual vector:\n"
                             "{ -0.5, 0.25 }\n"
                             " \n";
    struct Case {
        // INFO selects the message and type the call limit: with n = 2 it is 200 * 3 = 600 for
        // type 2 and 100 * 3 = 300 for type 1. A Jacobian count of 0 gives the single-line count,
        // a positive one the two-line form. Capacity 0 leaves the counts out, since system 1 is
        // then out of range. An unknown INFO such as 7 is reported as wrong.
        int info, type, capacity;
        const int* jac;
        std::string body;
    } cases[] = {
        {0, 1, 1, noJacobians,
         "   Improper input parameters (wrong initialization)\n"
         "   Accumulated number of residue calculations: 12\n"},
        {2, 2, 1, noJacobians,
         "   Number of calls to nonlinear solver QrvNL has reached or exceeded\n"
         "   the maximum allowed number of function calls= 600\n"
         "   Accumulated number of residue calculations: 12\n"},
        {2, 1, 1, jacobians,
         "   Number of calls to nonlinear solver QrvNL has reached or exceeded\n"
         "   the maximum allowed number of function calls= 300\n"
         "   Accumulated number of residue       calc.: 12\n"
         "   Accumulated number of symbolic Jacobian calc.: 3\n"},
        {3, 1, 0, jacobians,
         "   The tolerance of 1E-05\n"
         "   is too small. No further improvement\n"
         "   in the approximate solution is possible.\n"},
        {4, 3, 1, jacobians,
         "   Iteration is not making good progress.\n"
         "   Accumulated number of residue       calc.: 12\n"
         "   Accumulated number of symbolic Jacobian calc.: 3\n"},
        {7, 1, 0, jacobians,
         "   Argument INFO = 7\n"
         "   of solver QrvNL is wrong.\n"},
    };
    for (const Case& k : cases) {
        ConsoleCapture console;
        double time = 3.0, tol1 = 1e-5;
        int systemNumber = 1, n = 2;
        nlReportFailure(&time, &systemNumber, &k.info, &n, &k.type, &tol1, x, f, residuals, k.jac,
                        &k.capacity, nullptr);
        EXPECT_EQ(console.take(), head + k.body + tail) << k.info;
    }
}

TEST(NlProtocol, SuccessReportTexts)
{
    ConsoleCapture console;
    const double x[1] = {1.0};
    const double f[1] = {-1e-12};
    const int residuals[1] = {5};
    const int noJacobians[1] = {0};
    int systemNumber = 1, n = 1, capacity = 1, small = 0;
    // The two calls differ only in capacity: with 1 the residue count is printed, with 0 that line
    // is dropped. A Jacobian count of 0 selects the single-line form, as in the failure report.
    nlReportSuccess(&systemNumber, &n, x, f, residuals, noJacobians, &capacity, nullptr);
    nlReportSuccess(&systemNumber, &n, x, f, residuals, noJacobians, &small, nullptr);
    EXPECT_EQ(console.take(),
              "  Solution: Infinity-norm of residue = 1E-12\n"
              "            Acc. number of residue calculations: 5\n"
              "{ 1 }\n"
              "Residual:\n"
              "{ -1E-12 }\n"
              "  Solution: Infinity-norm of residue = 1E-12\n"
              "{ 1 }\n"
              "Residual:\n"
              "{ -1E-12 }\n");
}

TEST(NlProtocol, OlderEntries)
{
    // Basic: start lines for -1 only, x traced as a list, no residual, code 5
    // traced, start codes not counted.
    ConsoleCapture console;
    std::vector<double> x{0.0, 0.0}, f(2), J(4), work(nlSolverWorkLength(2));
    int n = 2, type = 1, info = -1, ierr = 0, lwork = nlSolverWorkLength(2), one = 1;
    int flags = LogSolverSummary | LogSolverIterates;
    double tol = 1e-10, time = 0.5;
    int residuals[1] = {0}, jacobians[1] = {0};
    // The start code promises a residual and a Jacobian at x, so both must be ready before the
    // first call.
    linear2(2, x.data(), f.data(), J.data());
    int request = nlStartWithJacobian;
    nlSolveSystemBasic(&request, &type, &n, x.data(), f.data(), J.data(), &tol, &info, work.data(),
                       &lwork, &flags, &one, &time, residuals, jacobians, &one, &ierr);
    EXPECT_EQ(request, nlEvalTrialPoint);
    // No start lines despite the summary flag, because this code is not the fresh start.
    EXPECT_EQ(console.take(), "{ 0, 0 }\n");
    EXPECT_EQ(residuals[0], 0);
    while (request != 0) {
        // Only residuals are supplied: the first Jacobian is enough for a linear system, so the
        // solver asks for trial points alone.
        linear2(2, x.data(), f.data(), nullptr);
        nlSolveSystemBasic(&request, &type, &n, x.data(), f.data(), J.data(), &tol, &info,
                           work.data(), &lwork, &flags, &one, &time, residuals, jacobians, &one,
                           &ierr);
    }
    EXPECT_EQ(info, 1);
    // The two trial points. The full entry reports 3 residuals and 1 Jacobian for the same solve
    // because it also counts the start evaluation.
    EXPECT_EQ(residuals[0], 2);
    EXPECT_EQ(jacobians[0], 0);
    std::string text = console.take();
    EXPECT_EQ(text.find("Residual:\n{"), text.find("Residual:\n"));  // only the report's
    EXPECT_NE(text.find("  Solution: Infinity-norm of residue = "), std::string::npos);

    // Named: names in the trace; -1 prints the start lines.
    const char* names[2] = {"a", "b"};
    std::vector<int> iwork(19);
    request = nlStartFresh;
    x = {0.0, 0.0};
    double tol2 = 1e-10;
    // Unlike the basic entry, this one takes a second tolerance, integer work space and names. x
    // must be set before the call, as the trace prints it at once.
    nlSolveSystemNamed(&request, &type, &n, x.data(), f.data(), J.data(), &tol, &tol2, &info,
                       work.data(), &lwork, iwork.data(), &flags, &one, &time, residuals,
                       jacobians, &one, names, &ierr);
    EXPECT_EQ(request, nlEvalResidual);
    EXPECT_EQ(console.take(), " \nSolving nonlinear system of equations number = 1\n"
                              "        iteratively at Time = 0.5\na = 0\nb = 0\n");
    // Unnamed and one-tolerance forms solve the same system.
    for (int form = 0; form < 2; ++form) {
        x = {0.0, 0.0};
        request = nlStartFresh;
        int quiet = LogQuiet;
        // Bounds the loop so that a solve that does not finish fails the checks below instead of
        // hanging the test.
        int guard = 100;
        do {
            if (form == 0)
                nlSolveSystemUnnamed(&request, &type, &n, x.data(), f.data(), J.data(), &tol, &tol2,
                                     &info, work.data(), &lwork, iwork.data(), &quiet, &one, &time,
                                     residuals, jacobians, &one, &ierr);
            else
                nlSolveSystemOneTolerance(&request, &type, &n, x.data(), f.data(), J.data(), &tol,
                                          &info, work.data(), &lwork, iwork.data(), &quiet, &one,
                                          &time, residuals, jacobians, &one, &ierr);
            // Also runs after the last call, which merely refreshes f at the solution. Request 2
            // is the one that needs the Jacobian; for the others J keeps its contents.
            linear2(2, x.data(), f.data(), request == 2 ? J.data() : nullptr);
        } while (request != 0 && --guard > 0);
        EXPECT_EQ(info, 1);
        EXPECT_NEAR(x[0], 0.8, 1e-9);
        EXPECT_NEAR(x[1], 1.4, 1e-9);
    }
    // By reference, without reports.
    x = {0.0, 0.0};
    request = nlStartFresh;
    int guard = 100;
    do {
        // This entry takes no flags, counters or error flag, so INFO is the only outcome to check;
        // the return value is expected to be 0 on each call.
        EXPECT_EQ(nlSolveByRef(&request, &type, &n, x.data(), f.data(), J.data(), &tol, &tol2,
                               &info, work.data(), &lwork, iwork.data()),
                  0);
        linear2(2, x.data(), f.data(), request == 2 ? J.data() : nullptr);
    } while (request != 0 && --guard > 0);
    EXPECT_EQ(info, 1);
    EXPECT_NEAR(x[1], 1.4, 1e-9);
    // Covers the quiet solves above as well, since the capture was last emptied after the named
    // call.
    EXPECT_EQ(console.take(), "");
}

TEST(NlProtocol, ToleranceRescueAndConstants)
{
    // Run first, because the two checks after it read the global constants it is responsible for.
    EXPECT_EQ(nlSolverInitConstants(), 0);
    EXPECT_EQ(epsmch, 2.220446049250313e-16);
    EXPECT_EQ(giant, 1.7976931348623157e308);
    // tolB = min(tol2, tol1) * sqrt(n): with tol2 > tol1 the looser one is not used.
    NlCaller c(2, quadratic2);
    c.flags = LogQuiet;
    c.tol1 = 1e-12;
    // At the start x = (1.5, 1) the residual is (0.25, 0), already below 1.0 * sqrt(2). Using this
    // tolerance could end the solve far from the root, which the check on x[0] would catch; the
    // smaller one gives a bound of about 1.4e-12.
    c.tol2 = 1.0;
    c.x = {1.5, 1.0};
    c.startWithJacobian();
    c.call();
    c.runToEnd();
    EXPECT_EQ(c.info, 1);
    EXPECT_NEAR(c.x[0], std::sqrt(2.0), 1e-11);
}

}  // namespace
