// Classic test problems for nonlinear equation solvers (the MINPACK test set)
// with analytic Jacobians, and a scripted caller that plays the model for the
// reverse-communication solver.
#pragma once

#include <vector>

// Residual into f; when J is not null also the Jacobian, column-major with
// leading dimension n.
typedef void ProblemFunction(int n, const double* x, double* f, double* J);

struct TestProblem {
    int number;
    const char* name;
    int n;
    ProblemFunction* eval;
    void (*start)(int n, double* x);  // the standard start point
    bool uniqueRoot;                  // one regular root in the region of the starts
};

// The problems of the MINPACK driver's list, with their sizes.
const std::vector<TestProblem>& minpackProblems();

// Outcome of a scripted solve.
struct ScriptedSolve {
    int info = -1;
    int ierr = 0;
    int calls = 0;
    int residualEvaluations = 0;
    int jacobianEvaluations = 0;
    std::vector<double> x, f, work;
    std::vector<int> iwork;
};

// Plays the model: evaluates at the start (residual and Jacobian for start
// codes -11 to -19), then answers every request with an evaluation, until the
// solver returns 0 or sets the error flag. A call limit guards against a loop.
ScriptedSolve runScriptedSolve(ProblemFunction* eval, int n, const double* x0, int type,
                               double tol1, double tol2, int startCode, int logFlags,
                               const double* nominal = nullptr, int callLimit = 100000);
