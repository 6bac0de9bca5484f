// What a converged network solve promises, measured at the point it returns.
//
// The nonlinear solver judges convergence on row-scaled residuals: residual i
// times 1 / (1 + sum_j |J_ij| (|x_j| + 1)), the scales it forms from the
// Jacobian with nominal values 1. A solve ends as converged when the 2-norm
// of the scaled residual (and of the scaled step) is within sqrt(n) times the
// solve's second tolerance, the smaller of a hundredth of the nonlinear
// tolerance and half the event epsilon. (A solve that stalls also counts as
// converged within sqrt(n) times the nonlinear tolerance itself; the
// operating points of the tests converge without stalling.)
#pragma once

#include <algorithm>
#include <cmath>

#include "common/start_values.h"
#include "core/block_state.h"

namespace solvetolerance {

inline constexpr int kUnknowns = common::NetworkUnknownCount;

// The 2-norm of the row-scaled residual f at x, with the Jacobian at x
// (column-major, entry (i, j) at i + n j).
inline double scaledResidualNorm(const double* f, const double* jacobian, const double* x)
{
    double sum = 0.0;
    for (int i = 0; i < kUnknowns; ++i) {
        double weight = 1.0;
        for (int j = 0; j < kUnknowns; ++j)
            weight += std::fabs(jacobian[i + kUnknowns * j]) * (std::fabs(x[j]) + 1.0);
        const double scaled = f[i] / weight;
        sum += scaled * scaled;
    }
    return std::sqrt(sum);
}

// The bound on that norm at a converged solve, from the run-time's nonlinear
// tolerance and event epsilon as the initial call set them (1e-5 and 1e-10:
// 5e-11 per residual).
inline double convergedResidualBound()
{
    return std::sqrt(static_cast<double>(kUnknowns)) *
           std::min(0.01 * nonlinearTolerance, 0.5 * eventEpsilon);
}

}  // namespace solvetolerance
