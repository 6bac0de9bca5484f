// A scripted caller of nlSolveSystem for table tests: holds one system's
// arrays and answers requests from a problem function.
#pragma once

#include <vector>

#include "nl_problems.h"
#include "solvers/nonlinear_solver.h"

struct NlCaller {
    int n;
    std::vector<double> x, f, J, work;
    std::vector<int> iwork;
    int request = nlStartFresh;
    int type = nlJacobianSupplied;
    double tol1 = 1e-10, tol2 = 1e-10;
    int info = -1, ierr = 0;
    int flags = 0;
    int systemNumber = 1, capacity = 1;
    double time = 0.0;
    int residualCounts[2] = {0, 0};
    int jacobianCounts[2] = {0, 0};
    const char* const* names = nullptr;
    const double* nominal = nullptr;
    ProblemFunction* eval = nullptr;

    NlCaller(int size, ProblemFunction* fn)
        : n(size), x(size, 0.0), f(size, 0.0), J(static_cast<std::size_t>(size) * size, 0.0),
          work(nlSolverWorkLength(size), 0.0), iwork(nlSolverIntStateLength, 0), eval(fn)
    {
    }

    // One call of the solver; returns the new request code.
    int call()
    {
        nlSolveSystem(&request, type, n, x.data(), f.data(), J.data(), tol1, tol2, &info,
                      work.data(), static_cast<int>(work.size()), iwork.data(), flags,
                      systemNumber, time, residualCounts, jacobianCounts, capacity, names,
                      nominal, &ierr);
        return request;
    }
    // Evaluates what the current code asks (residual, plus Jacobian for 2).
    void answer() { eval(n, x.data(), f.data(), request == nlEvalResidualJacobian ? J.data() : nullptr); }
    // Start with residual and Jacobian at x.
    void startWithJacobian(int code = nlStartWithJacobian)
    {
        eval(n, x.data(), f.data(), J.data());
        request = code;
    }
    // Answers and calls until the code is 0 (or a limit); returns the codes seen.
    std::vector<int> runToEnd(int limit = 10000)
    {
        std::vector<int> codes;
        while (request != 0 && limit-- > 0) {
            answer();
            codes.push_back(call());
            if (request < 0) break;  // an unusable type leaves a start code
        }
        return codes;
    }
    double* rowScale() { return work.data() + 20 + 6 * n; }
    double* diag() { return work.data() + 20; }
    double* r() { return work.data() + 20 + 7 * n; }
};
