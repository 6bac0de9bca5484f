// The Powell hybrid iteration behind QrvNL, its dogleg step, the
// reverse-communication finite-difference Jacobian and the guarded norms.
#pragma once

// One call of the iteration: runs from the stage the request code names until
// it needs an evaluation (or the solve ends) and leaves the next code in
// *request. Arrays are the caller's; every saved quantity lives in work and
// iwork (positions of the saved quantities in nl_hybrid_core.cpp).
void nlHybridCore(int* request, int mode, int n, double* x, double* f, double* fjac, int ldfjac,
                  double tolA, double tolB, int maxfev, int ml, int mu, const double* nominal,
                  double* diag, double* rowScale, double factor, int* info, int* nfev, int* njev,
                  double* r, int lr, double* qtf, double* wa1, double* wa2, double* wa3,
                  double* wa4, int firstSupplied, double* work, int* iwork);

// The dogleg step on the packed upper-triangular R (by rows), the variable
// scales diag, qtb = Q'b and the bound delta; the step goes to x.
void nlDogleg(int n, const double* r, int lr, const double* diag, const double* qtb, double delta,
              double* x, double* wa1, double* wa2);

// One step of the finite-difference Jacobian. *state 1 on return: evaluate f
// at x and call again; 0: fjac is complete and f holds the base residual.
void nlNumericJacobian(int* state, int n, double* x, double* f, double* fjac, int ldfjac, int ml,
                       int mu, const double* nominal, double* wa1, double* wa2,
                       double* savedDoubles, int* savedInts, int central, int trace);

// Euclidean norms that turn a vector holding a non-finite element into the
// largest double.
double guardedNorm2(int n, const double* x);
double guardedNorm2Strided(int n, const double* x, int incx);
double guardedDnrm2(const int* n, const double* x, const int* incx);
