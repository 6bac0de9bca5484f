// Nonlinear equation solver (Powell hybrid method), driven in reverse
// communication by model code.
#pragma once

// Machine constants, set by nlSolverInitConstants.
extern double epsmch;
extern double giant;

int nlSolverInitConstants();

void nlSolveSystem(int* request, int type, int n, double* x, double* f, double* fjac, double tol1,
                   double tol2, int* info, double* work, int lwork, int* iwork, int logFlags,
                   int systemNumber, double time, int* nlResidualCounts, int* nlJacobianCounts,
                   int systemCapacity, const char* const* names, const double* nominal, int* ierr);
